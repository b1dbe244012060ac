#!/usr/bin/env bash
# The download as scripts/package makes it: the zip named for the project's version, the files it
# holds, its sums, and the program from the unpacked zip answering /? under Wine.
# Usage: package_test.sh BUILD
BREVLO_BUILD_DIR=$1
source "$(dirname "$0")/../../scripts/lib/common.sh"
fail() { echo "FAILED: $*"; exit 1; }

work="$BUILD/package-test"
rm -rf "$work"
mkdir -p "$work/dist" "$work/unpacked"
zip=$(package_release "$work/dist")
version=$(sed -n 's/^project(BrevloUpgradeManager VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
name="Brevlo-Upgrade-Manager-$version-win-x64"
[ "$zip" = "$work/dist/$name.zip" ] || fail "the zip is $zip, not $name.zip"
(cd "$work/dist" && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match the zip"
[ "$(cut -d' ' -f3 "$work/dist/SHA256SUMS")" = "$name.zip" ] || fail "SHA256SUMS names another file"

(cd "$work/unpacked" && cmake -E tar xf "$zip")
listing=$(cd "$work/unpacked" && find . -type f | sort)
expected=$(printf './%s/%s\n' "$name" "Brevlo Upgrade Manager.exe" "$name" Help.txt "$name" LICENSE "$name" ReadMe.txt | sort)
[ "$listing" = "$expected" ] || fail "the zip holds"$'\n'"$listing"$'\n'"instead of"$'\n'"$expected"
cmp -s "$work/unpacked/$name/LICENSE" "$ROOT/LICENSE" || fail "the licence in the zip is not LICENSE"
grep -q "MIT License" "$work/unpacked/$name/LICENSE" || fail "the licence is not the MIT licence"

code=0
wine "$work/unpacked/$name/Brevlo Upgrade Manager.exe" /? </dev/null >"$work/usage.txt" 2>&1 || code=$?
[ "$code" -eq 0 ] || fail "/? ended with $code"
grep -q "^Usage:" "$work/usage.txt" || fail "/? printed: $(cat "$work/usage.txt")"
echo "package: $name.zip holds the program, Help.txt, LICENSE and ReadMe.txt, its sums match, and /? answers"
