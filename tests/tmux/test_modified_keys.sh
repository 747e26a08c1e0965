#!/bin/bash
# Cursor keys with modifiers, as tmux sends them (CSI 1;m D), reach the line editor as
# the PC's keys: Shift-Left is Left and erases; Ctrl-Left is an extended key of its own,
# which the editor appends (a masked asterisk); the password typed around them counts.
source "$(dirname "$0")/lib.sh"
use_accessgate
tmux_start "$(report_after "$ACCESSGATE_RUN")"

wait_for "ENTER PASSWORD?"
send_text "letmeinx"
wait_for "ENTER PASSWORD? ********"
send_keys S-Left
wait_until inside_frame_is 10 "$(printf '%23s%s' '' 'ENTER PASSWORD? *******')"
send_keys C-Left
wait_for "ENTER PASSWORD? ********"
send_keys S-Left
wait_until inside_frame_is 10 "$(printf '%23s%s' '' 'ENTER PASSWORD? *******')"
send_keys Enter
wait_for "PASSWORD CORRECT"
wait_for "status=0 tty=same" 20
send_keys Enter
wait_for "left="
pass
