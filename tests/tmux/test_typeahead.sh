#!/bin/bash
# Keys typed before the prompt shows become the entry, and keys the program never
# takes stay queued for whatever runs after it: nothing flushes the terminal's input.
source "$(dirname "$0")/lib.sh"
use_accessgate
tmux_start "sleep 1; $(report_after "$ACCESSGATE_RUN")"

# Typed while the shell still sleeps, before the program has even started: the
# terminal's settings of the shell make the Enter a line feed, which the program reads
# as the Enter it was.
send_text "letmein"
send_keys Enter
# Typed while the program shows the access-granted screen, never taken by it.
send_text "xyz"
wait_for "PASSWORD CORRECT" 20
wait_for "status=0 tty=same" 20
send_keys Enter
wait_for "left=xyz"
pass
