# Installs the Debian packages given that are not installed yet; sourced by the scripts.

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >&2
}

# What building the viewer needs, and what running it on Mesa needs.
BUILD_PACKAGES=(g++ cmake make pkg-config libgl-dev libglu1-mesa-dev freeglut3-dev
    libgl1-mesa-dri libglx-mesa0)
