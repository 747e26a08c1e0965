#!/bin/bash
# accessgate --lock-screen on Xvfb with a real window manager (openbox) and a real
# client (an xterm with a shell, holding the focus), tried as someone at the keyboard
# would: keys typed through XTEST, the focus moved to the xterm, another client's
# grabs and a window mapped above the cover, the gate killed and crashed; the right
# password gives the desktop back. Then the signals to the locker, the refusals (a
# grab already held, a Wayland session, bad settings) and two monitors (Xinerama).
source "$(dirname "$0")/lock_lib.sh"
xvfb_require openbox xterm xprop Xephyr
lock_require_intruder

xvfb_start 1280x1024
desktop_start
typed_into_xterm before
wait_for 10 "the xterm does not take keys before the lock" test -e "$W/before"

reference login 'settings letmein q\nidle\n'
reference typed "settings letmein q\nidle\ntype touch '$W/pwned'\\\\r\nidle\n"
# Then Ctrl+Alt+Right and Alt+Tab, two extended keys that the entry takes as two
# characters (shown as two asterisks, as two Right arrows would be), and another command.
reference typed2 "settings letmein q\nidle\ntype touch '$W/pwned'\\\\r\nidle\nkey Right\nkey Right\ntype touch '$W/focused'\\\\r\nidle\n"
# The picture, 720 x 400, centred on the 1280 x 1024 screen.
PX=280 PY=312

# A client that holds the keyboard makes the locker refuse, having locked nothing.
"$X11_INTRUDER" hold-keyboard >"$W/holder.out" &
HOLDER=$!
HELPERS+=($HOLDER)
wait_for 5 "the intruder could not grab the keyboard" grep -q holding "$W/holder.out"
gate_start --lock-screen
gate_status 10
[ "$GATE_STATUS" = 2 ] || fail "a grab held elsewhere gave status $GATE_STATUS, not 2"
[ "$(wc -l <"$W/gate.err")" = 1 ] && grep -q "cannot lock the screen: cannot grab the keyboard" "$W/gate.err" ||
    fail "a grab held elsewhere was not refused in one clear line: $(cat "$W/gate.err")"
kill "$HOLDER"
wait "$HOLDER" 2>/dev/null

# Locked: the gate on the primary monitor, black around it. xss-lock's sleep lock is
# let go once the screen is covered, and no descriptor of the caller's reaches the gate.
: >"$W/sleep.lock"
: >"$W/other.fd"
XSS_SLEEP_LOCK_FD=7 gate_start --lock-screen 7<"$W/sleep.lock" 8<"$W/other.fd"
wait_picture login "$PX" "$PY"
black_around "$PX" "$PY" 720 400 1280 1024 || fail "the screen shows more than the gate and black"
xdotool mousemove 5 5
[ "$("$X11_INTRUDER" pointer)" = hidden ] || fail "the pointer shows on the locked screen: $("$X11_INTRUDER" pointer)"
! ls -l "/proc/$GATE_PID/fd/" | grep -q "$W/sleep.lock" || fail "the locker kept xss-lock's sleep lock"
! ls -l "/proc/$(gate_child)/fd/" | grep -qE "sleep.lock|other.fd" || fail "the gate holds the caller's descriptors"

# Keys typed go to the gate (its picture shows them), not to the xterm that had the
# focus.
typed_into_xterm pwned
wait_picture typed "$PX" "$PY"
[ ! -e "$W/pwned" ] || fail "a command typed while locked ran in the xterm"

# The window manager's own keys (the next desktop, the next window) and the focus moved
# to the xterm, by the window manager and directly: the keys still go to the gate,
# openbox acts on none of them, and the xterm, raised, is covered again.
desktop=$(xprop -root _NET_CURRENT_DESKTOP)
xdotool key ctrl+alt+Right alt+Tab
xdotool windowactivate "$XTERM_ID" 2>/dev/null
xdotool windowfocus "$XTERM_ID" 2>/dev/null
xdotool windowraise "$XTERM_ID" 2>/dev/null
typed_into_xterm focused
wait_picture typed2 "$PX" "$PY"
[ ! -e "$W/focused" ] || fail "keys reached the xterm after it was given the focus"
[ "$(xprop -root _NET_CURRENT_DESKTOP)" = "$desktop" ] || fail "openbox took a key while locked"
wait_for 5 "the xterm came above the cover" black_around "$PX" "$PY" 720 400 1280 1024

# Another client's grabs fail while locked.
[ "$("$X11_INTRUDER" grab-keyboard)" = "refused 1" ] || fail "another client grabbed the keyboard"
[ "$("$X11_INTRUDER" grab-pointer)" = "refused 1" ] || fail "another client grabbed the pointer"

# A window mapped over everything is covered again.
"$X11_INTRUDER" map-above >"$W/above.out" &
HELPERS+=($!)
wait_for 5 "the intruder did not map its window" grep -q mapped "$W/above.out"
wait_for 5 "a window mapped above stayed above the cover" black_around "$PX" "$PY" 720 400 1280 1024

# The gate killed, then crashed: the cover and the grabs stay, keys still do not reach
# the xterm, and the login screen comes back with the attempts reset. The gate is
# stopped first, so that the keys typed before it ends are its own and go with it.
for signal in KILL SEGV; do
    child=$(gate_child)
    [ -n "$child" ] || fail "no gate runs under the locker"
    kill -STOP "$child"
    typed_into_xterm "after-$signal"
    kill -"$signal" "$child"
    kill -CONT "$child"
    wait_for 10 "no new gate after SIG$signal" sh -c "[ -n \"\$(pgrep -P $GATE_PID -f -- --lock-screen-window=)\" ] && [ \"\$(pgrep -P $GATE_PID -f -- --lock-screen-window=)\" != $child ]"
    kill -0 "$GATE_PID" 2>/dev/null || fail "SIG$signal to the gate ended the locker"
    [ "$("$X11_INTRUDER" grab-keyboard)" = "refused 1" ] || fail "the keyboard was free after SIG$signal to the gate"
    black_around "$PX" "$PY" 720 400 1280 1024 || fail "the screen was uncovered after SIG$signal to the gate"
    [ ! -e "$W/after-$signal" ] || fail "keys reached the xterm after SIG$signal to the gate"
    wait_picture login "$PX" "$PY"
done

# A gate that cannot start (its settings broken while locked) keeps the screen locked
# and is tried again until it starts.
cp "$W/settings.toml" "$W/settings.good"
sed -i 's/^exit_key = .*/exit_key = "qq"/' "$W/settings.toml"
kill -TERM "$(gate_child)"
wait_for 10 "the locker did not report the gate that could not start" \
    grep -q "the gate ended with status 2" "$W/gate.err"
[ "$("$X11_INTRUDER" grab-keyboard)" = "refused 1" ] || fail "the keyboard was free while no gate could start"
black_around "$PX" "$PY" 720 400 1280 1024 || fail "the screen was uncovered while no gate could start"
xdotool mousemove 5 5
[ "$("$X11_INTRUDER" pointer)" = hidden ] || fail "the pointer shows while no gate could start"
cp "$W/settings.good" "$W/settings.toml"
wait_picture login "$PX" "$PY"

# A hang-up is no request to unlock (the status 0 below is the locker's own), and the
# right password gives the desktop back, and the xterm its keys.
kill -HUP "$GATE_PID"
xdotool type --delay 20 letmein
xdotool key Return
gate_status 20
[ "$GATE_STATUS" = 0 ] || fail "the right password gave status $GATE_STATUS"
[ "$("$X11_INTRUDER" grab-keyboard)" = grabbed ] || fail "the keyboard is still grabbed after the unlock"
[ "$("$X11_INTRUDER" pointer)" != hidden ] || fail "the pointer is still hidden after the unlock"
xdotool windowactivate --sync "$XTERM_ID"
typed_into_xterm unlocked
wait_for 10 "the xterm does not take keys after the unlock" test -e "$W/unlocked"

# SIGTERM ends the lock, as its user asked: 143, the desktop back.
gate_start --lock-screen
wait_picture login "$PX" "$PY"
kill -TERM "$GATE_PID"
gate_status 10
[ "$GATE_STATUS" = 143 ] || fail "SIGTERM to the locker gave status $GATE_STATUS, not 143"
[ "$("$X11_INTRUDER" grab-keyboard)" = grabbed ] || fail "the keyboard is still grabbed after SIGTERM"

# Refused before anything is locked: a Wayland session, settings the gate refuses.
for env in WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland; do
    env "$env" "$ACCESSGATE_BIN" --lock-screen >/dev/null 2>"$W/wayland.err" </dev/null
    status=$?
    [ "$status" = 2 ] || fail "$env gave status $status, not 2"
    [ "$(wc -l <"$W/wayland.err")" = 1 ] && grep -q "cannot lock the screen: this is a Wayland session" "$W/wayland.err" ||
        fail "$env was not refused in one clear line: $(cat "$W/wayland.err")"
done
env -u DISPLAY ACCESSGATE_CONFIG="$(settings_file)" "$ACCESSGATE_BIN" --lock-screen >/dev/null 2>"$W/display.err" </dev/null
status=$?
[ "$status" = 2 ] && [ "$(wc -l <"$W/display.err")" = 1 ] &&
    grep -q "cannot lock the screen: there is no X display" "$W/display.err" ||
    fail "no DISPLAY gave status $status: $(cat "$W/display.err")"
sed 's/^exit_key = .*/exit_key = "qq"/' "$(settings_file)" >"$W/bad.toml"
chmod 600 "$W/bad.toml"
ACCESSGATE_CONFIG="$W/bad.toml" timeout 10 "$ACCESSGATE_BIN" --lock-screen >/dev/null 2>"$W/settings.err" </dev/null
status=$?
[ "$status" = 2 ] || fail "settings the gate refuses gave status $status, not 2"
[ "$("$X11_INTRUDER" grab-keyboard)" = grabbed ] || fail "the screen was locked with settings the gate refuses"

# Two monitors side by side: an Xephyr of two screens joined by Xinerama (Xvfb lays
# its screens over each other), shown on the Xvfb. Both covered, the gate on the first.
stop_helpers
xephyr_start() {
    local fifo="$W/xephyr-displayfd" number=""
    mkfifo "$fifo"
    Xephyr -displayfd 3 -screen 1024x768 -screen 800x600 +xinerama -nolisten tcp \
        3>"$fifo" >"$W/xephyr.log" 2>&1 &
    HELPERS+=($!)
    read -r -t 10 number <"$fifo" || fail "Xephyr did not start: $(cat "$W/xephyr.log")"
    export DISPLAY=":$number"
    wait_for 10 "Xephyr on $DISPLAY does not answer" xdotool getdisplaygeometry
}
xephyr_start
desktop_start
gate_start --lock-screen
# The first monitor's picture: (1024 - 720) / 2, (768 - 400) / 2.
wait_picture login 152 184
black_around 152 184 720 400 1024 768 || fail "the first monitor shows more than the gate and black"
all_black 1024 0 800 600 || fail "the second monitor is not covered"
typed_into_xterm pwned
wait_picture typed 152 184
[ ! -e "$W/pwned" ] || fail "a command typed while two monitors were locked ran in the xterm"
kill -TERM "$GATE_PID"
gate_status 10
[ "$GATE_STATUS" = 143 ] || fail "SIGTERM to the locker of two monitors gave status $GATE_STATUS"
echo "lock screen: all attacks held"
