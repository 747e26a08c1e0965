#!/bin/bash
# Floods of input, offered as fast as the terminal takes them. Of typed keys: 20 MB on
# the fake crash screen and 50 MB at the login prompt, for 10 s each. The gate holds a
# type-ahead of 15 keys and reads no more while it is full, so the terminal's own queue
# holds the rest and the sender waits: the gate's resident size stays where it was, and
# a thousand keys a second is all a flood can make it take, a few percent of one
# processor at most. Once the gate has read what the terminal took, the exit key still
# ends the fake crash screen.
#
# Then floods of bytes that make no key (0xFF, characters without a glyph, broken
# escape sequences) and of keys, at the prompt, in the lockout show and on the fake
# crash screen: the gate reads them no faster than keys, so they cost a few percent of
# a processor, the show goes on through its steps, the fake crash screen keeps writing,
# and an ending signal sent during the flood ends the gate at once with 128 + N.
source "$(dirname "$0")/lib.sh"
require python3
use_accessgate
GATE="$(dirname "$ACCESSGATE")/libexec/accessgate/accessgate"
[ -x "$GATE" ] || GATE="$ACCESSGATE"
DRIVER="$ACCESSGATE_SOURCE_DIR/tests/tools/input_flood.py"
# What the program controls is that it acts on the signal at its next wake, within a
# few milliseconds; the bound leaves a loaded machine's scheduling room.
END_BOUND_MS=1000
# The lockout show's steps reached during an 8 s flood from its first line.
LOCKOUT_STEPS="taunt,warning,countdown"
# The fake crash screen writes about 8 kB a second; a stalled one writes nothing.
CRASH_LEAST_BPS=1000

flood() {
    ACCESSGATE_CONFIG="$SETTINGS" SDL_AUDIODRIVER=dummy TERM=xterm-256color \
        python3 "$DRIVER" "$@" "$GATE"
}

# figure NAME RESULT: the number NAME= in RESULT, whole.
figure() { [[ "$2" =~ (^| )$1=([0-9]+) ]] && echo "${BASH_REMATCH[2]}"; }

# one_case STATE KIND MEGABYTES SECONDS ENDING
one_case() {
    local result cpu
    trap - EXIT
    TMUX_TEST_NAME="${TMUX_TEST_NAME}[$1-$2-$5]"
    result="$(flood "$@")" || fail "the driver failed: $result"
    echo "$1, $2, $3 MB offered, $5: $result"
    cpu="$(figure cpu_percent "$result")" || fail "no figures"
    ((cpu < 25)) || fail "the flood took $cpu % of a processor"
    if [ "$5" = drain ]; then
        local before peak
        before="$(figure peak_before_kb "$result")" peak="$(figure peak_kb "$result")"
        # A sanitized build keeps freed memory in quarantine, so its resident size says
        # nothing of the type-ahead's.
        [ -n "${ACCESSGATE_SANITIZED:-}" ] || ((peak <= before + 1024)) ||
            fail "the peak resident size grew from $before to $peak kB"
        [ "$1" != crash ] || [[ "$result" == *exit_key=ok* ]] || fail "the exit key was missed"
        return
    fi
    local end_ms status
    end_ms="$(figure end_ms "$result")" status="$(figure end_status "$result")"
    local want=$((128 + $(kill -l "$5")))
    [ "$status" = "$want" ] || fail "ended with status $status, not $want"
    ((end_ms < END_BOUND_MS)) || fail "ended $end_ms ms after $5"
    case "$1" in
        lockout)
            [[ "$result" == *"state_held=yes seen=$LOCKOUT_STEPS "* ]] ||
                fail "the lockout show did not go through $LOCKOUT_STEPS alone"
            ;;
        crash)
            (($(figure output_bps "$result") >= CRASH_LEAST_BPS)) ||
                fail "the fake crash screen stalled"
            ;;
    esac
}

cases=("crash keys 20 10 drain" "prompt keys 50 10 drain")
for kind in keys ff unmapped escapes; do
    cases+=("prompt $kind 20 3 SIGTERM" "lockout $kind 20 8 SIGTERM" "crash $kind 20 3 SIGTERM")
done
cases+=("prompt ff 20 3 SIGHUP" "lockout unmapped 20 8 SIGHUP" "crash escapes 20 3 SIGHUP")
run_cases "${cases[@]}"
