#!/bin/bash
# accessgate's options in a real terminal, with settings the gate would start with:
# --help, -h and --version answer on standard output and end with status 0, any other
# argument is refused on standard error (the reason, then the line that points to
# --help) with status 2. None of them draws anything else or changes the terminal's
# settings. tests/cli has the options' edges without a terminal.
source "$(dirname "$0")/lib.sh"
use_accessgate

ERR="$TMUX_WORK/err"

# name | arguments | status | a line standard output must hold | text of the error line
cases=(
    "help|--help|0|Usage: accessgate|"
    "short help|-h|0|See man accessgate.|"
    "version|--version|0|accessgate |"
    "unknown option|--windowed|2||accessgate: unrecognized option '--windowed'"
    "argument beside help|--help extra|2||accessgate: extra operand 'extra'"
    "plain word|letmein|2||accessgate: extra operand 'letmein'"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name args status shown error <<<"$row"
    TMUX_TEST_NAME="test_options[$name]"
    rm -f "$ERR"
    tmux_restart "$(keep_pane "$(report_after_stderr "$ACCESSGATE_RUN $args" "$ERR")")"
    wait_for "status=" 10
    wait_for "status=$status tty=same" 1
    output="$(capture | sed -e 's/[[:space:]]*$//' | sed -e '/^status=/,$d')"
    capture | grep -qF "ENTER PASSWORD" && fail "the gate started"
    if [ -n "$shown" ]; then
        grep -qF -- "$shown" <<<"$output" || fail "standard output lacks '$shown': $output"
        [ ! -s "$ERR" ] || fail "something went to standard error: $(cat "$ERR")"
    else
        [ -z "$output" ] || fail "something went to standard output: $output"
        expected="$error"$'\n'"Try 'accessgate --help' for more information."
        [ "$(cat "$ERR")" = "$expected" ] || fail "unexpected standard error: $(cat "$ERR")"
    fi
    [ "$(pane_var cursor_flag)" = 1 ] || fail "the cursor is hidden"
    send_keys Enter
    wait_for "left="
    echo "ok: $name"
done
TMUX_TEST_NAME=test_options
pass
