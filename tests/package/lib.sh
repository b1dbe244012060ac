# Shared by the package tests: where build_packages.sh puts what it made, and the names it used.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/common.sh"
WORK="$BUILD/package-test"
KEYS="$WORK/keys"
CLONE_A="$WORK/a/clone"
CLONE_B="$WORK/second place/b/brevlo"
URL="https://downloads.example.invalid/brevlo/release.zip"
HOMEPAGE="https://example.invalid/brevlo"
SIGNER_ORGANISATION="Brevlo Test Publisher"
SIGNER_NAME="Brevlo Test Signing"
PKCS12_PASSWORD="throwaway password"
VERSION=$(sed -n 's/^project(BrevloUpgradeManager VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
NAME="Brevlo-Upgrade-Manager-$VERSION-win-x64"
EPOCH=$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || true)
fail() { echo "FAILED: $*"; exit 1; }
