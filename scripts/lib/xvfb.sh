# Starts a private Xvfb server on a free display and stops it when the calling script exits;
# sourced by the scripts. After start_xvfb, XVFB_DISPLAY names the display (":N"). An EXIT trap
# the caller has set before is kept, and runs first, while the display is still there.

start_xvfb() {
    local display_file
    display_file="$(mktemp)"
    # Xvfb writes the display number it took to the file descriptor given.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    # `trap -p` prints the trap as a command, `trap -- 'what it runs' EXIT`, quoted for eval.
    local previous=""
    eval "set -- $(trap -p EXIT)"
    [ $# -eq 4 ] && previous="$3; "
    trap "${previous}kill \"\$XVFB_PID\" 2>/dev/null || true" EXIT
    local _
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done
    XVFB_DISPLAY=":$(head -n 1 "$display_file")"
    rm -f "$display_file"
    [ "$XVFB_DISPLAY" != ":" ] || { echo "Xvfb did not start" >&2; return 1; }
}
