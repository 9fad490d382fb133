# The Windows cross build's dependencies, built once per build folder and reused; sourced by
# scripts/test and scripts/package after packages.sh.
#
# freeglut for Windows is built from Debian's own source package of freeglut. That is fetched
# through an apt configuration of its own under the build folder, whose only source is a deb-src
# line for the Debian archive and suite the system itself uses: the system's sources, lists and
# caches are left as they are.

WINDOWS_TOOLCHAIN="$root/cmake/x86_64-w64-mingw32.cmake"

# Prints "<archive URI> <suite>": the first source of binary packages that the system's apt
# configuration names for its own release, or Debian's main archive when none does.
debian_archive() {
    local codename=""
    [ -r /etc/os-release ] && codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    local found=""
    if [ -n "$codename" ]; then
        # One-line entries: deb [options] URI suite components...
        found="$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
            sed -e 's/#.*//' -e 's/\[[^]]*\]//' |
            awk -v suite="$codename" '$1 == "deb" && $3 == suite { print $2, $3; exit }')"
        # deb822 stanzas: Types, URIs and Suites fields, stanzas apart by blank lines.
        [ -n "$found" ] || found="$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
            awk -v suite="$codename" '
                function flush() {
                    if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && uri != "")
                        { print uri, suite; done = 1; exit }
                    types = uris = suites = uri = ""
                }
                /^[ \t]*#/ { next }
                /^[ \t]*$/ { flush(); next }
                tolower($1) == "types:" { $1 = ""; types = $0 }
                tolower($1) == "uris:" { uri = $2 }
                tolower($1) == "suites:" { $1 = ""; suites = $0 }
                END { if (!done) flush() }')"
    fi
    echo "${found:-http://deb.debian.org/debian ${codename:-bookworm}}"
}

# Unpacks Debian's source of freeglut into $1/source, once.
fetch_freeglut_source() {
    local work="$1"
    compgen -G "$work/source/freeglut-*/CMakeLists.txt" >/dev/null && return 0
    local apt="$work/apt"
    mkdir -p "$apt/sources.list.d" "$apt/state/lists/partial" "$apt/cache/archives/partial" \
        "$work/source"
    local archive suite keyring=/usr/share/keyrings/debian-archive-keyring.gpg options=""
    read -r archive suite <<<"$(debian_archive)"
    [ -r "$keyring" ] && options="[signed-by=$keyring] "
    echo "deb-src ${options}$archive $suite main" >"$apt/sources.list"
    local config=(-o Dir::Etc::SourceList="$apt/sources.list"
        -o Dir::Etc::SourceParts="$apt/sources.list.d"
        -o Dir::State="$apt/state" -o Dir::Cache="$apt/cache"
        -o APT::Sandbox::User="$(id -un)" -qq)
    apt-get "${config[@]}" update
    (cd "$work/source" && apt-get "${config[@]}" source freeglut >/dev/null)
}

# Cross-builds freeglut's static library for Windows and installs it, with its CMake package,
# into $1 (build/windows/freeglut...), once.
build_freeglut_for_windows() {
    local prefix="$1" work="$1-build"
    [ -f "$prefix/lib/cmake/FreeGLUT/FreeGLUTConfig.cmake" ] && return 0
    fetch_freeglut_source "$work"
    local source
    source="$(dirname "$(compgen -G "$work/source/freeglut-*/CMakeLists.txt" | head -n 1)")"
    cmake -S "$source" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON \
        -DFREEGLUT_BUILD_DEMOS=OFF >/dev/null
    # freeglut's own warnings are its maintainers' to mend: they go to the log with the rest.
    run_logged "$work/build.log" "Building freeglut for Windows" \
        cmake --build "$work/build" --parallel "$(nproc)"
    cmake --install "$work/build" >/dev/null
    cp "$source/COPYING" "$prefix/COPYING"
}

# Copies the licences of what a Windows build links in (freeglut from $2, the C, C++ and thread
# runtime of Debian's MinGW-w64) into $1 and prints them as a CMake list, for
# VELMORA_BUNDLED_LICENSES.
bundled_licenses() {
    local folder="$1" freeglut="$2"
    mkdir -p "$folder"
    cp "$freeglut/COPYING" "$folder/freeglut.txt"
    cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$folder/mingw-w64.txt"
    echo "$folder/freeglut.txt;$folder/mingw-w64.txt"
}

# Cross-builds GoogleTest for Windows from the sources Debian ships and installs it into $1, once.
build_googletest_for_windows() {
    local prefix="$1"
    [ -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ] && return 0
    cmake -S /usr/src/googletest -B "$prefix-build" -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF \
        >/dev/null
    cmake --build "$prefix-build" --parallel "$(nproc)" >/dev/null
    cmake --install "$prefix-build" >/dev/null
}

# Starts Wine on the X display $2 in a prefix of its own in $1, made at first use (which is
# slow), and keeps its server and services, the desktop among them, running until
# wineserver --kill: the tests' programs then start at once, their windows find the desktop on
# the display, and no service started on the way holds a test's output open. WINEPREFIX and
# WINEDEBUG are exported for the programs run afterwards.
start_wine() {
    export WINEPREFIX="$1" WINEDEBUG=-all
    # Without the offers to install Mono and Gecko, which nothing here needs.
    local overrides="mscoree,mshtml="
    # The server starts in the prefix's folder, which an empty one Wine fills at the first boot.
    mkdir -p "$WINEPREFIX"
    if ! WINEDLLOVERRIDES="$overrides" wineserver --persistent </dev/null >/dev/null ||
        ! DISPLAY="$2" WINEDLLOVERRIDES="$overrides" wineboot --init </dev/null >/dev/null 2>&1; then
        echo "Wine did not start in $WINEPREFIX" >&2
        return 1
    fi
}
