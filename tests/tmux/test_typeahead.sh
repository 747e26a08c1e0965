#!/bin/bash
# Keys typed before the prompt shows become the entry, and keys the program never
# takes stay queued for whatever runs after it: nothing flushes the terminal's input.
source "$(dirname "$0")/lib.sh"
use_accessgate
tmux_start "sleep 1; $(report_after "$ACCESSGATE_RUN")"

# Typed while the shell still sleeps, before the program has even started. (Enter
# typed now would reach the program as line feed, Ctrl-J, through the shell's
# terminal settings, so it comes once the prompt shows.)
send_text "letmein"
wait_for "ENTER PASSWORD? *******" 20
send_keys Enter
# Typed while the program shows the access-granted screen, never taken by it.
send_text "xyz"
wait_for "PASSWORD CORRECT" 20
wait_for "status=0 tty=same" 20
send_keys Enter
wait_for "left=xyz"
pass
