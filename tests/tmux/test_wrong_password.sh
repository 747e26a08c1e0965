#!/bin/bash
# A wrong password: the notice, the question again, then the right one still works.
source "$(dirname "$0")/lib.sh"
use_accessgate
tmux_start "$(report_after "$ACCESSGATE_RUN")"

wait_for "ENTER PASSWORD?"
send_text "letmeon"
send_keys Enter
wait_for "INCORRECT TRY AGAIN"
wait_for "ENTER PASSWORD?"
send_text "letmein"
send_keys Enter
wait_for "PASSWORD CORRECT"
wait_for "status=0 tty=same" 20
send_keys Enter
pass
