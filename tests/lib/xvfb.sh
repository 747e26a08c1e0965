#!/bin/bash
# The one way the tests start an Xvfb server of their own, on a display number it picks.
#
#   source "$(dirname "$0")/../lib/xvfb.sh"
#   xvfb_launch 1280x1024x24 "$work/xvfb.log" -noreset || fail "..."
#
# Sets XVFB_PID and exports DISPLAY.

source "$(dirname "${BASH_SOURCE[0]}")/poll.sh"

# The server has picked its display and answers a client.
xvfb_answers() {
    [ -s "$XVFB_DISPLAY_FILE" ] || return 1
    DISPLAY=":$(cat "$XVFB_DISPLAY_FILE")" xdpyinfo >/dev/null 2>&1
}

# xvfb_launch WxHxD LOG [XVFB OPTION...]: the server in the background, up within 10 s;
# returns 1, with the reason in LOG, when it did not come up.
xvfb_launch() {
    local screen=$1 log=$2
    shift 2
    XVFB_DISPLAY_FILE="$log.display"
    : >"$XVFB_DISPLAY_FILE"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$XVFB_DISPLAY_FILE" >"$log" 2>&1 &
    XVFB_PID=$!
    if ! poll_until 10 xvfb_answers; then
        kill "$XVFB_PID" 2>/dev/null
        return 1
    fi
    export DISPLAY=":$(cat "$XVFB_DISPLAY_FILE")"
}
