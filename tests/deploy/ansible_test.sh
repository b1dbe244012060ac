#!/usr/bin/env bash
# deploy/ansible's playbooks, run for real: three local hosts (ansible_connection: local), each
# with a Wine prefix of its own and the demo program installed. Usage: ansible_test.sh BUILD SOURCE
set -euo pipefail
build=$1
source=$2
work=$build/deploy-test
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
export ANSIBLE_LOCAL_TEMP=$work/ansible-tmp ANSIBLE_HOME=$work/ansible-home ANSIBLE_NOCOLOR=1
hosts=(host1 host2 host3)

windows_path() { printf 'Z:%s' "${1//\//\\}"; }
stop_wine() {
    for host in "${hosts[@]}"; do WINEPREFIX=$work/$host wineserver -k 2>/dev/null || true; done
    chattr -i "$work/host3/drive_c/Program Files/Demo Tool" 2>/dev/null || true
}
trap stop_wine EXIT

chattr -i "$work/host3/drive_c/Program Files/Demo Tool" 2>/dev/null || true
rm -rf "$work"
mkdir -p "$work"
# Each host's prefix, made side by side, then one persistent server each, started with no pipe of
# ours so that a run's output closes when the utility ends.
for host in "${hosts[@]}"; do
    (WINEPREFIX=$work/$host wineboot -i </dev/null >"$work/$host-boot.log" 2>&1) &
done
wait
program='C:\Program Files\Demo Tool\Demo Tool.exe'
for host in "${hosts[@]}"; do
    export WINEPREFIX=$work/$host
    wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot </dev/null >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/drive_c/Program Files/Demo Tool"
    cp "$build/demo/demo_tool_1_0.exe" "$WINEPREFIX/drive_c/Program Files/Demo Tool/Demo Tool.exe"
done
unset WINEPREFIX
cp "$build/demo/demo_tool_2_0.exe" "$work/Demo_Tool(2.0).zup"

{
    echo "all:"
    echo "  vars:"
    echo "    ansible_connection: local"
    echo "    ansible_python_interpreter: $(command -v python3)"
    echo "    brevlo_host: wine"
    echo "    utility_path: '$(windows_path "$build/bin/Brevlo Upgrade Manager.exe")'"
    echo "    program_path: '$program'"
    echo "    upgrade_file: '$work/Demo_Tool(2.0).zup'"
    echo "  hosts:"
    for host in "${hosts[@]}"; do
        echo "    $host:"
        echo "      wineprefix: '$work/$host'"
        echo "      upgrade_dir: '$work/$host/drive_c'"
    done
} >"$work/inventory.yml"

# Runs a playbook (and any further options); prints "host result" per host (changed, ok or
# failed) and the seconds it took. Every object the play kept as brevlo.json must be of the
# utility's one shape (docs/result.schema.json); "host outcome sha256_after sha256_expected" of
# each goes to $work/kept.
run() {
    local started=$SECONDS playbook=$1
    shift
    ANSIBLE_STDOUT_CALLBACK=json ansible-playbook -i "$work/inventory.yml" "$source/deploy/ansible/$playbook" "$@" \
        >"$work/$playbook.json" 2>"$work/$playbook.err" || true
    python3 - "$work/$playbook.json" "$source/docs/result.schema.json" "$work/kept" <<'PY'
import json, sys
import jsonschema
# With retry files, ansible-playbook says so on the standard output before the callback's JSON.
text = open(sys.argv[1]).read()
run = json.loads(text[text.find("{"):])
schema = json.load(open(sys.argv[2]))
with open(sys.argv[3], "w") as kept:
    for play in run["plays"]:
        for task in play["tasks"]:
            for host, result in sorted(task["hosts"].items()):
                brevlo = result.get("ansible_facts", {}).get("brevlo")
                if brevlo:
                    jsonschema.validate(brevlo["json"], schema)
                    j = brevlo["json"]
                    print(host, j["outcome"], j["sha256_after"], j["sha256_expected"], file=kept)
stats = run["stats"]
for host in sorted(stats):
    s = stats[host]
    print(host, "failed" if s["failures"] or s["unreachable"] else "changed" if s["changed"] else "ok")
PY
    echo "($playbook ${*:-} took $((SECONDS - started)) s)" >&2
}

# Starts a program of host's that holds its program file, as a running program does, and returns
# once it says it holds it; its process in $holder.
hold_program() {
    local fifo=$work/$1-holder.fifo said=""
    mkfifo "$fifo"
    WINEPREFIX=$work/$1 wine "$build/test-programs/hold_open.exe" "$program" 300 </dev/null >"$fifo" 2>/dev/null &
    holder=$!
    read -r -t 60 said <"$fifo" || true
    rm -f "$fifo"
    [ "${said%$'\r'}" = held ] || { echo "FAILED: nothing held $1's program: $said"; exit 1; }
}

installed() { cmp -s "$work/$1/drive_c/Program Files/Demo Tool/Demo Tool.exe" "$build/demo/demo_tool_$2.exe"; }
expect() {
    local what=$1 expected=$2 actual=$3
    if [ "$expected" != "$actual" ]; then
        printf 'FAILED: %s\nexpected:\n%s\nactual:\n%s\n' "$what" "$expected" "$actual"
        for log in "$work"/*.json; do echo "--- $log"; tail -c 3000 "$log"; done
        exit 1
    fi
    echo "passed: $what"
}

ansible-playbook --syntax-check -i "$work/inventory.yml" "$source/deploy/ansible/upgrade.yml" >/dev/null
ansible-playbook --syntax-check -i "$work/inventory.yml" "$source/deploy/ansible/downgrade.yml" >/dev/null
echo "passed: both playbooks, their Windows tasks included, pass --syntax-check"

sum() { sha256sum "$build/demo/demo_tool_$1.exe" | cut -d' ' -f1; }
upgrade_copies() { ls "$work"/host*/drive_c/*.zup 2>/dev/null || true; }
failed_with() { grep -q "$1" "$work/$2.json" || { echo "FAILED: no host failed with: $1"; exit 1; }; }

# Check mode on hosts that have no upgrade file yet: each would be changed, as the copy would be
# made, and nothing is copied or changed. host2 is already this upgrade; host3's program is held.
cp "$build/demo/demo_tool_2_0.exe" "$work/host2/drive_c/Program Files/Demo Tool/Demo Tool.exe"
hold_program host3
result=$(run upgrade.yml --check)
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
expect "check mode before any copy: every host would change" $'host1 changed\nhost2 changed\nhost3 changed' "$result"
expect "check mode copies nothing onto a host" "" "$(upgrade_copies)"
installed host1 1_0 && installed host2 2_0 && installed host3 1_0 ||
    { echo "FAILED: check mode changed a program"; exit 1; }
cp "$build/demo/demo_tool_1_0.exe" "$work/host2/drive_c/Program Files/Demo Tool/Demo Tool.exe"

# The first run pins the upgrade to its SHA-256, as an administrator who distributes it would.
new=$(sum 2_0)
old=$(sum 1_0)
expect "the first run upgrades every host" $'host1 changed\nhost2 changed\nhost3 changed' \
    "$(run upgrade.yml -e "upgrade_sha256=$new")"
for host in "${hosts[@]}"; do installed "$host" 2_0 || { echo "FAILED: $host is not upgraded"; exit 1; }; done
expect "each host keeps the utility's object, brevlo.json.sha256_after the new build's, as pinned" \
    "$(printf 'host%s done %s %s\n' 1 "$new" "$new" 2 "$new" "$new" 3 "$new" "$new")" "$(cat "$work/kept")"
expect "a second run changes nothing" $'host1 ok\nhost2 ok\nhost3 ok' "$(run upgrade.yml)"
expect "a second run in check mode changes nothing either" $'host1 ok\nhost2 ok\nhost3 ok' "$(run upgrade.yml --check)"
expect "check mode keeps an object of the one shape: sha256_after there, null" \
    "$(printf 'host%s would-be-already None None\n' 1 2 3)" "$(cat "$work/kept")"

# host2's program is held open: it is in use, cannot be rolled back, and keeps its version. host3's
# program folder cannot be changed (made so from Linux, where this runs as root): it needs
# administrator rights. host1 is rolled back. Check mode says so first, and changes nothing.
hold_program host2
host3=changed
host3_version=1_0
if chattr +i "$work/host3/drive_c/Program Files/Demo Tool" 2>/dev/null; then
    host3=failed
    host3_version=2_0
fi
expect "check mode predicts the rollback" $'host1 changed\nhost2 failed\nhost3 '"$host3" \
    "$(run downgrade.yml --check -e "downgrade_sha256=$old")"
for host in "${hosts[@]}"; do installed "$host" 2_0 || { echo "FAILED: check mode rolled $host back"; exit 1; }; done
# With retry files asked for, as its README says, the hosts that failed are written down.
export ANSIBLE_RETRY_FILES_ENABLED=true ANSIBLE_RETRY_FILES_SAVE_PATH=$work/retry
result=$(run downgrade.yml -e "downgrade_sha256=$old")
unset ANSIBLE_RETRY_FILES_ENABLED ANSIBLE_RETRY_FILES_SAVE_PATH
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
chattr -i "$work/host3/drive_c/Program Files/Demo Tool" 2>/dev/null || true
expect "the hosts that cannot be rolled back fail alone" $'host1 changed\nhost2 failed\nhost3 '"$host3" "$result"
installed host1 1_0 && installed host2 2_0 && installed host3 "$host3_version" ||
    { echo "FAILED: the programs after the rollback are not as expected"; exit 1; }
failed_with 'exit 4, in use: try again later: .*Demo Tool.exe is in use' downgrade.yml
if [ "$host3" = failed ]; then
    failed_with 'exit 5, needs administrator rights: Changing .*needs administrator rights' downgrade.yml
    retry=$'host2\nhost3'
else
    echo "skipped: host3 without rights (chattr +i needs root and a file system with the flag)"
    retry=host2
fi
expect "the retry file names the hosts that failed" "$retry" "$(cat "$work/retry/downgrade.retry")"
echo "passed: the rollback left host1 at 1.0 and the others as they were, each failure with its reason"

# Run again on the failed hosts alone, then on all: a second run of the rollback is ok everywhere.
expect "a run limited to the retry file rolls back the hosts that failed, and only those" \
    "$(sed 's/$/ changed/' "$work/retry/downgrade.retry")" \
    "$(run downgrade.yml -e "downgrade_sha256=$old" --limit "@$work/retry/downgrade.retry")"
for host in "${hosts[@]}"; do installed "$host" 1_0 || { echo "FAILED: $host is not rolled back"; exit 1; }; done
expect "a second rollback changes nothing" $'host1 ok\nhost2 ok\nhost3 ok' "$(run downgrade.yml -e "downgrade_sha256=$old")"
expect "a second rollback in check mode changes nothing either" $'host1 ok\nhost2 ok\nhost3 ok' \
    "$(run downgrade.yml --check -e "downgrade_sha256=$old")"
# Unpinned, a rollback with no backup left is refused, and said so.
expect "an unpinned rollback with no backup fails" "host1 failed" "$(run downgrade.yml --limit host1)"
failed_with 'exit 2, refused: There is no backup .*Demo Tool_old.exe to put back' downgrade.yml

# With the upgrade file on the hosts from the first run, check mode runs the utility's checks:
# host3's program is held, and the check says so.
hold_program host3
result=$(run upgrade.yml --check)
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
expect "check mode with the file there: changed where the job would be done, failed where in use" \
    $'host1 changed\nhost2 changed\nhost3 failed' "$result"
failed_with 'exit 4, in use: try again later: .*Demo Tool.exe is in use' upgrade.yml
for host in "${hosts[@]}"; do installed "$host" 1_0 || { echo "FAILED: check mode upgraded $host"; exit 1; }; done
echo "deploy/ansible: every run as expected"
