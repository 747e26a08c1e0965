#!/bin/bash
# Ctrl-C, Ctrl-\ and Ctrl-Z held down while the gate starts, from 2, 5 and 10 ms after
# the Enter that starts it from an interactive bash with job control, and after
# `tmux lock-client` with the gate as tmux's lock-command: a key every millisecond for
# 150 ms. The gate loads some fifty libraries, 10 to 30 ms before its own code runs; the
# accessgate command ignores the keyboard's signals and takes the terminal a fraction
# of a millisecond after its exec. No start may end or stop the gate, and no core file
# may appear (the limit is unlimited). A key that comes before the shell has run the
# command, or while the kernel still loads it (before its first instruction), falls in
# the shell's own moment, which no program can close: such starts are counted apart,
# and most starts of the table must come after it.
source "$(dirname "$0")/lib.sh"
require python3 bash tmux
use_accessgate
DRIVER="$ACCESSGATE_SOURCE_DIR/tests/tools/startup_flood.py"
STARTS="${STARTUP_FLOOD_STARTS:-4}"
COMMAND="$ACCESSGATE_RUN"

# one_case MODE KEY DELAY_MS: its counts in RESULTS/MODE-KEY-DELAY_MS.
RESULTS="$TMUX_WORK/results"
mkdir -p "$RESULTS"
one_case() {
    python3 "$DRIVER" "$1" "$2" "$3" "$STARTS" "$COMMAND" >"$RESULTS/$1-$2-$3" ||
        echo "driver failed" >"$RESULTS/$1-$2-$3"
}

for mode in shell lock; do
    for key in intr quit susp; do
        for delay in 2 5 10; do
            while (($(jobs -pr | wc -l) >= 6)); do wait -n || true; done
            one_case "$mode" "$key" "$delay" &
        done
    done
done
wait

failed=0 survived=0 early=0
for result in "$RESULTS"/*; do
    line="$(cat "$result")"
    echo "$(basename "$result"): $line"
    if [[ "$line" != *" ended=0 "* || "$line" != *" cores=0 "* ]]; then
        failed=$((failed + 1))
    fi
    [[ "$line" =~ survived=([0-9]+).*in-shell=([0-9]+)\ in-exec=([0-9]+) ]] || continue
    survived=$((survived + BASH_REMATCH[1]))
    early=$((early + BASH_REMATCH[2] + BASH_REMATCH[3]))
done
((failed == 0)) || fail "$failed cases ended the gate, stopped it or left a core file"
((survived > early)) || fail "too few starts after the shell's moment: $survived, $early before it"
pass "$survived starts survived, $early came in the shell's moment"
