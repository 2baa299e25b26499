# Shared by the scripts: Debian packages and the CMake build folders.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What building, testing and running need, as Debian/Ubuntu packages.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev)
TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xdotool libx11-dev libxfixes-dev valgrind
    binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 dbus-bin)
RUN_PACKAGES=(fonts-wqy-microhei)
FUZZ_PACKAGES=(clang libclang-rt-dev)
WINDOWS_BUILD_PACKAGES=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 nsis)
WINDOWS_PACKAGES=("${WINDOWS_BUILD_PACKAGES[@]}" binutils-mingw-w64-i686 wine wine64)
PACKAGING_PACKAGES=(python3 dpkg-dev file desktop-file-utils appstream x11-utils imagemagick)

# Installs the named packages that are missing (with sudo when not root).
ensure_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# configure DIR [cmake options...]: a build folder in any prior state ends up
# configured; a folder that will not configure (another generator or source,
# a broken cache, not a folder) is made anew.
configure() {
    local dir=$1 log
    shift
    log=$(mktemp)
    if ! cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >"$log" 2>&1; then
        rm -rf "$dir"
        cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >"$log" 2>&1 || {
            cat "$log"
            rm -f "$log"
            return 1
        }
    fi
    rm -f "$log"
}
