# Runs ctest and reports on it briefly; sourced by scripts/test after packages.sh.
#
# ctest's whole output goes to a log. What is printed is that output without the lines of the
# tests that passed: each test that failed, timed out or could not run with its output in full,
# and ctest's own summary, with the tests skipped. With TEST_REPORT_VERBOSE=true, ctest's output
# is printed as it comes instead, and kept in the log as well.

# Prints ctest's output from stdin without its "Start N: name" lines and the lines of the tests
# that passed or were skipped (ctest lists the skipped ones again at the end, without their
# parameters' values here), and with each remaining test's name no longer padded with dots to the
# longest one.
ctest_report() {
    sed -E -e '/^ *Start +[0-9]+: /d' \
        -e '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .*( +Passed|\*\*\*Skipped) +[0-9.]+ sec$/d' \
        -e 's/^( *[0-9]+\/[0-9]+ Test +#[0-9]+: .*[^ .]) \.{3,}/\1 .../' \
        -e 's/^([[:space:]]+[0-9]+ - .*)  # GetParam\(\) = .* \(Skipped\)$/\1 (Skipped)/'
}

# Prints the path $1, relative to the source tree $root where that is set and holds it.
source_relative() {
    if [ -n "${root:-}" ] && [[ "$1" == "$root/"* ]]; then
        echo "${1#"$root/"}"
    else
        echo "$1"
    fi
}

# Runs ctest in the current folder with the arguments after the first, which is the log, and
# --output-on-failure; prints the report and where the log is, and returns ctest's status.
run_ctest() {
    local log="$1"
    shift
    local status=0
    # A pipe's status is then its last failing command's: ctest's, as long as tee works.
    local -
    set -o pipefail
    : >"$log"
    echo "Running the tests in $(source_relative "$PWD")" \
        "(ctest's whole output: $(source_relative "$log"))" >&2
    if [ "${TEST_REPORT_VERBOSE:-}" = true ]; then
        ctest --output-on-failure "$@" 2>&1 | tee "$log" || status=$?
    else
        ctest --output-on-failure "$@" >"$log" 2>&1 || status=$?
        ctest_report <"$log"
    fi
    return "$status"
}

# Runs the command after the first two arguments as run_logged does, unless
# TEST_REPORT_VERBOSE=true, when its output is printed too.
run_build_step() {
    local log="$1" step="$2"
    shift 2
    if [ "${TEST_REPORT_VERBOSE:-}" = true ]; then
        local -
        set -o pipefail
        echo "$step" >&2
        "$@" 2>&1 | tee -a "$log"
        return
    fi
    run_logged "$log" "$step" "$@"
}
