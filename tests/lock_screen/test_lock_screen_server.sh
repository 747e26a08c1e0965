#!/bin/bash
# accessgate --lock-screen against what the X server itself does past a lock, on Xvfb
# with openbox and an xterm running a shell with the focus: its keys that release every
# grab (Ctrl+Alt+KP_Divide) and kill the grab's client (Ctrl+Alt+KP_Multiply) under
# grab:break_actions, a grab broken all the same, a window mapped over the picture, the
# screen resized and a monitor added through RandR, the locker's connection killed.
source "$(dirname "$0")/lock_lib.sh"
xvfb_require openbox xterm xprop xrandr setxkbmap
lock_require_intruder

# The actions bound to SYMBOL's key in the keyboard map, as x11_intruder prints them.
action_of() {
    "$X11_INTRUDER" actions | awk -v s="$1" '$3 == s { print $4 }'
}

# Still locked: the locker runs, holds the keyboard, and covers the screen of SW x SH
# but for the picture at X Y W H.
still_locked() {
    kill -0 "$GATE_PID" 2>/dev/null || fail "$1 ended the locker: $(cat "$W/gate.err")"
    [ "$("$X11_INTRUDER" grab-keyboard)" = "refused 1" ] || fail "the keyboard was free after $1"
    wait_for 5 "the screen was uncovered after $1" black_around "${@:2}"
}

# A screen of 1024 x 768 that RandR can make as large as 1600 x 1200.
xvfb_start 1600x1200
xrandr --newmode 1024x768 0 1024 0 0 0 768 0 0 0
xrandr --addmode screen 1024x768
xrandr --output screen --mode 1024x768 --fb 1024x768
[ "$(xdotool getdisplaygeometry)" = "1024 768" ] || fail "RandR did not make the screen 1024 x 768"

desktop_start

setxkbmap -option grab:break_actions -option terminate:ctrl_alt_bksp
"$X11_INTRUDER" actions >"$W/actions.before"
for symbol in XF86Ungrab XF86ClearGrab Terminate_Server; do
    [ "$(action_of "$symbol")" != 0 ] || fail "no action bound to $symbol before the lock"
done

reference login 'settings letmein q\nidle\n'
reference login2 'settings letmein q\nidle\n' 2

gate_start --lock-screen
# The picture centred on 1024 x 768.
wait_picture login 152 184
black_around 152 184 720 400 1024 768 || fail "the screen shows more than the gate and black"
for symbol in XF86Ungrab XF86ClearGrab Terminate_Server; do
    [ "$(action_of "$symbol")" = 0 ] || fail "$symbol still has its action while locked"
done

# A full-screen window mapped over the lock: the cover comes back above it, and the
# picture is painted again.
"$X11_INTRUDER" map-above >"$W/above.out" &
ABOVE=$!
HELPERS+=($ABOVE)
wait_for 5 "the intruder did not map its window" grep -q mapped "$W/above.out"
wait_picture login 152 184
black_around 152 184 720 400 1024 768 || fail "the window mapped above shows"
kill "$ABOVE"

# The screen made 1600 x 1200: the cover grows with it, the picture is laid out afresh
# in the middle (twice its size). Then a second monitor, made primary, on the right
# half: the picture goes there. Then that monitor removed again.
xrandr --output screen --mode 1600x1200 --fb 1600x1200
wait_picture login2 80 200
black_around 80 200 1440 800 1600 1200 || fail "the grown screen is not covered"
xrandr --setmonitor '*right' 800/211x1200/317+800+0 none
wait_picture login 840 400
black_around 840 400 720 400 1600 1200 || fail "the screen is not covered beside the picture on the new primary monitor"
xrandr --delmonitor right
wait_picture login2 80 200

# The server's own keys, typed at the locked screen, then a command for the xterm.
xdotool key ctrl+alt+KP_Divide
typed_into_xterm divide
still_locked "Ctrl+Alt+KP_Divide" 80 200 1440 800 1600 1200
xdotool key ctrl+alt+KP_Multiply
typed_into_xterm multiply
still_locked "Ctrl+Alt+KP_Multiply" 80 200 1440 800 1600 1200

# A grab broken all the same, by a client that binds XF86Ungrab again and at once
# types, while the locker is held stopped: the keys typed before it takes its grabs
# back come to it, through the focus on the cover, and none reaches the xterm.
kill -STOP "$GATE_PID"
wait_for 5 "the locker did not stop" grep -q '^State:.*stopped' "/proc/$GATE_PID/status"
"$X11_INTRUDER" break-grabs "touch '$W/gap'" || fail "the intruder could not break the grabs"
kill -CONT "$GATE_PID"
wait_for 10 "the locker did not take back its broken grabs: $(cat "$W/gate.err")" \
    grep -q "the grabs are held again" "$W/gate.err"
grep -q "the grabs were broken" "$W/gate.err" || fail "the broken grabs were not logged"
still_locked "a broken grab" 80 200 1440 800 1600 1200
wait_for 5 "the locker did not take the action out again" test "$(action_of XF86Ungrab)" = 0

# The right password unlocks (a new gate, its attempts reset), the map is as it was
# before the lock, and the xterm takes keys again: none of the keys above had reached
# it.
child=$(gate_child)
kill -KILL "$child"
wait_for 10 "no new gate" sh -c "[ -n \"\$(pgrep -P $GATE_PID -f -- --lock-screen-window=)\" ] && [ \"\$(pgrep -P $GATE_PID -f -- --lock-screen-window=)\" != $child ]"
wait_picture login2 80 200
xdotool type --delay 20 letmein
xdotool key Return
gate_status 20
[ "$GATE_STATUS" = 0 ] || fail "the right password gave status $GATE_STATUS"
"$X11_INTRUDER" actions >"$W/actions.after"
diff "$W/actions.before" "$W/actions.after" >&2 || fail "the keyboard map differs after the unlock"
xdotool windowactivate --sync "$XTERM_ID"
typed_into_xterm unlocked
wait_for 10 "the xterm does not take keys after the unlock" test -e "$W/unlocked"
for file in divide multiply gap; do
    [ ! -e "$W/$file" ] || fail "keys typed while locked ran in the xterm ($file)"
done

# The locker's client killed by another client: the lock is gone with its connection,
# and the keys it took out are put back from a connection of its own.
gate_start --lock-screen
wait_picture login2 80 200
[ "$(action_of XF86Ungrab)" = 0 ] || fail "XF86Ungrab has its action in the second lock"
"$X11_INTRUDER" kill-client "$(xdotool search --name '^accessgate lock$' | head -1)"
gate_status 10
[ "$GATE_STATUS" = 1 ] || fail "the locker's killed connection gave status $GATE_STATUS, not 1"
"$X11_INTRUDER" actions >"$W/actions.killed"
diff "$W/actions.before" "$W/actions.killed" >&2 || fail "the keyboard map was not put back when the locker's connection was killed"
echo "lock screen: the X server's own ways past the lock held"
