#!/bin/bash
# The one bounded wait of the shell tests: a command polled until it succeeds, never a
# fixed sleep that hopes the machine was fast enough.
#
#   source "$(dirname "$0")/../lib/poll.sh"
#   poll_until 10 test -s "$file" || fail "no file"

# poll_until SECONDS COMMAND...: runs COMMAND every 0.05 s until it succeeds (status 0),
# at most SECONDS * 20 times; then returns 1. A slow COMMAND (a screenshot on a loaded
# machine) stretches the bound rather than being cut short by it.
poll_until() {
    local tries=$(($1 * 20))
    shift
    while ((tries-- > 0)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
