#!/bin/bash
# A signal from outside that ends the program, in every screen of the gate: the ones the
# program reads itself (SIGTERM, SIGHUP, SIGINT, SIGQUIT) and every other one whose
# default action ends a process, crash signals and real-time signals included. The
# program ends with 128 + the signal number, leaves the terminal's settings as it found
# them, the cursor shown and the colours reset, while the screen it was on stays
# readable. Each case runs in its own session of one tmux server, the slow ones (the
# lockout and the fake crash) first and all at once, so that they cost the time of one.
source "$(dirname "$0")/lib.sh"
use_accessgate
require ps pgrep

# still_in STATE: the screen left behind shows that the signal came in STATE.
still_in() {
    local screen
    screen="$(capture)"
    case "$1" in
        prompt) grep -qF "ENTER PASSWORD? ***" <<<"$screen" ;;
        notice) grep -qF "INCORRECT TRY AGAIN" <<<"$screen" ;;
        granted) grep -qF "PASSWORD CORRECT" <<<"$screen" ;;
        flood)
            grep -qF "ACCESS DENIED!!!" <<<"$screen" && ! grep -qF "MAGIC WORD" <<<"$screen"
            ;;
        countdown)
            grep -qE "FOUR|THREE|TWO|ONE!!" <<<"$screen" && ! grep -qF "GOOD BYE" <<<"$screen"
            ;;
        crash) grep -qF "$CRASH_GARBAGE" <<<"$screen" ;;
    esac
}

# one_case STATE SIGNAL: runs in a subshell of its own, on session STATE-SIGNAL.
one_case() {
    local state="$1" signal="$2" number pid status
    trap - EXIT
    TMUX_TEST_NAME="${TMUX_TEST_NAME}[$state $signal]"
    number="$(kill -l "$signal")"
    status=$((128 + number))
    tmux_start_session "$state-$signal" "$(keep_pane "$(report_after "$ACCESSGATE_RUN")")"
    drive_gate_to "$state"
    pid="$(program_pid "$(basename "$ACCESSGATE")")" || fail "no program process"
    kill "-$signal" "$pid"
    wait_for "status=$status tty=" 10
    wait_for "status=$status tty=same" 1
    wait_process_gone "$pid" 5
    [ "$(pane_var cursor_flag)" = 1 ] || fail "the cursor was left hidden"
    # The shell's line is in the terminal's own colours: the program reset its pen.
    local pen
    pen="$(pen_before "status=$status")"
    [ "$pen" = default ] || fail "the pen was left set: $pen"
    still_in "$state" || fail "the signal did not come in state $state"
    send_keys Enter
    wait_for "left="
    echo "ok: $state $signal -> $status"
}

READ="TERM HUP INT QUIT"
FATAL="SEGV BUS FPE ILL ABRT TRAP SYS USR1 USR2 PIPE ALRM STKFLT XCPU XFSZ VTALRM PROF IO PWR"
FATAL="$FATAL RTMIN RTMIN+1 RTMAX-1 RTMAX"
# Every signal in the quick screens; in the slow ones, each kind of ending once: read by
# the program, a crash, a plain ending, a limit, a real-time signal.
SLOW_SIGNALS="TERM HUP SEGV USR1 XCPU RTMIN"

cases=()
for state in flood countdown crash; do
    for signal in $SLOW_SIGNALS; do
        cases+=("$state $signal")
    done
done
for state in prompt notice granted; do
    for signal in $READ $FATAL; do
        cases+=("$state $signal")
    done
done

RUN_CASES_JOBS=32 run_cases "${cases[@]}"
