#!/bin/bash
# The real executable in a window on Xvfb: the login screen and the wrong-entry notice
# dot for dot against the tests' own drawing of the simulator's screens, keys typed
# through the X server, a window manager's close request refused, the right password's
# status 0, "auto" without a terminal, the signals' statuses, the display lost (xkill),
# and one clear line when there is no display.
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_require xkill
[ -x "${X11_CLOSE_REQUEST:-}" ] || { echo "SKIP: no x11_close_request (libx11-dev)"; exit 77; }
xvfb_start 1280x1024

reference login 'settings letmein q\nidle\n'
reference notice 'settings letmein q\nidle\ntype wrong12\\r\nidle\n'
reference one_key 'settings letmein q\nidle\ntype x\nidle\n'

gate_start --window
wait_window
read -r x y w h <<<"$WINDOW_GEOMETRY"
[ "$w $h" = "720 400" ] || fail "the window is $w x $h, not 720 x 400"
wait_picture login "$x" "$y"
xdotool type --delay 20 wrong12
xdotool key Return
wait_picture notice "$x" "$y"

# The close button's request, twice, and Alt+F4: the window stays and the gate goes on.
"$X11_CLOSE_REQUEST" "$WINDOW_ID"
"$X11_CLOSE_REQUEST" "$WINDOW_ID"
xdotool key alt+F4
xdotool key Escape
wait_picture notice "$x" "$y"
kill -0 "$GATE_PID" 2>/dev/null || fail "a close request ended the gate"
xdotool search --name '^accessgate$' >/dev/null || fail "a close request closed the window"

xdotool type --delay 20 letmein
xdotool key Return
gate_status 20
[ "$GATE_STATUS" = 0 ] || fail "the right password gave status $GATE_STATUS"

# Signals end the gate with the terminal host's statuses; a stop request is ignored.
for case in TERM:143 HUP:129 INT:130 QUIT:131 TSTP,TERM:143; do
    signals=${case%%:*}
    expected=${case##*:}
    gate_start --window
    wait_window
    wait_picture login "$x" "$y"
    for signal in ${signals//,/ }; do
        kill -"$signal" "$GATE_PID"
        if [ "$signal" = TSTP ]; then
            # Neither stopped nor ended by it: the gate takes the next key.
            xdotool type --delay 20 x
            wait_picture one_key "$x" "$y"
        fi
    done
    gate_status 10
    [ "$GATE_STATUS" = "$expected" ] || fail "SIG$signals gave status $GATE_STATUS, not $expected"
done

# The display lost under the window (its client killed by the server, as xkill does):
# the status of a terminal that goes away, and one line that says so.
gate_start --window
wait_window
wait_picture login "$x" "$y"
xkill -id "$WINDOW_ID" >/dev/null
gate_status 10
[ "$GATE_STATUS" = 129 ] || fail "the display lost gave status $GATE_STATUS, not 129"
[ "$(cat "$XVFB_WORK/gate.err")" = "accessgate: the display went away" ] ||
    fail "the display lost, it said: $(cat "$XVFB_WORK/gate.err")"

# Without a terminal the settings' "auto" takes the window.
gate_start
wait_window
wait_picture login "$x" "$y"
kill -TERM "$GATE_PID"
gate_status 10
[ "$GATE_STATUS" = 143 ] || fail "the window of \"auto\" ended with status $GATE_STATUS"

# No display: one line and status 2.
(unset DISPLAY; gate_start --window; gate_status 10
 [ "$GATE_STATUS" = 2 ] || fail "without a display the status is $GATE_STATUS"
 [ "$(wc -l <"$XVFB_WORK/gate.err")" = 1 ] || fail "without a display it said: $(cat "$XVFB_WORK/gate.err")"
 grep -q '^accessgate: cannot open a window: ' "$XVFB_WORK/gate.err" || fail "it said: $(cat "$XVFB_WORK/gate.err")")

echo "PASS: window under Xvfb: pictures, keys, close request, statuses"
