#!/usr/bin/env bash
# scripts/test's report of a ctest run, against the ctest given ($1) on small projects of
# passing, failing and skipped tests whose names are as long as the parameterised ones; and its
# build steps, whose output goes to a log.
set -euo pipefail
ctest_command="$1"
scripts="$(dirname "${BASH_SOURCE[0]}")/../../scripts"
source "$scripts/lib/packages.sh"
source "$scripts/lib/test_report.sh"
PATH="$(dirname "$ctest_command"):$PATH"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
check() {
    local what="$1"
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}
lines_at_most() { [ "$(wc -l <"$1")" -le "$2" ]; }
# Of the lines that do not name the project's folder.
widest_at_most() {
    [ "$(grep -vF "$work" "$1" | awk '{ w = length > w ? length : w } END { print w + 0 }')" \
        -le "$2" ]
}
has_line() { grep -qxF -- "$2" "$1"; }
has() { grep -qF -- "$2" "$1"; }
lacks() { ! grep -qF -- "$2" "$1"; }

padding="$(printf 'WithAParameterNameAsLongAsTheLongestOnes%.0s' 1 2 3 4 5)"
# Writes a project of 40 passing tests into the folder $1, with the extra lines given.
project() {
    local folder="$1"
    shift
    mkdir -p "$folder"
    {
        local i
        for i in $(seq 40); do
            echo "add_test(Passing.Case$i$padding sh -c \"echo output of passing case $i\")"
        done
        printf '%s\n' "$@"
    } >"$folder/CTestTestfile.cmake"
}
# Runs the report in the project $1, its output in $1/report; the status in $1/status.
report() {
    local status=0
    (cd "$1" && run_ctest "$1/ctest.log" --parallel 4) >"$1/report" 2>&1 || status=$?
    echo "$status" >"$1/status"
}

passing="$work/passing"
project "$passing"
report "$passing"
check "all passing: status 0" has_line "$passing/status" 0
check "all passing: ctest's count" has_line "$passing/report" \
    "100% tests passed, 0 tests failed out of 40"
check "all passing: ctest's time" has "$passing/report" "Total Test time (real) ="
check "all passing: where the log is" has "$passing/report" "$passing/ctest.log"
check "all passing: no passing test named" lacks "$passing/report" "Passing.Case"
check "all passing: at most 8 lines" lines_at_most "$passing/report" 8
check "all passing: the log has every test" \
    has "$passing/ctest.log" "Test #40: Passing.Case40$padding"

failing="$work/failing"
project "$failing" \
    'add_test(Failing.Case sh -c "echo first line of the reason; echo second line >&2; exit 3")' \
    "add_test([=[Skipped.Case/Param  # GetParam() = $padding]=] sh -c \"exit 77\")" \
    "set_tests_properties([=[Skipped.Case/Param  # GetParam() = $padding]=]" \
    '  PROPERTIES SKIP_RETURN_CODE 77)'
report "$failing"
check "one failing: a failure's status" lacks "$failing/status" 0
check "one failing: ctest's count" has "$failing/report" "tests failed out of 42"
check "one failing: its output in full" has_line "$failing/report" "first line of the reason"
check "one failing: its stderr too" has_line "$failing/report" "second line"
check "one failing: its status line" grep -qE "Test +#41: Failing.Case .*Failed" "$failing/report"
check "one failing: listed among the failed" \
    grep -qE "^[[:space:]]+41 - Failing.Case \(Failed\)$" "$failing/report"
check "one failing: the skipped one listed once, without its parameter" \
    test "$(grep -c "Skipped.Case" "$failing/report")" = 1
check "one failing: the skipped one listed" \
    grep -qE "^[[:space:]]+42 - Skipped.Case/Param \(Skipped\)$" "$failing/report"
check "one failing: no passing test named" lacks "$failing/report" "Passing.Case"
check "one failing: lines no wider than the failure's" widest_at_most "$failing/report" 100
check "one failing: at most 20 lines" lines_at_most "$failing/report" 20

verbose="$work/verbose"
project "$verbose"
TEST_REPORT_VERBOSE=true report "$verbose"
check "verbose: status 0" has_line "$verbose/status" 0
check "verbose: every test shown" has "$verbose/report" "Test #40: Passing.Case40$padding"
check "verbose: the log kept too" has "$verbose/ctest.log" "Test #40: Passing.Case40$padding"

# A build step of a command that prints $1 and ends with status $2, in the folder $3: its output
# in $3/report, the status in $3/status, the log in $3/build.log.
build_step() {
    mkdir -p "$3"
    local status=0
    run_build_step "$3/build.log" "Building" sh -c 'echo "$1"; exit "$2"' _ "$1" "$2" \
        >"$3/report" 2>&1 || status=$?
    echo "$status" >"$3/status"
}
build_step "[ 50%] Building CXX object" 0 "$work/built"
check "a build: one line" has_line "$work/built/report" "Building ... done"
check "a build: its output in the log" has_line "$work/built/build.log" "[ 50%] Building CXX object"
check "a build: status 0" has_line "$work/built/status" 0
build_step "error: expected ';'" 2 "$work/broken"
check "a failed build: its output shown" has_line "$work/broken/report" "error: expected ';'"
check "a failed build: a failure's status" lacks "$work/broken/status" 0
TEST_REPORT_VERBOSE=true build_step "[ 50%] Building CXX object" 0 "$work/verbose-build"
check "a verbose build: its output shown" has_line "$work/verbose-build/report" \
    "[ 50%] Building CXX object"
check "a verbose build: and in the log" has_line "$work/verbose-build/build.log" \
    "[ 50%] Building CXX object"
TEST_REPORT_VERBOSE=true build_step "error: expected ';'" 2 "$work/verbose-broken"
check "a verbose failed build: a failure's status" lacks "$work/verbose-broken/status" 0

if [ "$failures" -ne 0 ]; then
    for case in passing failing verbose built broken verbose-build verbose-broken; do
        echo "--- the report of $case:"
        cat "$work/$case/report"
    done
    exit 1
fi
