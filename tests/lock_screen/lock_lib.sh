#!/bin/bash
# What the screen lock's tests share: the window tests' Xvfb helpers, the desktop the
# lock is tried on (openbox and an xterm running a shell, with the focus), the locker
# ended at the end, and the checks of the cover.
#
#   source "$(dirname "$0")/lock_lib.sh"
#   xvfb_require openbox xterm xprop; lock_require_intruder
#   xvfb_start 1280x1024; desktop_start; gate_start --lock-screen ...
source "$(dirname "${BASH_SOURCE[0]}")/../window/xvfb_lib.sh"
W="$XVFB_WORK"
HELPERS=()

# Skips when the tests' own X client (another client's grabs, keys, the keyboard map) is
# not built.
lock_require_intruder() {
    [ -x "${X11_INTRUDER:-}" ] ||
        { echo "SKIP: no x11_intruder (libx11-dev, libxfixes-dev, libxtst-dev)"; exit 77; }
}

stop_helpers() {
    local pid
    for pid in "${HELPERS[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    HELPERS=()
}

# A locker still running at the end (stopped, maybe) is asked to end, which ends its gate
# first.
stop_locker() {
    [ -n "$GATE_PID" ] || return 0
    kill -CONT "$GATE_PID" 2>/dev/null
    kill -TERM "$GATE_PID" 2>/dev/null
    gate_status 10
}
trap 'stop_locker; stop_helpers; xvfb_stop' EXIT

# wait_for SECONDS WHAT COMMAND...: polls COMMAND until it succeeds; fails with WHAT.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    poll_until "$seconds" "$@" || fail "$what"
}

# The desktop: openbox, then an xterm running a shell, with the focus.
desktop_start() {
    openbox --sm-disable >"$W/openbox.log" 2>&1 &
    HELPERS+=($!)
    wait_for 20 "openbox did not start" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
    xterm -fa "DejaVu Sans Mono" -fs 12 -title victim -e sh >"$W/xterm.log" 2>&1 &
    HELPERS+=($!)
    wait_for 20 "no xterm appeared" xdotool search --onlyvisible --name '^victim$'
    XTERM_ID=$(xdotool search --onlyvisible --name '^victim$' | head -1)
    xdotool windowactivate --sync "$XTERM_ID"
}

# typed_into_xterm NAME: types a command that would make the file NAME in the xterm.
typed_into_xterm() {
    rm -f "$W/$1"
    xdotool type --delay 10 "touch '$W/$1'"
    xdotool key Return
}

# The gate's child of the locker, when one runs.
gate_child() {
    pgrep -P "$GATE_PID" -f -- '--lock-screen-window=' | head -1
}

# The cover holds: nothing but black outside the gate's picture at X Y W H of a screen
# of SW x SH.
black_around() {
    local x=$1 y=$2 w=$3 h=$4 sw=$5 sh=$6
    all_black 0 0 "$sw" "$y" &&
        all_black 0 $(( y + h )) "$sw" $(( sh - y - h )) &&
        all_black 0 "$y" "$x" "$h" &&
        all_black $(( x + w )) "$y" $(( sw - x - w )) "$h"
}
