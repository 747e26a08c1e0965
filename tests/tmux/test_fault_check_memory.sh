#!/bin/bash
# Out of memory during a password check: the right password typed under an address-space
# limit that leaves the gate room for all but the hash's 64 MiB (yescrypt cost 7, the
# highest the gate takes). The check must not pass for a wrong entry: the gate ends
# through the frame with its own message, status 1 and the terminal restored.
source "$(dirname "$0")/lib.sh"
[ -z "${ACCESSGATE_SANITIZED:-}" ] ||
    { echo "SKIP: a sanitized build's shadow memory leaves no room for an address-space limit"; exit 77; }
require ps
HASH_COST=7 use_accessgate
PROGRAM="$(basename "$ACCESSGATE")"

# The gate's peak address space at the prompt, before any check, in kB.
tmux_start "$(keep_pane "$(report_after "$ACCESSGATE_RUN")")"
wait_for "ENTER PASSWORD?"
pid="$(program_pid "$PROGRAM")" || fail "no program process"
peak_kb="$(awk '/^VmPeak:/ { print $2 }' "/proc/$pid/status")"
kill -TERM "$pid"
wait_for "status=143"

limit_kb=$((peak_kb + 32 * 1024))
tmux_restart "$(keep_pane "$(report_after "(ulimit -v $limit_kb; $ACCESSGATE_RUN)")")"
wait_for "ENTER PASSWORD?"
send_text $'letmein\r'
wait_for "status=1 tty=same" 10
capture | grep -qF "accessgate: cannot check the password: out of memory (a check" ||
    fail "no message that says the memory ran out"
! capture | grep -qE "INCORRECT|PASSWORD CORRECT" || fail "the check gave an answer"
pass "address space limited to $limit_kb kB (peak at the prompt $peak_kb kB)"
