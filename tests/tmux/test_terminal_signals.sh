#!/bin/bash
# The program on a real terminal under signals: a window too small shows the notice
# and a repaint follows once it is big enough again; a stop hands the terminal back
# and a continue takes it again; SIGTERM ends the program with the terminal restored.
# Ctrl-C and Ctrl-Z are plain keys, not signals.
source "$(dirname "$0")/lib.sh"
use_accessgate
tmux_start "$(report_after "$ACCESSGATE_RUN")"

wait_for "ENTER PASSWORD?"
pid="$(program_pid "$(basename "$ACCESSGATE")")" || fail "no program process"

send_keys C-c C-z
wait_for "ENTER PASSWORD? **"
[ "$(process_state "$pid")" != T ] || fail "Ctrl-Z stopped the program"

resize_pane 20 70
wait_for "80 x 25"
resize_pane 25 80
wait_for "ENTER PASSWORD? **"
wait_until frame_row 25

kill -TSTP "$pid"
wait_until [ "$(process_state "$pid")" = T ]
[ "$(pane_var cursor_flag)" = 1 ] || fail "the cursor is hidden while stopped"
kill -CONT "$pid"
wait_until [ "$(process_state "$pid")" != T ]
send_text "x"
wait_for "ENTER PASSWORD? ***"

kill -TERM "$pid"
wait_for "status=143 tty=same"
[ "$(pane_var cursor_flag)" = 1 ] || fail "the cursor was left hidden"
send_keys Enter
pass
