#!/bin/bash
# A flood of typed keys, offered as fast as the terminal takes them: 20 MB on the fake
# crash screen and 50 MB at the login prompt, for 10 s each. The gate holds a type-ahead
# of 15 keys and reads no more while it is full, so the terminal's own queue holds the
# rest and the sender waits: the gate's resident size stays where it was, and a
# thousand keys a second is all a flood can make it take, a few percent of one
# processor at most. Once the gate has read what the terminal took, the exit key still
# ends the fake crash screen.
source "$(dirname "$0")/lib.sh"
require python3
use_accessgate
GATE="$(dirname "$ACCESSGATE")/libexec/accessgate/accessgate"
[ -x "$GATE" ] || GATE="$ACCESSGATE"
DRIVER="$ACCESSGATE_SOURCE_DIR/tests/tools/input_flood.py"

# one_case STATE MEGABYTES
one_case() {
    local result before peak cpu
    trap - EXIT
    result="$(ACCESSGATE_CONFIG="$SETTINGS" SDL_AUDIODRIVER=dummy TERM=xterm-256color \
        python3 "$DRIVER" "$1" "$2" 10 "$GATE")" || fail "the driver failed: $result"
    echo "$1, $2 MB offered: $result"
    [[ "$result" =~ peak_before_kb=([0-9]+)\ peak_kb=([0-9]+)\ cpu_percent=([0-9]+) ]] ||
        fail "no figures"
    before="${BASH_REMATCH[1]}" peak="${BASH_REMATCH[2]}" cpu="${BASH_REMATCH[3]}"
    # A sanitized build keeps freed memory in quarantine, so its resident size says
    # nothing of the type-ahead's.
    [ -n "${ACCESSGATE_SANITIZED:-}" ] || ((peak <= before + 1024)) ||
        fail "the peak resident size grew from $before to $peak kB"
    ((cpu < 25)) || fail "the flood took $cpu % of a processor"
    [ "$1" != crash ] || [[ "$result" == *exit_key=ok* ]] || fail "the exit key was missed"
}

run_cases "crash 20" "prompt 50"
