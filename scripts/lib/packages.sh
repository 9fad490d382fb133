# Installs the Debian packages given that are not installed yet; sourced by the scripts, which
# set `root` to the source tree. apt's output is kept in build/apt.log and shown if it fails;
# the packages installed are added to build/installed-packages.txt.
# Where it should not install (no dpkg-query or apt-get, or VELMORA_NO_INSTALL=1), it installs
# nothing and says what it would have installed, so that CMake reports what is truly missing.
# Where it cannot (neither root nor sudo), it fails with the command to run as root.

# Runs the command after the first two arguments with its output appended to the log $1, on one
# line that says $2; on failure it shows the log.
run_logged() {
    local log="$1" step="$2"
    shift 2
    printf '%s ... ' "$step" >&2
    if "$@" >>"$log" 2>&1; then
        echo "done" >&2
        return 0
    fi
    echo "failed; $log says:" >&2
    cat "$log" >&2
    return 1
}

ensure_packages() {
    local reason=""
    if [ "${VELMORA_NO_INSTALL:-}" = 1 ]; then
        reason="VELMORA_NO_INSTALL=1"
    elif ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
        reason="no dpkg-query or apt-get here"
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
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
        # Going on would only fail later, at the first tool missing.
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Installing them needs root or sudo. As root, run:" >&2
        echo "    apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
        echo "and then this command again." >&2
        return 1
    fi
    local sudo=()
    local remove="apt-get remove --autoremove"
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
        remove="sudo $remove"
    fi
    # apt's own output goes to a log, shown only if a step fails; each step is one line here.
    mkdir -p "$root/build"
    local log="$root/build/apt.log"
    : >"$log"
    local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y
        -o DPkg::Lock::Timeout=600)
    local count="${#missing[@]} packages"
    [ ${#missing[@]} -eq 1 ] && count="1 package"
    echo "Installing $count: ${missing[*]}" >&2
    if ! run_logged "$log" "Updating the package lists" "${apt[@]}" update ||
        ! run_logged "$log" "Installing them" "${apt[@]}" install --no-install-recommends \
            "${missing[@]}"; then
        return 1
    fi
    # Asked for by name, apt marks them as installed by hand, so autoremove never takes them.
    local record="$root/build/installed-packages.txt"
    printf '%s\n' "${missing[@]}" >>"$record"
    sort -u -o "$record" "$record"
    echo "Installed ${missing[*]} (listed in build/installed-packages.txt)." >&2
    echo "To remove them and what they brought: $remove ${missing[*]}" >&2
}

# What building the viewer needs, and what running it on Mesa needs.
BUILD_PACKAGES=(g++ cmake make pkg-config libgl-dev libglu1-mesa-dev freeglut3-dev libx11-dev
    libxext-dev libgl1-mesa-dri libglx-mesa0)
# What building and running the tests needs besides.
TEST_PACKAGES=(libgtest-dev libgmock-dev xvfb xauth libx11-dev libxtst-dev libxdamage-dev
    libpng-dev libosmesa6-dev valgrind groff-base twm python3 desktop-file-utils appstream
    icoutils)
# What cross-building the viewer for Windows needs: the compilers, and what fetches and unpacks
# Debian's source of freeglut.
WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev dpkg-dev
    debian-archive-keyring)
# What testing that build needs besides: GoogleTest's sources, built for Windows, and Wine.
WINDOWS_TEST_PACKAGES=(googletest wine wine64)
