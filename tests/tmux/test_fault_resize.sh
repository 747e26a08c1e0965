#!/bin/bash
# The terminal shrunk below 80 x 25 and grown back in every screen of one run: while
# small, the notice asking for 80 x 25 is all that shows; once big enough, a full
# repaint of the screen the program is on; keys typed before, while and after the
# terminal changes size all reach the prompt; and the run goes on to a login.
source "$(dirname "$0")/lib.sh"
use_accessgate
tmux_start "$(keep_pane "$(report_after "$ACCESSGATE_RUN")")"

NOTICE="Please enlarge the terminal to 80 x 25"
SHORT_NOTICE="Need 80 x 25"
GARBAGE='*#7$H*h@#(BU&>'
BLANK_ROW="$(printf '%80s' '')"

only_notice() { [ "$(pane_lines | sed -e 's/^ *//')" = "$1" ]; }
row_blank() { [ -z "$(pane_row "$1")" ] || row_is "$1" "$BLANK_ROW"; }
framed() { frame_row 1 && frame_row 25; }
lockout_text() { capture | grep -qE "ACCESS DENIED!!!|MAGIC WORD|WILL CRASH|FIVE"; }
asterisks() { printf '*%.0s' $(seq "$1"); }

# shrink ROWS COLUMNS NOTICE: the terminal made smaller; only NOTICE shows.
shrink() {
    resize_pane "$1" "$2"
    wait_for "$3"
    wait_until only_notice "$3"
}
# grow: back to 80 x 25; the notice goes.
grow() {
    resize_pane 25 80
    wait_gone "80 x 25"
}

# The prompt: each size in turn, and keys typed around and during the changes.
wait_for "ENTER PASSWORD?"
send_text "ab"
wait_for "ENTER PASSWORD? $(asterisks 2)"
for size in "24 80" "25 79" "20 70"; do
    # shellcheck disable=SC2086
    shrink $size "$NOTICE"
    grow
    wait_until framed
    wait_for "ENTER PASSWORD? $(asterisks 2)"
done
shrink 20 70 "$NOTICE"
send_text "cd"  # typed while the notice shows
grow
wait_for "ENTER PASSWORD? $(asterisks 4)"
send_text "ef"
wait_for "ENTER PASSWORD? $(asterisks 6)"
# Keys and size changes interleaved, with no wait between them.
for _ in 1 2 3 4 5; do
    send_text "g"
    resize_pane 24 80
    send_text "h"
    resize_pane 25 80
done
wait_for "ENTER PASSWORD? $(asterisks 16)"
wait_until framed
capture | grep -qF "ENTER PASSWORD? $(asterisks 17)" && fail "more asterisks than keys"

# The notice of a wrong entry (the 16 keys above).
send_keys Enter
wait_for "INCORRECT TRY AGAIN"
shrink 25 79 "$NOTICE"
grow
wait_until framed
wait_for "ENTER PASSWORD?"

# The lockout: during the flood, then during the countdown.
send_text $'wrong2\rwrong3\rwrong4\r'
wait_for "ACCESS DENIED!!!" 20
shrink 20 70 "$NOTICE"
grow
wait_until lockout_text
wait_for "FOUR" 20
shrink 10 30 "$SHORT_NOTICE"
grow
wait_until framed
wait_for "THREE" 5

# The fake crash screen: the scattered text comes back, the notice does not stay.
wait_for "$GARBAGE" 20
shrink 3 20 "$SHORT_NOTICE"
grow
wait_for "$GARBAGE"
wait_until row_blank 25
capture | grep -qF "80 x 25" && fail "the notice stayed on the fake crash screen"

# And on to the end.
send_text "q"
wait_for "ENTER PASSWORD?" 10
wait_until framed
capture | grep -qF '*#7$H' && fail "scattered text left after the restart"
send_text $'letmein\r'
wait_for "PASSWORD CORRECT"
wait_for "status=0 tty=same" 20
[ "$(pane_var cursor_flag)" = 1 ] || fail "the cursor was left hidden"
send_keys Enter
wait_for "left="
pass
