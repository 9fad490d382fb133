# Installs the Debian packages given that are not installed yet; sourced by the scripts.
# Where it cannot or should not install (no dpkg-query or apt-get, neither root nor sudo, or
# VELMORA_NO_INSTALL=1), it installs nothing and says what it would have installed, so that CMake
# reports what is truly missing.

ensure_packages() {
    local reason=""
    if [ "${VELMORA_NO_INSTALL:-}" = 1 ]; then
        reason="VELMORA_NO_INSTALL=1"
    elif ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
        reason="no dpkg-query or apt-get here"
    elif [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
        reason="neither root nor sudo"
    fi

    local missing=()
    local package
    if command -v dpkg-query >/dev/null; then
        for package in "$@"; do
            if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
                grep -q 'install ok installed'; then
                missing+=("$package")
            fi
        done
    else
        missing=("$@")
    fi
    [ ${#missing[@]} -eq 0 ] && return 0

    if [ -n "$reason" ]; then
        local which="would have installed"
        command -v dpkg-query >/dev/null || which="would have installed those missing of"
        echo "Not installing ($reason); $which: ${missing[*]}" >&2
        return 0
    fi
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >&2
}

# What building the viewer needs, and what running it on Mesa needs.
BUILD_PACKAGES=(g++ cmake make pkg-config libgl-dev libglu1-mesa-dev freeglut3-dev libx11-dev
    libgl1-mesa-dri libglx-mesa0)
# What building and running the tests needs besides.
TEST_PACKAGES=(libgtest-dev libgmock-dev xvfb xauth libx11-dev libxtst-dev libxdamage-dev
    libpng-dev libosmesa6-dev valgrind groff-base twm)
# What cross-building the viewer for Windows needs: the compilers, and what fetches and unpacks
# Debian's source of freeglut.
WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev dpkg-dev
    debian-archive-keyring)
# What testing that build needs besides: GoogleTest's sources, built for Windows, and Wine.
WINDOWS_TEST_PACKAGES=(googletest wine wine64)
