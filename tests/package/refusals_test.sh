#!/usr/bin/env bash
# scripts/package refuses what would not make a sound signed release: it ends non-zero, says why,
# never shows the password, and leaves dist/ as it was.
# Usage: refusals_test.sh BUILD
BREVLO_BUILD_DIR=$1
source "$(dirname "$0")/lib.sh"
unset SOURCE_DATE_EPOCH BREVLO_SIGN_PASSWORD

check="$WORK/refusals"
rm -rf "$check"
mkdir -p "$check"
listing() { (cd "$CLONE_A/dist" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
before=$(listing)
wrong="not the password 7f3a"

failures=0
# LABEL EXPECTED PASSWORD ARGUMENTS...: PASSWORD - leaves BREVLO_SIGN_PASSWORD unset.
refused() {
    local label=$1 expected=$2 password=$3 code=0
    shift 3
    local run=(env -u BREVLO_SIGN_PASSWORD)
    [ "$password" = - ] || run=(env BREVLO_SIGN_PASSWORD="$password")
    (cd "$CLONE_A" && "${run[@]}" BREVLO_BUILD_DIR="$CLONE_A/build" scripts/package "$@") >"$check/out" 2>&1 || code=$?
    local said
    said=$(cat "$check/out")
    if [ "$code" -eq 0 ]; then
        echo "FAILED: $label: scripts/package ended with 0"
    elif ! grep -qF -- "$expected" "$check/out"; then
        echo "FAILED: $label: it said"$'\n'"$said"$'\n'"not: $expected"
    elif grep -qF -- "$wrong" "$check/out"; then
        echo "FAILED: $label: the password is in its output"
    elif [ "$(listing)" != "$before" ]; then
        echo "FAILED: $label: dist/ changed"
    else
        echo "ok: $label"
        return
    fi
    failures=$((failures + 1))
}

key="$KEYS/signer.key" chain="$KEYS/chain.pem" p12="$KEYS/signer.p12"
refused "an unknown option" "Usage: scripts/package" - --sing "$key" "$chain"
refused "a key without its certificate" "Usage: scripts/package" - --sign "$key"
refused "a key file that is not there" "No such file: $KEYS/none.key" - --sign "$KEYS/none.key" "$chain"
refused "a key and a PKCS#12 file" "--sign and --sign-pkcs12 exclude each other." - \
    --sign "$key" "$chain" --sign-pkcs12 "$p12"
refused "a PKCS#12 file, no password set" \
    "--sign-pkcs12 reads the file's password from BREVLO_SIGN_PASSWORD, which is not set." - --sign-pkcs12 "$p12"
refused "a PKCS#12 file, a wrong password" "Signing failed:" "$wrong" --sign-pkcs12 "$p12"
refused "a certificate whose issuer is left out" "The signature of Brevlo Upgrade Manager.exe does not verify:" - --sign "$key" "$KEYS/signer.pem"
refused "an address that is not http or https" "--url takes an address" - --url "ftp://downloads.example.invalid/a.zip"
refused "an address with a space" "--url takes an address" - --url "https://downloads.example.invalid/a b.zip"
refused "a homepage with a line break" "--homepage takes an address" - --url "$URL" --homepage "$HOMEPAGE"$'\n'"x: y"
refused "a homepage without a download address" "--homepage goes with --url" - --homepage "$HOMEPAGE"
[ "$failures" -eq 0 ] || exit 1
