#!/usr/bin/env bash
# scripts/lib/packages.sh's ensure_packages against a fake dpkg-query, apt-get, id and sudo on a
# PATH of their own, for root, a user with sudo and one without, and then scripts/run and
# scripts/test themselves as a user without sudo who lacks cmake.
#
#   ensure_packages_test.sh SOURCE_DIR WORK_DIR
set -uo pipefail
source_dir="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"

failures=0
fail() {
    echo "FAIL: $case_name: $*" >&2
    failures=$((failures + 1))
}

# The tools the function and the scripts use besides the fakes, and nothing else: no sudo, no
# cmake, no apt-get unless faked.
tools="$work/tools"
mkdir -p "$tools"
for tool in bash cat dirname env grep mkdir nproc sort; do
    ln -s "$(command -v "$tool")" "$tools/$tool"
done
# dpkg-query -W -f='${Status}' PACKAGE: installed when named in FAKE_INSTALLED.
cat >"$tools/dpkg-query" <<'EOF'
#!/bin/bash
package="${!#}"
for installed in $FAKE_INSTALLED; do
    [ "$installed" = "$package" ] && { printf 'install ok installed'; exit 0; }
done
echo "dpkg-query: no packages found matching $package" >&2
exit 1
EOF
# Records each call; FAKE_APT_FAILS=install fails the install step.
cat >"$tools/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $*" >>"$FAKE_CALLS"
case " $* " in *" install "*) [ "${FAKE_APT_FAILS:-}" = install ] && { echo "E: broken"; exit 100; } ;; esac
exit 0
EOF
cat >"$tools/id" <<'EOF'
#!/bin/bash
echo "$FAKE_UID"
EOF
cat >"$work/sudo" <<'EOF'
#!/bin/bash
echo "sudo" >>"$FAKE_CALLS"
exec "$@"
EOF
chmod +x "$tools/dpkg-query" "$tools/apt-get" "$tools/id" "$work/sudo"
# The same tools without dpkg-query and apt-get, as on a system that is not Debian.
other="$work/other"
mkdir -p "$other"
for tool in bash cat dirname env grep mkdir nproc sort id; do
    ln -s "$(readlink -f "$tools/$tool")" "$other/$tool"
done

# Runs ensure_packages a b c with package a installed; sets status, out (stderr) and calls.
run_ensure() {
    local uid="$1" path="$2" no_install="$3" apt_fails="$4"
    local tree="$work/tree-$case_name"
    mkdir -p "$tree"
    : >"$work/calls"
    out="$(env -i PATH="$path" FAKE_INSTALLED=a FAKE_UID="$uid" FAKE_CALLS="$work/calls" \
        FAKE_APT_FAILS="$apt_fails" VELMORA_NO_INSTALL="$no_install" root="$tree" \
        "$tools/bash" -c 'source "$1" && ensure_packages "${@:2}"' _ \
        "$source_dir/scripts/lib/packages.sh" a b c 2>&1 >/dev/null)"
    status=$?
    calls="$(cat "$work/calls")"
    record="$(cat "$tree/build/installed-packages.txt" 2>/dev/null)"
}

# name | uid | PATH | VELMORA_NO_INSTALL | apt fails | status | apt's calls | in stderr
install_calls=$'apt-get -y -o DPkg::Lock::Timeout=600 update\napt-get -y -o DPkg::Lock::Timeout=600 install --no-install-recommends b c'
sudo_calls=$'sudo\napt-get -y -o DPkg::Lock::Timeout=600 update\nsudo\napt-get -y -o DPkg::Lock::Timeout=600 install --no-install-recommends b c'
cases=(
    "root|0|$tools||no|0|$install_calls|To remove them and what they brought: apt-get remove --autoremove b c"
    "user-with-sudo|1000|$tools:$work||no|0|$sudo_calls|To remove them and what they brought: sudo apt-get remove --autoremove b c"
    "user-without-sudo|1000|$tools||no|1||    apt-get update && apt-get install --no-install-recommends b c"
    "no-install|1000|$tools|1|no|0||Not installing (VELMORA_NO_INSTALL=1); would have installed: b c"
    "root-no-install|0|$tools|1|no|0||Not installing (VELMORA_NO_INSTALL=1); would have installed: b c"
    "not-debian|1000|$other||no|0||Not installing (no dpkg-query or apt-get here); would have installed those missing of: a b c"
    "install-fails|0|$tools||install|1|$install_calls|Installing them ... failed; "
)
for row in "${cases[@]}"; do
    IFS='|' read -r case_name uid path no_install apt_fails want_status want_calls want_out \
        <<<"${row//$'\n'/$'\x1f'}"
    want_calls="${want_calls//$'\x1f'/$'\n'}"
    fails=""
    [ "$apt_fails" = install ] && fails=install
    run_ensure "$uid" "$path" "$no_install" "$fails"
    [ "$status" = "$want_status" ] || fail "status $status, not $want_status; it said: $out"
    [ "$calls" = "$want_calls" ] || fail "apt was called as:"$'\n'"$calls"$'\n'"not:"$'\n'"$want_calls"
    [[ "$out" == *"$want_out"* ]] || fail "it said:"$'\n'"$out"$'\n'"without: $want_out"
    want_record=""
    [ "$want_status" = 0 ] && [ -n "$want_calls" ] && want_record=$'b\nc'
    [ "$record" = "$want_record" ] || fail "installed-packages.txt holds '$record'"
done

case_name=nothing-missing
: >"$work/calls"
out="$(env -i PATH="$tools" FAKE_INSTALLED="a b c" FAKE_UID=1000 FAKE_CALLS="$work/calls" \
    root="$work/tree-none" "$tools/bash" -c 'source "$1" && ensure_packages a b c' _ \
    "$source_dir/scripts/lib/packages.sh" 2>&1)"
status=$?
[ "$status" = 0 ] && [ -z "$out" ] && [ ! -s "$work/calls" ] ||
    fail "status $status, said '$out', called '$(cat "$work/calls")'"

# The scripts themselves stop at once, before building anything, with the command to run.
for script in run test; do
    case_name="scripts/$script"
    : >"$work/calls"
    out="$(env -i PATH="$tools" FAKE_INSTALLED="" FAKE_UID=1000 FAKE_CALLS="$work/calls" \
        "$source_dir/scripts/$script" 2>&1 </dev/null)"
    status=$?
    [ "$status" = 1 ] || fail "ended with status $status, not 1; it said: $out"
    [[ "$out" == *"apt-get update && apt-get install --no-install-recommends "*" cmake "* ]] ||
        fail "did not give the command that installs cmake; it said: $out"
    [ ! -s "$work/calls" ] || fail "called apt: $(cat "$work/calls")"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failed" >&2
    exit 1
fi
echo "all cases passed"
