#!/bin/bash
# The right password on the real terminal: prompt with a visible cursor, masked echo,
# the access-granted screen, exit status 0, the terminal's settings as they were and
# the cursor shown again.
source "$(dirname "$0")/lib.sh"
use_accessgate
tmux_start "$(report_after "$ACCESSGATE_RUN")"

wait_for "ENTER PASSWORD?"
[ "$(pane_var cursor_flag)" = 1 ] || fail "no cursor at the prompt"
# The frame of full blocks fills row 1 and row 25 without scrolling the pane.
wait_until frame_row 1
wait_until frame_row 25
[ "$(pane_var cursor_y)" = 9 ] && [ "$(pane_var cursor_x)" = 40 ] ||
    fail "cursor not at row 10, column 41"

send_text "letmein"
wait_for "ENTER PASSWORD? *******"
capture | grep -q letmein && fail "the password was echoed"
send_keys Enter
wait_for "PASSWORD CORRECT"
wait_for "Access Granted"
wait_for "status=0 tty=same" 20
[ "$(pane_var cursor_flag)" = 1 ] || fail "the cursor was left hidden"
send_keys Enter
wait_for "left="
pass
