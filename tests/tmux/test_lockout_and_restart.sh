#!/bin/bash
# Four wrong entries on the real terminal: the lockout show, the fake crash screen,
# the exit key back to a fresh login, then the right password, exit status 0 and the
# terminal as it was found.
source "$(dirname "$0")/lib.sh"
use_accessgate
tmux_start "$(report_after "$ACCESSGATE_RUN")"

wait_for "ENTER PASSWORD?"
# Typed ahead in one go: the entries wait in the terminal and are read in turn.
send_text $'wrong1\rwrong2\rwrong3\rwrong4\r'
wait_for "ACCESS DENIED!!!" 20
wait_for "AH AH AH, YOU DIDN'T SAY THE MAGIC WORD!!!" 10
wait_for "THIS SYSTEM WILL CRASH IN APPROXIMATELY  5 SECONDS" 10
wait_for "FIVE" 10
wait_for "GOOD BYE" 15
wait_for '*#7$H*h@#(BU&>' 10
[ "$(pane_row 25)" = "$(printf '%80s' '')" ] || [ -z "$(pane_row 25)" ] ||
    fail "row 25 of the fake crash screen is not blank"

send_text "x"
send_text "q"
wait_for "ENTER PASSWORD?" 10
capture | grep -qF '*#7$H' && fail "scattered text left after the restart"

send_text "letmein"
send_keys Enter
wait_for "PASSWORD CORRECT"
wait_for "status=0 tty=same" 20
[ "$(pane_var cursor_flag)" = 1 ] || fail "the cursor was left hidden"
send_keys Enter
wait_for "left="
pass
