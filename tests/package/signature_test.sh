#!/usr/bin/env bash
# The signed package: its signature verifies, carries the commit's time and nothing else of the
# build's, and the program in it, run under Wine, takes another signed build of itself as an
# upgrade of itself and refuses an unsigned one, by its own publisher rule.
# Usage: signature_test.sh BUILD
BREVLO_BUILD_DIR=$1
source "$(dirname "$0")/lib.sh"
use_build_wine

check="$WORK/signature-check"
rm -rf "$check"
mkdir -p "$check/signed" "$check/unsigned" "$check/tool"
(cd "$check/signed" && cmake -E tar xf "$WORK/signed-a/$NAME.zip")
(cd "$check/unsigned" && cmake -E tar xf "$WORK/unsigned-a/$NAME.zip")
signed="$check/signed/$NAME/Brevlo Upgrade Manager.exe"
unsigned="$check/unsigned/$NAME/Brevlo Upgrade Manager.exe"

# Verified against the throwaway root alone: the chain the signature carries leads to it.
osslsigncode verify -in "$signed" -CAfile "$KEYS/root.pem" >"$check/verify.txt" 2>&1 ||
    fail "osslsigncode verify: $(cat "$check/verify.txt")"
# Its console companion is signed by the same key.
osslsigncode verify -in "${signed%.exe}.com" -CAfile "$KEYS/root.pem" >"$check/verify-console.txt" 2>&1 ||
    fail "osslsigncode verify of the console companion: $(cat "$check/verify-console.txt")"
cat "$check/verify.txt"
grep -q "^Signature verification: ok" "$check/verify.txt" || fail "no 'Signature verification: ok'"
grep -q "Subject: /O=$SIGNER_ORGANISATION/CN=$SIGNER_NAME" "$check/verify.txt" || fail "another signer"
grep -q "Message digest algorithm  : SHA256" "$check/verify.txt" || fail "not signed with SHA-256"
signing_time=$(LC_ALL=C TZ=UTC date -d "@$EPOCH" '+%b %e %H:%M:%S %Y GMT')
grep -qF "Signing time: $signing_time" "$check/verify.txt" || fail "the signing time is not the commit's ($signing_time)"

osslsigncode remove-signature -in "$signed" -out "$check/removed.exe" >/dev/null
cmp "$check/removed.exe" "$unsigned" || fail "the signature removed does not give the unsigned build back"

# Another signed build of the same program: the same key, a day later.
osslsigncode sign -h sha256 -key "$KEYS/signer.key" -certs "$KEYS/chain.pem" -time $((EPOCH + 86400)) \
    -in "$unsigned" -out "$check/Tool(2).zup" >/dev/null
cp "$unsigned" "$check/Tool(3).zup"
cp "$signed" "$check/tool/Tool.exe"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
upgrade() { # UPGRADE-FILE: runs the packaged program's command line, its output in upgrade.txt
    code=0
    wine "$signed" /upgrade "$(windows_path "$check/$1")" "$(windows_path "$check/tool/Tool.exe")" \
        </dev/null >"$check/upgrade.txt" 2>&1 || code=$?
}
upgrade "Tool(2).zup"
[ "$code" -eq 0 ] || fail "the second signed build was not taken ($code): $(cat "$check/upgrade.txt")"
cmp -s "$check/tool/Tool.exe" "$check/Tool(2).zup" || fail "Tool.exe is not the second signed build"
cmp -s "$check/tool/Tool_old.exe" "$signed" || fail "Tool_old.exe is not the first signed build"
upgrade "Tool(3).zup"
[ "$code" -eq 2 ] || fail "the unsigned build ended with $code, not 2: $(cat "$check/upgrade.txt")"
refusal="The upgrade file is not signed, but Tool.exe is signed by $SIGNER_NAME ($SIGNER_ORGANISATION). Nothing was changed."
grep -qF "$refusal" "$check/upgrade.txt" || fail "the unsigned build's refusal reads: $(cat "$check/upgrade.txt")"
cmp -s "$check/tool/Tool.exe" "$check/Tool(2).zup" || fail "the refused upgrade changed Tool.exe"
echo "signed package: verified, signed at the commit's time, its signature removed gives the unsigned build back; it takes a second signed build and refuses an unsigned one"
