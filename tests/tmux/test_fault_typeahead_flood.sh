#!/bin/bash
# Keys typed during the lockout's flood wait in the terminal through the whole show:
# nothing before the fake crash screen takes them, and that screen takes one a pass,
# so the x, y and z go by and the q that follows ends it. The login comes back on a
# fresh frame with an empty entry, and the right password still works with no key
# left over.
source "$(dirname "$0")/lib.sh"
use_accessgate
tmux_start "$(keep_pane "$(report_after "$ACCESSGATE_RUN")")"

wait_for "ENTER PASSWORD?"
send_text $'wrong1\rwrong2\rwrong3\rwrong4\r'
wait_for "ACCESS DENIED!!!" 20
send_text "xyz"
send_text "q"
# Still in the flood when the keys were typed: the taunt had not come yet.
capture | grep -qF "MAGIC WORD" && fail "the flood was over before the keys were typed"

wait_for "GOOD BYE" 30
wait_gone "GOOD BYE" 10
wait_for "ENTER PASSWORD?" 10
wait_until frame_row 1
wait_until frame_row 25
capture | grep -qF '*#7$H' && fail "scattered text left after the restart"
capture | grep -qF "ENTER PASSWORD? *" && fail "a typed key went into the new entry"
[ "$(pane_var cursor_flag)" = 1 ] || fail "no cursor at the prompt"

send_text $'letmein\r'
wait_for "PASSWORD CORRECT"
wait_for "status=0 tty=same" 20
send_keys Enter
wait_for "left="
row_with_left="$(capture | grep -F "left=")"
[ "$row_with_left" = "left=" ] || fail "keys left over: $row_with_left"
pass
