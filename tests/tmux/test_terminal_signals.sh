#!/bin/bash
# The program on a real terminal under signals: a window too small shows the notice
# and a repaint follows once it is big enough again; the stop signals of the keyboard
# and of background terminal use are ignored; a SIGSTOP from outside halts it and the
# SIGCONT after it takes the terminal again and repaints; SIGTERM ends the program with
# the terminal restored. Ctrl-C and Ctrl-Z are plain keys, not signals.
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

for signal in TSTP TTIN TTOU; do
    kill "-$signal" "$pid"
done
send_text "x"
wait_for "ENTER PASSWORD? ***"
[ "$(process_state "$pid")" != T ] || fail "a stop signal stopped the program"

kill -STOP "$pid"
wait_until [ "$(process_state "$pid")" = T ]
# Whatever ran meanwhile scribbled on the screen and set the terminal back to cooked.
stty -F "$(pane_var pane_tty)" sane
printf 'scribble\r\n' >"$(pane_var pane_tty)"
wait_for "scribble"
kill -CONT "$pid"
wait_until [ "$(process_state "$pid")" != T ]
wait_gone "scribble"
send_text "y"
wait_for "ENTER PASSWORD? ****"

kill -TERM "$pid"
wait_for "status=143 tty=same"
[ "$(pane_var cursor_flag)" = 1 ] || fail "the cursor was left hidden"
send_keys Enter
pass
