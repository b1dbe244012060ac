# Shared by scripts/run, scripts/test and scripts/screenshot. Source it; it sets -euo pipefail.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${BREVLO_BUILD_DIR:-$ROOT/build}
EXE="$BUILD/bin/Brevlo Upgrade Manager.exe"

# What a fresh Debian machine lacks for building, running and testing.
BUILD_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev)
WINE_PACKAGES=(wine wine64 fonts-wine)
TEST_PACKAGES=(googletest git xvfb x11-utils imagemagick gcc-mingw-w64-i686-posix ansible osslsigncode openssl clang libclang-rt-dev lld inotify-tools python3-yaml python3-jsonschema)

ensure_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    echo "Installing ${missing[*]}" >&2
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# Extra arguments go to CMake's configure step (scripts/bench adds the benchmarks).
configure() {
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" "$@" >/dev/null
}
build_all() {
    configure "$@"
    cmake --build "$BUILD" -- -j"$(nproc)"
}
# The program and the demo's programs alone: a first start builds no test.
build_program() {
    configure
    cmake --build "$BUILD" --target brevlo_app demo_tool_0_9 demo_tool_1_0 demo_tool_2_0 -- -j"$(nproc)"
}

# Wine for tests and screenshots: a prefix and a HOME of its own inside the build tree, so the
# user's own Wine set-up and home are never touched, and nothing can prompt or add menu entries.
use_build_wine() {
    export WINEPREFIX="$BUILD/wine/prefix" HOME="$BUILD/wine/home"
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
    mkdir -p "$HOME"
}

# Wine, less its word about the Z: drive's label, which nobody can do anything about.
wine_quietly() { wine "$@" 2> >(grep -v '^wine: Read access denied for device' >&2); }

# Runs a set-up command with its output in a file; when it fails, says what failed and shows
# that output, instead of ending in silence under set -e. A file, not a pipe: Wine's background
# programs keep what they were given open, and a pipe would never close.
run_step() {
    local what=$1 log
    shift
    log=$(mktemp)
    if ! "$@" </dev/null >"$log" 2>&1; then
        echo "$what failed: $*" >&2
        tail -n 40 "$log" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
}

STARTED_XVFB=
start_xvfb() {
    local fifo display="" log
    fifo=$(mktemp -u)
    log=$(mktemp)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >"$log" 2>&1 &
    STARTED_XVFB=$!
    read -r -t 60 display <"$fifo" || true
    rm -f "$fifo"
    if [ -z "$display" ] || ! DISPLAY=":$display" xdpyinfo >/dev/null 2>&1; then
        echo "Xvfb gave no display:" >&2
        cat "$log" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
    export DISPLAY=":$display"
}

STARTED_WINESERVER=
# Makes the prefix when it is new, lets the caller adjust it (a function named in $1, optional),
# then starts one persistent server for the whole run: each program then starts in a fraction
# of a second. Wine's own background programs start here, with no terminal or pipe of ours, so
# that nothing reading a program's output waits for them.
boot_wine() {
    mkdir -p "$WINEPREFIX"
    run_step "Making the Wine prefix" wineboot -i
    # No window manager runs on a private display: Wine then draws the window frames itself and
    # does not wait for a manager's answer each time a window closes.
    run_step "Setting Wine's window frames" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
    run_step "Waiting for the Wine server to end" wineserver -w
    if [ $# -gt 0 ]; then "$1"; fi
    run_step "Starting the Wine server" wineserver -p
    STARTED_WINESERVER=1
    run_step "Starting Wine's services" wineboot
}

stop_started() {
    if [ -n "$STARTED_WINESERVER" ]; then wineserver -k 2>/dev/null || true; fi
    if [ -n "$STARTED_XVFB" ]; then kill "$STARTED_XVFB" 2>/dev/null || true; wait "$STARTED_XVFB" 2>/dev/null || true; fi
}
