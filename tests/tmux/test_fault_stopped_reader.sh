#!/bin/bash
# A terminal that takes nothing: the terminal's reader (the tmux server) is stopped while
# the program draws, so that its output fills up and every write would wait. An ending
# signal still ends it at once, with the terminal's settings restored; its last bytes
# are dropped rather than waited for. Each case has a tmux server of its own.
source "$(dirname "$0")/lib.sh"
use_accessgate
require ps pgrep

# The voluntary context switches of process PID: they stop when it waits for good.
switches() { awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }

# wait_stuck PID: polls until PID has not woken for 0.3 s (its writes wait for the reader).
wait_stuck() {
    local pid="$1" before now tries=100 still=0
    before="$(switches "$pid")"
    while ((tries-- > 0)); do
        sleep 0.1
        now="$(switches "$pid")"
        if [ "$now" = "$before" ]; then
            ((++still >= 3)) && return 0
        else
            still=0
        fi
        before="$now"
    done
    fail "the program kept running with its terminal's reader stopped"
}

# one_case STATE SIGNAL
one_case() {
    local state="$1" signal="$2" server pid sent elapsed_ms result="$TMUX_WORK/result-$1-$2"
    TMUX_TEST_NAME="test_fault_stopped_reader[$state $signal]"
    # The status goes to a file: with the last bytes dropped, the shell's line lands
    # wherever the screen stood and can be drawn over by bytes still queued.
    tmux_restart "$(keep_pane "before=\$(stty -g); $ACCESSGATE_RUN; status=\$?
[ \"\$before\" = \"\$(stty -g)\" ] && tty=same || tty=changed
echo \"status=\$status tty=\$tty\" >$result")"
    drive_gate_to "$state"
    pid="$(program_pid "$(basename "$ACCESSGATE")")" || fail "no program process"
    server="$(tmux_cmd display -p '#{pid}')"
    kill -STOP "$server"
    wait_stuck "$pid"
    sent="$(date +%s%N)"
    kill "-$signal" "$pid"
    local tries=200
    while ! process_gone "$pid" && ((tries-- > 0)); do
        sleep 0.01
    done
    elapsed_ms=$((($(date +%s%N) - sent) / 1000000))
    process_gone "$pid" || { kill -CONT "$server"; fail "still running 2 s after SIG$signal"; }
    kill -CONT "$server"
    wait_until [ -s "$result" ]
    [ "$(cat "$result")" = "status=$((128 + $(kill -l "$signal"))) tty=same" ] ||
        fail "ended with $(cat "$result")"
    echo "ok: $state $signal: ended $elapsed_ms ms after the signal, the reader stopped"
}

for state in flood crash; do
    for signal in TERM HUP; do
        one_case "$state" "$signal"
    done
done
pass
