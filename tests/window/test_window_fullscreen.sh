#!/bin/bash
# Full screen on a 1280 x 1024 Xvfb: the window covers the screen and the picture fills
# it as a monitor filled its tube: the largest size of the VGA's shape, 1280 x 711,
# each window pixel from its nearest dot, centred on black. With [display] scale =
# "whole" it keeps the largest whole multiple instead: 720 x 400 in the middle.
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_require
xvfb_start 1280x1024

# full_screen_shows NAME X Y W H: the gate on the whole screen shows NAME's reference
# at X Y (W x H), black all around it, and ends with the right password.
full_screen_shows() {
    local name=$1 x=$2 y=$3 w=$4 h=$5 band bx by bw bh
    gate_start --fullscreen
    wait_window
    read -r bx by bw bh <<<"$WINDOW_GEOMETRY"
    [ "$bx $by $bw $bh" = "0 0 1280 1024" ] || fail "the full-screen window is at $bx $by, $bw x $bh"
    wait_picture "$name" "$x" "$y"
    for band in "0 0 1280 $y" "0 $((y + h)) 1280 $((1024 - y - h))" "0 $y $x $h" \
        "$((x + w)) $y $((1280 - x - w)) $h"; do
        read -r bx by bw bh <<<"$band"
        [ "$bw" -gt 0 ] && [ "$bh" -gt 0 ] || continue
        all_black "$bx" "$by" "$bw" "$bh" || fail "$name: the band $band is not all black"
    done
    xdotool type --delay 20 letmein
    xdotool key Return
    gate_status 20
    [ "$GATE_STATUS" = 0 ] || fail "$name: the right password gave status $GATE_STATUS"
}

reference fit 'settings letmein q\nidle\n' 1280x711
full_screen_shows fit 0 156 1280 711
echo "ok: the picture fills the screen's width, 1280 x 711, centred on black"

printf '\n[display]\nscale = "whole"\n' >>"$(settings_file)"
reference whole 'settings letmein q\nidle\n'
full_screen_shows whole 280 312 720 400
echo "ok: scale = \"whole\" keeps 720 x 400, centred on black"
echo "PASS: full screen fills the display, or keeps whole multiples when asked"
