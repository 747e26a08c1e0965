#!/bin/bash
# The terminal goes away under the running program. Its own pane killed: the hang-up
# ends it at once. A terminal that is not its controlling one (standard input, or
# input and output, on another pane) hung up: no signal comes, the program finds the
# hang-up in whatever state it is, keys read or not, and ends with 129 at once, without
# spinning, and a terminal it still has for output is left sane. Each case runs in sessions of its own, all at once.
source "$(dirname "$0")/lib.sh"
use_accessgate
require ps pgrep awk

PROGRAM="$(basename "$ACCESSGATE")"

# in_pane SESSION COMMAND...: runs a helper on SESSION's pane.
in_pane() {
    local TMUX_PANE_TARGET="$1:0.0"
    shift
    "$@"
}

# to_state STATE: typed on the current pane, waiting on the pane given as SCREEN.
to_state() {
    case "$1" in
        prompt)
            in_pane "$SCREEN" wait_for "ENTER PASSWORD?"
            send_text "ab"
            in_pane "$SCREEN" wait_for "ENTER PASSWORD? **"
            ;;
        flood | crash)
            in_pane "$SCREEN" wait_for "ENTER PASSWORD?"
            send_text $'wrong1\rwrong2\rwrong3\rwrong4\r'
            in_pane "$SCREEN" wait_for "ACCESS DENIED!!!" 20
            [ "$1" = flood ] || in_pane "$SCREEN" wait_for "$CRASH_GARBAGE" 30
            ;;
    esac
}

# own_pane STATE: the program's own pane killed in STATE.
own_pane() {
    local pid
    tmux_start_session "own-$1" "$ACCESSGATE_RUN"
    SCREEN="own-$1" to_state "$1"
    pid="$(program_pid "$PROGRAM")" || fail "no program process"
    tmux_cmd kill-pane -t "$TMUX_PANE_TARGET"
    wait_process_gone "$pid" 5
}

# wait_exit_calmly PID HUNG_UP_AT_NS TIMEOUT: waits until PID ends, and fails when it
# used more than a quarter of one processor meanwhile (a loop on the dead terminal).
wait_exit_calmly() {
    local pid="$1" start="$2" timeout="$3" first last now elapsed_ms used
    first="$(cpu_ticks "$pid")"
    first="${first:-0}"
    last="$first"
    local tries=$((timeout * 20))
    while ((tries-- > 0)) && ! process_gone "$pid"; do
        now="$(cpu_ticks "$pid")"
        [ -n "$now" ] && last="$now"
        sleep 0.05
    done
    process_gone "$pid" || fail "the program did not end within $timeout s of the hang-up"
    elapsed_ms=$((($(date +%s%N) - start) / 1000000))
    used=$(((last - first) * 1000 / $(getconf CLK_TCK)))
    echo "ended $elapsed_ms ms after the hang-up, $used ms of processor time"
    ((used * 4 <= elapsed_ms + 100)) || fail "spun: $used ms of processor in $elapsed_ms ms"
}

# other_pane STATE WHAT: the program reads (WHAT=input) or reads and draws (WHAT=both)
# on the terminal of another pane, which is killed in STATE.
other_pane() {
    local state="$1" what="$2" tty redirect pid hung_up
    local far="far-$state-$what" near="near-$state-$what"
    tmux_start_session "$far" "exec sleep 1000"
    tty="$(pane_var pane_tty)"
    [ -c "$tty" ] || fail "no terminal for pane $far"
    redirect="<$tty"
    [ "$what" = both ] && redirect="<$tty >$tty"
    tmux_start_session "$near" "$(keep_pane "$(report_after "$ACCESSGATE_RUN $redirect")")"
    local SCREEN="$near"
    [ "$what" = both ] && SCREEN="$far"
    in_pane "$far" to_state "$state"
    pid="$(program_pid "$PROGRAM")" || fail "no program process"
    hung_up="$(date +%s%N)"
    tmux_cmd kill-pane -t "$far:0.0"
    # In every state, not only where keys are read: the lockout used to notice at its end.
    wait_exit_calmly "$pid" "$hung_up" 2
    wait_for "status=129 tty=same" 5
    [ "$(pane_var cursor_flag)" = 1 ] || fail "the cursor was left hidden"
    [ "$(pen_before "status=129")" = default ] || fail "the pen was left set"
    if [ "$what" = input ]; then
        # The screen it drew on stays, with the shell's line below the prompt's row.
        local last="ENTER PASSWORD? **"
        [ "$state" = prompt ] || last="ACCESS DENIED!!!"
        capture | grep -qF "$last" || fail "the last screen did not stay"
    fi
}

# stopped_hang_up: the program reads and draws on another pane's terminal, is stopped,
# that terminal goes away meanwhile (no SIGHUP reaches it) and a SIGCONT follows: it
# can't take the terminal again, and ends through its frame with 129 and the reason.
stopped_hang_up() {
    local far=far-stopped near=near-stopped tty pid err="$TMUX_WORK/stopped.err"
    tmux_start_session "$far" "exec sleep 1000"
    tty="$(pane_var pane_tty)"
    tmux_start_session "$near" \
        "$(keep_pane "$(report_after_stderr "$ACCESSGATE_RUN <$tty >$tty" "$err")")"
    in_pane "$far" wait_for "ENTER PASSWORD?"
    pid="$(program_pid "$PROGRAM")" || fail "no program process"
    kill -STOP "$pid"
    wait_until [ "$(process_state "$pid")" = T ]
    tmux_cmd kill-pane -t "$far:0.0"
    kill -CONT "$pid"
    wait_for "status=129 tty=same" 5
    wait_for "accessgate: cannot set the terminal's mode" 2
    capture | grep -qF "Aborted" && fail "the program aborted"
    return 0
}

one_case() {
    trap - EXIT
    TMUX_TEST_NAME="${TMUX_TEST_NAME}[$*]"
    "$@"
    echo "ok: $*"
}

cases=("own_pane prompt" "own_pane flood" "other_pane prompt both" "other_pane prompt input"
    "other_pane flood both" "other_pane flood input" "other_pane crash both" stopped_hang_up)
run_cases "${cases[@]}"
