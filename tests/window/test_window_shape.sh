#!/bin/bash
# The real window's picture in other sizes: it opens at twice the size where the screen
# has room, the cursor blinks (both phases seen), a resized window shows the largest
# whole multiple centred on black, and the 4:3 option stretches the 400 lines to 540
# (1080 at twice the size), dot for dot against the tests' own drawing.
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_require
xvfb_start 1920x1080

reference login 'settings letmein q\nidle\n'
reference login2 'settings letmein q\nidle\n' 2
reference login43 'settings letmein q\nidle\n' 720x540
reference login43x2 'settings letmein q\nidle\n' 1440x1080

# resize W H: the gate's window moved to the top left corner and made W x H, its new
# geometry in WINDOW_GEOMETRY.
resize() {
    local deadline=$(( $(date +%s) + 10 ))
    xdotool windowmove "$WINDOW_ID" 0 0 windowsize "$WINDOW_ID" "$1" "$2"
    until read -r x y w h <<<"$WINDOW_GEOMETRY" && [ "$x $y $w $h" = "0 0 $1 $2" ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the window did not become $1 x $2"
        sleep 0.05
        wait_window
    done
}

# On 1920 x 1080 the window opens at twice the size.
gate_start --window
wait_window
read -r x y w h <<<"$WINDOW_GEOMETRY"
[ "$w $h" = "1440 800" ] || fail "the window is $w x $h, not 1440 x 800"
wait_blink login2 "$x" "$y"

# 1000 x 700: still 1 x, centred; 1600 x 900: 2 x, centred; black around it.
resize 1000 700
read -r x y w h <<<"$WINDOW_GEOMETRY"
wait_picture login $(( x + 140 )) $(( y + 150 ))
for band in "0 0 1000 150" "0 550 1000 150" "0 150 140 400" "860 150 140 400"; do
    read -r bx by bw bh <<<"$band"
    all_black $(( x + bx )) $(( y + by )) "$bw" "$bh" || fail "1000 x 700: the band $band is not all black"
done
resize 1600 900
read -r x y w h <<<"$WINDOW_GEOMETRY"
wait_picture login2 $(( x + 80 )) $(( y + 50 ))
for band in "0 0 1600 50" "0 850 1600 50" "0 50 80 800" "1520 50 80 800"; do
    read -r bx by bw bh <<<"$band"
    all_black $(( x + bx )) $(( y + by )) "$bw" "$bh" || fail "1600 x 900: the band $band is not all black"
done
kill -TERM "$GATE_PID"
gate_status 10
[ "$GATE_STATUS" = 143 ] || fail "SIGTERM gave status $GATE_STATUS"

# The 4:3 option: the window opens 1440 x 1080; at 720 x 540 it is the picture at its
# size; at 1920 x 1080 it is 1440 x 1080 in the middle.
settings="$(settings_file)"
printf '\n[display]\naspect = "4:3"\n' >>"$settings"
gate_start --window
wait_window
read -r x y w h <<<"$WINDOW_GEOMETRY"
[ "$w $h" = "1440 1080" ] || fail "the 4:3 window is $w x $h, not 1440 x 1080"
wait_picture login43x2 "$x" "$y"
resize 720 540
wait_picture login43 0 0
resize 1920 1080
read -r x y w h <<<"$WINDOW_GEOMETRY"
wait_picture login43x2 $(( x + 240 )) "$y"
all_black "$x" "$y" 240 1080 || fail "4:3 at 1920 x 1080: the left band is not all black"
all_black $(( x + 1680 )) "$y" 240 1080 || fail "4:3 at 1920 x 1080: the right band is not all black"
xdotool type --delay 20 letmein
xdotool key Return
gate_status 20
[ "$GATE_STATUS" = 0 ] || fail "the right password gave status $GATE_STATUS"
echo "PASS: cursor blink, whole multiples centred on black, the 4:3 option"
