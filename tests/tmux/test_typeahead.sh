#!/bin/bash
# Keys typed before the prompt shows become the entry, and keys the program never
# takes stay queued for whatever runs after it: nothing flushes the terminal's input.
source "$(dirname "$0")/lib.sh"
use_accessgate
# The program starts once the test lets it, polling for a file (for 10 s at most).
go="$TMUX_WORK/go"
tmux_start "i=0; until [ -e '$go' ] || [ \$i -ge 200 ]; do sleep 0.05; i=\$((i + 1)); done
$(report_after "$ACCESSGATE_RUN")"

# Typed before the program has even started, the terminal's echo showing them queued:
# the shell's terminal settings make the Enter a line feed, which the program reads as
# the Enter it was.
send_text "letmein"
send_keys Enter
echoed_enter() { [ "$(pane_var cursor_y)" = 1 ]; }
wait_for "letmein"
wait_until echoed_enter
touch "$go"
# Typed while the program shows the access-granted screen, never taken by it.
send_text "xyz"
wait_for "PASSWORD CORRECT" 20
wait_for "status=0 tty=same" 20
send_keys Enter
wait_for "left=xyz"
pass
