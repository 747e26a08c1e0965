#!/bin/bash
# Every signal number from 1 to SIGRTMAX, counted from the kernel's numbers (32 and 33,
# which the C library keeps below SIGRTMIN, too), sent from outside at the prompt. The
# rule: a signal whose default action ends a process ends the gate with 128 + its
# number, the terminal's settings as they were, the cursor shown; all others are
# ignored: the gate goes on and takes the next entry. Ignored are the stop signals from
# the keyboard and from background terminal use (TSTP, TTIN, TTOU), the ones whose
# default is to do nothing (CHLD, URG; WINCH and CONT repaint), and 33, which the C
# library takes for itself once the gate's threads run and answers only from the
# process itself. KILL and STOP can't be caught and are left out.
source "$(dirname "$0")/lib.sh"
use_accessgate
require ps pgrep

IGNORED=" $(kill -l TSTP) $(kill -l TTIN) $(kill -l TTOU) $(kill -l CHLD) $(kill -l URG) \
$(kill -l WINCH) $(kill -l CONT) 33 "

# one_case NUMBER: runs in a subshell of its own, on session sig-NUMBER.
one_case() {
    local number="$1" pid
    trap - EXIT
    TMUX_TEST_NAME="${TMUX_TEST_NAME}[$number $(kill -l "$number")]"
    tmux_start_session "sig-$number" "$(keep_pane "$(report_after "$ACCESSGATE_RUN")")"
    drive_gate_to prompt
    pid="$(program_pid "$(basename "$ACCESSGATE")")" || fail "no program process"
    kill "-$number" "$pid"
    if [[ "$IGNORED" == *" $number "* ]]; then
        send_keys Enter
        wait_for "INCORRECT TRY AGAIN"
        kill -TERM "$pid"
        wait_for "status=143 tty=same" 10
        echo "ok: $number ignored"
    else
        wait_for "status=$((128 + number)) tty=" 10
        wait_for "status=$((128 + number)) tty=same" 1
        [ "$(pane_var cursor_flag)" = 1 ] || fail "the cursor was left hidden"
        echo "ok: $number ends with $((128 + number))"
    fi
}

cases=()
for number in $(seq 1 "$(kill -l RTMAX)"); do
    [ "$number" = "$(kill -l KILL)" ] || [ "$number" = "$(kill -l STOP)" ] || cases+=("$number")
done
RUN_CASES_JOBS=16 run_cases "${cases[@]}"
