#!/bin/bash
# Finds the processes that a test run left running. Every test of the run carries
# ACCESSGATE_TEST_RUN=MARK in its environment, and so does whatever it starts (a
# daemon that detaches keeps its environment). The first step records when the run
# began; the last one lists the processes that carry the mark and began after that,
# waits a bounded time for them to end, then reports the rest, ends them and fails.
# Other runs on the same machine carry other marks, or began before this one, and
# are never touched.
#
#   leftover_processes.sh start STAMP_FILE
#   leftover_processes.sh check STAMP_FILE MARK
set -u

GRACE_SECONDS=10
POLL_SECONDS=0.2

# The start time of process PID, in clock ticks since boot (field 22 of its stat,
# counted after the command name, which may hold blanks and parentheses).
start_ticks() {
    local stat
    stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
    stat="${stat##*) }"
    set -- $stat
    echo "${20}"
}

# The processes carrying the mark that began at or after tick FROM, one PID a line.
marked_since() {
    local from=$1 mark=$2 file pid ticks
    # -z reads each environment as NUL-ended entries; a process gone meanwhile is no match.
    for file in $(grep -lzFx "ACCESSGATE_TEST_RUN=$mark" /proc/[0-9]*/environ 2>/dev/null); do
        pid="${file#/proc/}"
        pid="${pid%/environ}"
        [ "$pid" = "$$" ] && continue
        ticks="$(start_ticks "$pid")" || continue
        [ "$ticks" -ge "$from" ] && echo "$pid"
    done
    unreadable_since "$from" "$mark"
}

# The processes of this user begun at or after tick FROM that run one of the project's
# programs and whose environment cannot be read, under a process that carries the mark
# MARK: a program that made itself non-dumpable (the gate does) hides its environment
# from its own user, and a refusal to read is no sign that it is not this run's.
unreadable_since() {
    local from=$1 mark=$2 dir pid ticks uid comm me parent
    me="$(id -u)"
    for dir in /proc/[0-9]*; do
        read -r comm 2>/dev/null <"$dir/comm" || continue
        case "$comm" in accessgate*) ;; *) continue ;; esac
        [ -r "$dir/environ" ] && continue
        pid="${dir#/proc/}"
        uid="$(awk '/^Uid:/ { print $2 }' "$dir/status" 2>/dev/null)"
        [ "$uid" = "$me" ] || continue
        ticks="$(start_ticks "$pid")" || continue
        [ "$ticks" -ge "$from" ] || continue
        parent="$pid"
        while parent="$(awk '/^PPid:/ { print $2 }' "/proc/$parent/status" 2>/dev/null)" &&
            [ "${parent:-0}" -gt 1 ]; do
            if grep -qzFx "ACCESSGATE_TEST_RUN=$mark" "/proc/$parent/environ" 2>/dev/null; then
                echo "$pid"
                break
            fi
        done
    done
}

describe() {
    local pid
    for pid in "$@"; do
        printf '  %s\n' "$(ps -o pid=,etimes=,args= -p "$pid" 2>/dev/null || echo "$pid (gone)")"
    done
}

case "${1:-}" in
    start)
        stamp="${2:?usage: leftover_processes.sh start STAMP_FILE}"
        start_ticks "$$" >"$stamp"
        echo "test run began at tick $(cat "$stamp")"
        ;;
    check)
        stamp="${2:?usage: leftover_processes.sh check STAMP_FILE MARK}"
        mark="${3:?usage: leftover_processes.sh check STAMP_FILE MARK}"
        from="$(cat "$stamp" 2>/dev/null)" || {
            echo "no start stamp $stamp: the run's first step did not run"
            exit 1
        }
        tries=$(awk "BEGIN { print int($GRACE_SECONDS / $POLL_SECONDS) }")
        while left="$(marked_since "$from" "$mark")" && [ -n "$left" ] && ((tries-- > 0)); do
            sleep "$POLL_SECONDS"
        done
        if [ -z "$left" ]; then
            echo "PASS: no process of this test run is left"
            exit 0
        fi
        # shellcheck disable=SC2086
        {
            echo "FAIL: the test run left these processes running (now ended):"
            describe $left
            kill -TERM $left 2>/dev/null
            tries=$(awk "BEGIN { print int(2 / $POLL_SECONDS) }")
            while [ -n "$(marked_since "$from" "$mark")" ] && ((tries-- > 0)); do
                sleep "$POLL_SECONDS"
            done
            left="$(marked_since "$from" "$mark")"
            [ -z "$left" ] || kill -KILL $left 2>/dev/null
        }
        exit 1
        ;;
    *)
        echo "usage: leftover_processes.sh start STAMP_FILE | check STAMP_FILE MARK" >&2
        exit 2
        ;;
esac
