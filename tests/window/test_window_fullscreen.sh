#!/bin/bash
# Full screen on a 1920 x 1080 Xvfb: the window covers the screen, the picture is the
# VGA's at twice its size (the largest whole multiple), centred on black, dot for dot.
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_require
xvfb_start 1920x1080

reference login 'settings letmein q\nidle\n' 2

gate_start --fullscreen
wait_window
read -r x y w h <<<"$WINDOW_GEOMETRY"
[ "$x $y $w $h" = "0 0 1920 1080" ] || fail "the full-screen window is at $x $y, $w x $h"
wait_picture login 240 140
# The black around it, a band on each side.
for band in "0 0 1920 140" "0 940 1920 140" "0 140 240 800" "1680 140 240 800"; do
    read -r bx by bw bh <<<"$band"
    screenshot "$bx" "$by" "$bw" "$bh" "$XVFB_WORK/band.png"
    colours=$(convert "$XVFB_WORK/band.png" -unique-colors txt:- | grep -c '#000000')
    total=$(convert "$XVFB_WORK/band.png" -unique-colors txt:- | grep -vc '^#')
    [ "$colours" = 1 ] && [ "$total" = 1 ] || fail "the band $band is not all black"
done
xdotool type --delay 20 letmein
xdotool key Return
gate_status 20
[ "$GATE_STATUS" = 0 ] || fail "the right password gave status $GATE_STATUS"
echo "PASS: full screen at twice the size, centred on black"
