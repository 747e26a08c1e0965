#!/bin/bash
# The whole show on the locked screen: four wrong entries, the lockout with its
# countdown and tones, the fake crash screen scattering its white garbage on black, and
# the exit key that brings the login prompt back while the screen stays locked. The
# gate waits there for its tones' end and for its keys with no deadline of its own, so
# the window it draws into (the locker's) must still wake it when they come.
source "$(dirname "$0")/lock_lib.sh"
xvfb_require
lock_require_intruder

# The picture, 720 x 400, centred on the 1280 x 1024 screen.
PX=280 PY=312
picture_shot() {
    screenshot "$PX" "$PY" 720 400 "$W/$1.png"
}

# The fake crash screen: the picture holds white and black and no other colour (the
# login's blue frame, the lockout's grey text), and some white.
crash_shown() {
    picture_shot crash-shot
    [ "$(convert "$W/crash-shot.png" -unique-colors txt:- | grep -v '^#' | awk '{ print $3 }' | sort | tr '\n' ' ')" = "#000000 #FFFFFF " ]
}

# The crash screen goes on scattering: the picture now is not the one first seen.
crash_scattering() {
    picture_shot crash-later
    [ "$(differing_pixels "$W/crash-later.png" "$W/crash-first.png")" != 0 ]
}

still_locked() {
    kill -0 "$GATE_PID" 2>/dev/null || fail "the locker ended: $(cat "$W/gate.err")"
    [ "$("$X11_INTRUDER" grab-keyboard)" = "refused 1" ] || fail "the keyboard was free $1"
}

xvfb_start 1280x1024
reference login 'settings letmein q\nidle\n'
gate_start --lock-screen
wait_picture login "$PX" "$PY" 30
gate=$(gate_child)

for n in 1 2 3 4; do
    xdotool type --delay 20 "wrong0$n"
    xdotool key Return
done
# Some 20 s of lockout and countdown on an idle machine; a loaded one may take longer.
wait_for 120 "the locked gate never reached the fake crash screen" crash_shown
cp "$W/crash-shot.png" "$W/crash-first.png"
wait_for 20 "the fake crash screen stopped scattering" crash_scattering
still_locked "on the fake crash screen"

xdotool key q
wait_picture login "$PX" "$PY" 30
still_locked "after the exit key"
[ "$(pgrep -P "$GATE_PID" -f -- '--lock-screen-window=' | head -1)" = "$gate" ] ||
    fail "the gate was started again rather than going back to its login prompt"
echo "lock screen: the lockout and the fake crash screen ran to the login prompt"
