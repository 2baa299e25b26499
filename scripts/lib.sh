# Shared by the scripts: Debian packages and the CMake build folders.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What building, testing and running need, as Debian packages (the same names on Debian 12 and 13).
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev)
TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xdotool libx11-dev libxfixes-dev valgrind
    binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 dbus-bin dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
    orca speech-dispatcher espeak-ng speech-dispatcher-espeak-ng openbox locales
    sway grim wtype qt6-wayland libwayland-bin libwayland-dev pkg-config pulseaudio pulseaudio-utils)
RUN_PACKAGES=(fonts-wqy-microhei)
FUZZ_PACKAGES=(clang libclang-rt-dev)
WINDOWS_BUILD_PACKAGES=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 nsis)
WINDOWS_PACKAGES=("${WINDOWS_BUILD_PACKAGES[@]}" binutils-mingw-w64-i686 wine wine64)
PACKAGING_PACKAGES=(python3 git build-essential dpkg-dev debhelper lintian file desktop-file-utils appstream x11-utils imagemagick)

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

# The time a build writes wherever it must write one (packed files' dates, the package's
# members): $SOURCE_DATE_EPOCH when set, else the last commit's time, else the release
# date in debian/changelog.
source_date_epoch() {
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        echo "$SOURCE_DATE_EPOCH"
    elif ! git -C "$ROOT" log -1 --format=%ct 2>/dev/null; then
        dpkg-parsechangelog -l "$ROOT/debian/changelog" -S Timestamp
    fi
}

# same_builds DIR_A DIR_B FILE...: each FILE is byte for byte the same in both folders.
# Otherwise shows how they differ (diffoscope when installed, else the first differing
# bytes) and fails.
same_builds() {
    local a=$1 b=$2 f status=0
    shift 2
    for f in "$@"; do
        if cmp -s "$a/$f" "$b/$f"; then
            echo "$f: the same in both builds ($(stat -c %s "$a/$f") bytes, sha256 $(sha256sum <"$a/$f" | cut -c1-16)...)"
            continue
        fi
        status=1
        echo "FAIL: $f differs between $a and $b" >&2
        if [ ! -f "$a/$f" ] || [ ! -f "$b/$f" ]; then
            ls -l "$a/$f" "$b/$f" >&2 || true
        elif command -v diffoscope >/dev/null; then
            diffoscope --text - "$a/$f" "$b/$f" 2>&1 | head -n 300 >&2 || true
        else
            echo "first differing bytes (offset from 1, then the two bytes in octal); diffoscope would say why:" >&2
            cmp -l "$a/$f" "$b/$f" 2>&1 | head -n 40 >&2 || true
            echo "$(cmp -l "$a/$f" "$b/$f" 2>/dev/null | wc -l) bytes differ; sizes $(stat -c %s "$a/$f") and $(stat -c %s "$b/$f")" >&2
        fi
    done
    return $status
}
