#!/bin/bash
# The accessgate command takes the terminal before it runs the gate; when the gate
# can't be run (the command copied where no gate is beside it), it gives the terminal
# back as it found it and says why in one line, with status 2.
source "$(dirname "$0")/lib.sh"
use_accessgate
ERR="$TMUX_WORK/err"
mkdir -p "$TMUX_WORK/alone"
cp "$ACCESSGATE" "$TMUX_WORK/alone/accessgate"
tmux_start "$(keep_pane "$(report_after_stderr "$(shell_quote "$TMUX_WORK/alone/accessgate")" "$ERR")")"
wait_for "status=2 tty=same" 10
[ "$(wc -l <"$ERR")" = 1 ] || fail "not one line: $(cat "$ERR")"
grep -qF "accessgate: cannot start the gate: " "$ERR" || fail "it said: $(cat "$ERR")"
# The terminal's echo and line editing are back: a typed line is shown and read whole.
send_text "back"
wait_for "back"
send_keys Enter
wait_for "left=back"
pass
