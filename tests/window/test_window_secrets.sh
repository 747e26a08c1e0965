#!/bin/bash
# No typed entry left in the window host's memory: after a wrong entry's notice and on
# the access-granted screen, the memory of the stopped gate (read as root through
# /proc/PID/mem) holds the entry neither as a string nor as records that each hold one
# of its characters some bytes apart (any stride), in the window host's key queue or in
# what SDL handed it.
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_require python3
[ "$(id -u)" = 0 ] || { echo "SKIP: reading another process's memory needs root"; exit 77; }
[ -z "${ACCESSGATE_SANITIZED:-}" ] || { echo "SKIP: a sanitized build's memory"; exit 77; }
SCAN="$ACCESSGATE_SOURCE_DIR/tests/tools/memory_scan.py"
xvfb_start 1280x1024
# The demo settings without their comments, which name the demo password.
grep -v '^#' "$ACCESSGATE_SOURCE_DIR/examples/demo-settings.toml" >"$XVFB_WORK/settings.toml"
chmod 600 "$XVFB_WORK/settings.toml"
reference notice 'settings letmein q\nidle\ntype wrong12\\r\nidle\n'
reference granted 'settings letmein q\nidle\ntype letmein\\r\nrun 0.5\n'

# shows_rows NAME X Y: whether the window's rows 3 and 4 (the access-granted screen's
# two lines of text, not its date and time) are NAME's.
shows_rows() {
    convert "$XVFB_WORK/$1-off.png" -crop 720x32+0+32 +repage "$XVFB_WORK/$1-rows.png"
    screenshot "$2" "$(($3 + 32))" 720 32 "$XVFB_WORK/$1-rows-shot.png"
    [ "$(differing_pixels "$XVFB_WORK/$1-rows-shot.png" "$XVFB_WORK/$1-rows.png")" = 0 ]
}

# entry_gone ENTRY: the stopped gate's memory does not hold ENTRY.
entry_gone() {
    local found
    kill -STOP "$GATE_PID"
    found="$(python3 "$SCAN" "$GATE_PID" "$1" 2>&1)"
    case $? in
        0) fail "a part of the entry '$1' is still in memory: $found" ;;
        1) ;;
        *) fail "the memory scan failed: $found" ;;
    esac
    kill -CONT "$GATE_PID"
}

gate_start --window
wait_window
read -r x y _ <<<"$WINDOW_GEOMETRY"
xdotool type --delay 20 wrong12
xdotool key Return
wait_picture notice "$x" "$y"
entry_gone wrong12

xdotool type --delay 20 letmein
xdotool key Return
deadline=$(($(date +%s) + 10))
until shows_rows granted "$x" "$y"; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "the access-granted screen never showed"
    sleep 0.05
done
entry_gone letmein
gate_status 20
[ "$GATE_STATUS" = 0 ] || fail "the right password gave status $GATE_STATUS"
echo "PASS: no entry left in the window host's memory"
