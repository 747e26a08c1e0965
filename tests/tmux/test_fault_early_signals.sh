#!/bin/bash
# Ending signals in the gate's first milliseconds: SIGTERM, SIGHUP, SIGUSR1 and SIGALRM,
# each at 20 moments from 0.2 to 15 ms after the exec of the accessgate command, which
# makes the terminal raw a fraction of a millisecond in, while the gate's libraries
# load for 10 to 30 ms more. The command blocks every signal that would end the process
# before it touches the terminal, and the gate unblocks them once it can restore it: a
# signal sent meanwhile waits, then ends the gate with the terminal given back. Every
# start must end by its signal (status 128 + N, or the signal itself when it came before
# the command's first instruction) and leave `stty -a` as it was.
source "$(dirname "$0")/lib.sh"
require python3 stty
use_accessgate
DRIVER="$ACCESSGATE_SOURCE_DIR/tests/tools/early_signal.py"
STARTS=20

# one_case SIGNAL
one_case() {
    local result n
    trap - EXIT
    TMUX_TEST_NAME="${TMUX_TEST_NAME}[$1]"
    result="$(ACCESSGATE_CONFIG="$SETTINGS" SDL_AUDIODRIVER=dummy TERM=xterm-256color \
        python3 "$DRIVER" "$1" 0.2 15 "$STARTS" "$ACCESSGATE")" || fail "the driver failed: $result"
    echo "$1: $result"
    [[ "$result" == "starts=$STARTS same=$STARTS changed=0 hung=0 "* ]] ||
        fail "a start left the terminal changed or did not end"
    # Each status is -N (ended by the signal) or 128 + N (the gate's own end).
    n="$(kill -l "$1")"
    [[ "$(head -n 1 <<<"$result")" =~ statuses=((-$n|$((128 + n))):[0-9]+,?)+$ ]] ||
        fail "a start did not end by $1"
}

run_cases SIGTERM SIGHUP SIGUSR1 SIGALRM
