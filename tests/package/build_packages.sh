#!/usr/bin/env bash
# The packages the package tests look at, made as a releaser makes them: scripts/package run in two
# clones of this commit, in folders of different names and depths, unsigned and then signed with a
# throwaway certificate (as PEM files in one, as a PKCS#12 file in the other, and as PEM files
# with the key encrypted).
# Usage: build_packages.sh BUILD
BREVLO_BUILD_DIR=$1
source "$(dirname "$0")/lib.sh"
unset SOURCE_DATE_EPOCH BREVLO_SIGN_PASSWORD

git -C "$ROOT" rev-parse --verify -q HEAD >/dev/null || { echo "Not a git checkout: no commit to package."; exit 77; }
commit=$(git -C "$ROOT" rev-parse HEAD)
[ -z "$(git -C "$ROOT" status --porcelain)" ] || echo "Packaging commit $commit: changes not committed are not in it."
rm -rf "$WORK"
mkdir -p "$KEYS"

# A root and a code-signing certificate under it, valid since 2000: the signing time is the
# commit's, which is earlier than today.
cat >"$KEYS/ca.cnf" <<'CNF'
[ca]
default_ca = throwaway
[throwaway]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any
[any]
organizationName = supplied
commonName = supplied
[root]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign
subjectKeyIdentifier = hash
[signing]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[req]
distinguished_name = dn
prompt = no
[dn]
CNF
make_keys() (
    cd "$KEYS"
    touch index.txt
    echo 01 >serial
    issue() { # NAME ORGANISATION COMMON-NAME EXTENSIONS [ISSUER]
        openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -config ca.cnf -subj "/O=$2/CN=$3"
        local by=(-selfsign -keyfile "$1.key")
        [ -z "${5-}" ] || by=(-keyfile "$5.key" -cert "$5.pem")
        openssl ca -batch -config ca.cnf "${by[@]}" -in "$1.csr" -out "$1.pem" -extensions "$4" -notext \
            -startdate 20000101000000Z -enddate 20991231235959Z
    }
    issue root "Brevlo Test Root" "Brevlo Test Root CA" root
    issue signer "$SIGNER_ORGANISATION" "$SIGNER_NAME" signing root
    cat signer.pem root.pem >chain.pem
    export BREVLO_SIGN_PASSWORD=$PKCS12_PASSWORD
    openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile root.pem -out signer.p12 \
        -passout env:BREVLO_SIGN_PASSWORD
    openssl pkey -in signer.key -aes256 -out signer-encrypted.key -passout env:BREVLO_SIGN_PASSWORD
)
run_step "Making the throwaway certificates" make_keys

# LABEL CLONE [scripts/package's arguments]: its output in LABEL.out and LABEL.log, its dist/ in LABEL/.
package() {
    local label=$1 clone=$2
    shift 2
    if ! (cd "$clone" && BREVLO_BUILD_DIR="$clone/build" scripts/package "$@") >"$WORK/$label.out" 2>"$WORK/$label.log"; then
        echo "scripts/package $* failed in $clone:"
        cat "$WORK/$label.log"
        exit 1
    fi
    cp -r "$clone/dist" "$WORK/$label"
}

for clone in "$CLONE_A" "$CLONE_B"; do
    git clone -q --no-checkout "$ROOT" "$clone"
    git -C "$clone" checkout -q "$commit"
done
package unsigned-a "$CLONE_A"
package unsigned-b "$CLONE_B"
package signed-a "$CLONE_A" --sign "$KEYS/signer.key" "$KEYS/chain.pem" --url "$URL" --homepage "$HOMEPAGE"
BREVLO_SIGN_PASSWORD=$PKCS12_PASSWORD package signed-b "$CLONE_B" --sign-pkcs12 "$KEYS/signer.p12" \
    --url "$URL" --homepage "$HOMEPAGE"
# The same key again, kept encrypted.
BREVLO_SIGN_PASSWORD=$PKCS12_PASSWORD package signed-c "$CLONE_A" --sign "$KEYS/signer-encrypted.key" \
    "$KEYS/chain.pem" --url "$URL" --homepage "$HOMEPAGE"
echo "packages of $commit: $(cut -d' ' -f1 "$WORK/unsigned-a/SHA256SUMS") unsigned, $(cut -d' ' -f1 "$WORK/signed-a/SHA256SUMS") signed"
