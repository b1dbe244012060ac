#!/bin/sh
# One fuzzer's test: its run from its seeds in a corpus made anew, its coverage at the start and at
# the end, and which of the functions README.md lists for it were reached; one not reached fails.
# Usage: run.sh <fuzzer> <name> <runs> <seeds> <corpus>
fuzzer=$1 name=$2 runs=$3 seeds=$4 corpus=$5
readme=$(dirname "$0")/README.md
rm -rf "$corpus" && mkdir -p "$corpus" || exit 1
log=$corpus.log
if ! "$fuzzer" -runs="$runs" -seed=1 -timeout=10 -rss_limit_mb=1024 -print_coverage=1 "$corpus" "$seeds" >"$log" 2>&1; then
    grep -v '_FUNC: ' "$log" | tail -60
    exit 1
fi
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log"
# Covered functions by their qualified names: no anonymous namespace, no parameters, no ABI tag.
sed -n 's/^COVERED_FUNC: hits: [0-9]* edges: [0-9]*\/[0-9]* //p' "$log" |
    sed 's/(anonymous namespace):://g; s/\[abi:[^]]*\]//g; s/(.*//' | sort -u >"$corpus.reached"
listed=$(awk -v section="## $name" '$0 == section { on = 1; next } /^## / { on = 0 } on && /^- `/ { gsub(/^- `|`.*$/, ""); print }' "$readme")
[ -n "$listed" ] || { echo "README.md lists nothing for $name"; exit 1; }
status=0
for function in $listed; do
    if grep -qxF "$function" "$corpus.reached"; then
        echo "reached $function"
    else
        echo "NOT REACHED $function"
        status=1
    fi
done
exit $status
