#!/bin/bash
# The login screen in a real terminal emulator: the emulator runs under its own Xvfb
# at 80 x 25 cells, with DejaVu Sans Mono at 12 pt (whose block glyph leaves seams
# between rows), and the gate with the demo settings. Screenshots are polled (bounded)
# until emulator_screen_check finds the screen right, else the test fails with its
# last measurements. The cases named ...-end then type the password and look at the
# terminal the gate hands back: blank in the terminal's own background colour (not
# black), the cursor at the top left. The last screenshot stays in
# $EMULATOR_SHOTS/CASE.png.
#
#   emulator_test.sh CASE
#
# Cases: xterm, xterm-256color, xterm-8bit, xterm-direct-setting, urxvt, st, mlterm, xfce4-terminal,
# kitty, tmux-tmux-256color, tmux-xterm-256color, screen; xterm-end (xterm's white),
# urxvt-end (a dark grey), tmux-end (tmux inside xterm). A case whose tools are missing
# is skipped (exit 77) with a message.
set -u
source "$(dirname "$0")/../lib/xvfb.sh"

CASE="${1:?usage: emulator_test.sh CASE}"
: "${ACCESSGATE_BIN:?}" "${ACCESSGATE_SOURCE_DIR:?}" "${SCREEN_CHECK:?}"
SHOTS="${EMULATOR_SHOTS:-$PWD/emulator-shots}"
FONT="DejaVu Sans Mono"
# VGA blue, the frame's colour; with 256 colours the nearest entry (#0000AF) is within
# the tolerance too. Empty: the terminal's own palette decides (8 colours).
VGA_BLUE=0000AA
TIMEOUT_SECONDS="${EMULATOR_TIMEOUT:-20}"
POLL_SECONDS=0.2

skip() {
    echo "SKIP: $CASE: $*"
    exit 77
}
fail_case() {
    echo "FAIL: $CASE: $*"
    exit 1
}
require() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || skip "$tool not found"
    done
}
require Xvfb xdpyinfo import fc-match
fc-match "$FONT" | grep -q DejaVuSansMono || skip "the font $FONT is not installed"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/accessgate-emulator.XXXXXX")"
XVFB_PID=""
EMULATOR_PID=""
TMUX_SOCKET="accessgate-emulator-$$"
SCREEN_SESSION="accessgate-emulator-$$"
# Ends the emulator. Under dbus-run-session the emulator is its child: ending the child
# lets dbus-run-session end its bus, which it does not do when it is ended itself.
end_emulator() {
    local child
    if [ "$CASE" = xfce4-terminal ]; then
        for child in $(pgrep -P "$EMULATOR_PID"); do
            kill "$child" 2>/dev/null
        done
    else
        kill "$EMULATOR_PID" 2>/dev/null
    fi
}
cleanup() {
    [ -n "$EMULATOR_PID" ] && end_emulator
    command -v tmux >/dev/null && tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null
    # A screen whose terminal went away detaches and lives on; it is told to quit.
    [ "$CASE" = screen ] && screen -S "$SCREEN_SESSION" -X quit >/dev/null 2>&1
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    [ -n "$EMULATOR_PID" ] && wait "$EMULATOR_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && wait "$XVFB_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

# A home of its own: no user's settings of the emulators come in.
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/run"
export SCREENDIR="$WORK/screens"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$HOME/.mlterm" "$SCREENDIR"
chmod 700 "$XDG_RUNTIME_DIR" "$SCREENDIR"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset COLORTERM TERM_PROGRAM TMUX STY

SETTINGS="$WORK/settings.toml"
install -m 600 "$ACCESSGATE_SOURCE_DIR/examples/demo-settings.toml" "$SETTINGS"
# shell_quote WORD: WORD as one word of a command line for sh, whatever it holds.
shell_quote() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
# The marker tells an emulator that could not start from a gate that ended.
GATE="touch $(shell_quote "$WORK/gate.started"); ACCESSGATE_CONFIG=$(shell_quote "$SETTINGS") \
exec $(shell_quote "$ACCESSGATE_BIN") 2>$(shell_quote "$WORK/gate.err")"
# For the end: the gate's status is kept, and the terminal stays open without output.
GATE_THEN_WAIT="touch $(shell_quote "$WORK/gate.started"); ACCESSGATE_CONFIG=$(shell_quote "$SETTINGS") \
$(shell_quote "$ACCESSGATE_BIN") 2>$(shell_quote "$WORK/gate.err"); echo \$? >$(shell_quote "$WORK/gate.status"); exec cat"
# The terminal's own background, for the cases that look at the end.
END_BACKGROUND=""

# A black root window (-br), told apart from a terminal's own background. An Xvfb that
# is there but does not start is a fault of the machine, as for the window tests.
start_xvfb() {
    xvfb_launch 1280x800x24 "$WORK/xvfb.log" -br ||
        fail_case "Xvfb did not start: $(tail -n 1 "$WORK/xvfb.log")"
}

# xterm COMMAND TERM [LOCALE]: xterm with the font and size of every case, in UTF-8
# or in LOCALE.
xterm_running() {
    require xterm
    LC_ALL="${3:-$LC_ALL}" xterm -fa "$FONT" -fs 12 -geometry 80x25 -tn "$2" -e sh -c "$1" &
    EMULATOR_PID=$!
}

# inner_tmux DEFAULT_TERMINAL [COMMAND]: a tmux inside xterm, as a user's tmux.conf sets
# it up, running COMMAND (the gate).
inner_tmux() {
    require tmux
    printf '%s\n' 'set -g status off' "set -g default-terminal $1" >"$WORK/tmux.conf"
    printf '%s\n' "${2:-$GATE}" >"$WORK/gate.sh"
    xterm_running "exec tmux -u -L $TMUX_SOCKET -f $(shell_quote "$WORK/tmux.conf") new-session sh $(shell_quote "$WORK/gate.sh")" \
        xterm-256color
}

start_xvfb
COLOUR="$VGA_BLUE"
case "$CASE" in
    xterm)
        # Eight colours: xterm's own palette shows blue as it likes.
        COLOUR=""
        xterm_running "$GATE" xterm
        ;;
    xterm-256color)
        xterm_running "$GATE" xterm-256color
        ;;
    xterm-8bit)
        # Not UTF-8: xterm in the C locale shows single bytes.
        xterm_running "$GATE" xterm-256color C
        ;;
    xterm-direct-setting)
        # The setting forces direct colour where the terminal type says eight.
        printf '\n[display]\ncolours = "direct"\n' >>"$SETTINGS"
        xterm_running "$GATE" xterm
        ;;
    urxvt)
        require urxvt
        urxvt -fn "xft:$FONT:size=12" -geometry 80x25 -tn rxvt-unicode-256color \
            -e sh -c "$GATE" &
        EMULATOR_PID=$!
        ;;
    st)
        require stterm
        stterm -f "$FONT:size=12" -g 80x25 -e sh -c "$GATE" &
        EMULATOR_PID=$!
        ;;
    mlterm)
        require mlterm
        # Its own TERM, xterm, has eight colours. The font at 12 pixels leaves gaps
        # around each block glyph.
        COLOUR=""
        printf 'DEFAULT = %s\n' "$FONT" >"$HOME/.mlterm/aafont"
        mlterm --type=xft -w 12 -g 80x25 --logmsg=false --restart=false -e sh -c "$GATE" &
        EMULATOR_PID=$!
        ;;
    xfce4-terminal)
        require xfce4-terminal dbus-run-session
        # VTE says COLORTERM=truecolor itself. No accessibility bus: GTK would start
        # one (at-spi-bus-launcher and a bus of its own) that outlives the session bus.
        NO_AT_BRIDGE=1 dbus-run-session -- xfce4-terminal --disable-server --geometry 80x25 \
            --font "$FONT 12" --hide-menubar --hide-scrollbar --hide-toolbar \
            -x sh -c "$GATE" >"$WORK/emulator.log" 2>&1 &
        EMULATOR_PID=$!
        ;;
    kitty)
        require kitty
        LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o font_family="$FONT" -o font_size=12 \
            -o remember_window_size=no -o initial_window_width=80c \
            -o initial_window_height=25c -o window_padding_width=0 \
            sh -c "$GATE" >"$WORK/emulator.log" 2>&1 &
        EMULATOR_PID=$!
        ;;
    tmux-tmux-256color)
        inner_tmux tmux-256color
        ;;
    tmux-xterm-256color)
        inner_tmux xterm-256color
        ;;
    xterm-end)
        # xterm's own colours: black on white.
        END_BACKGROUND=FFFFFF
        xterm_running "$GATE_THEN_WAIT" xterm-256color
        ;;
    urxvt-end)
        require urxvt
        END_BACKGROUND=1D1F21
        urxvt -fn "xft:$FONT:size=12" -geometry 80x25 -tn rxvt-unicode-256color \
            -bg '#1D1F21' -fg '#C5C8C6' -e sh -c "$GATE_THEN_WAIT" &
        EMULATOR_PID=$!
        ;;
    tmux-end)
        END_BACKGROUND=FFFFFF
        inner_tmux tmux-256color "$GATE_THEN_WAIT"
        ;;
    screen)
        require screen
        printf '%s\n' 'startup_message off' 'term screen-256color' >"$WORK/screenrc"
        xterm_running "exec screen -U -S $SCREEN_SESSION -c $(shell_quote "$WORK/screenrc") sh -c $(shell_quote "$GATE")" \
            xterm-256color
        ;;
    *)
        echo "emulator_test.sh: unknown case $CASE" >&2
        exit 2
        ;;
esac

mkdir -p "$SHOTS"
SHOT="$WORK/shot.ppm"

# check_end LOGIN_REPORT: types the password and waits (bounded) for the gate's end,
# then polls screenshots until the terminal is blank in END_BACKGROUND; passes or fails.
check_end() {
    require xdotool
    # No window manager: the keys go to the window under the pointer.
    xdotool mousemove 200 200
    xdotool type --delay 20 letmein
    xdotool key Return
    local tries=$(awk "BEGIN { print int($TIMEOUT_SECONDS / $POLL_SECONDS) }") report=""
    while [ ! -s "$WORK/gate.status" ] && ((tries-- > 0)); do
        sleep "$POLL_SECONDS"
    done
    [ -s "$WORK/gate.status" ] || fail_case "the gate did not end after the password"
    [ "$(cat "$WORK/gate.status")" = 0 ] ||
        fail_case "the gate ended with status $(cat "$WORK/gate.status"): $(cat "$WORK/gate.err")"
    tries=$(awk "BEGIN { print int($TIMEOUT_SECONDS / $POLL_SECONDS) }")
    while ((tries-- > 0)); do
        if import -window root -depth 8 "ppm:$SHOT" 2>/dev/null &&
            report="$("$SCREEN_CHECK" "$SHOT" --blank "$END_BACKGROUND")"; then
            import -window root "$SHOTS/$CASE.png" 2>/dev/null
            echo "PASS: $CASE: login: $1; end: $report"
            exit 0
        fi
        sleep "$POLL_SECONDS"
    done
    import -window root "$SHOTS/$CASE.png" 2>/dev/null
    fail_case "after the end: $report (screenshot $SHOTS/$CASE.png)"
}
report="no screenshot taken"
tries=$(awk "BEGIN { print int($TIMEOUT_SECONDS / $POLL_SECONDS) }")
while ((tries-- > 0)); do
    if ! kill -0 "$EMULATOR_PID" 2>/dev/null; then
        wait "$EMULATOR_PID"
        status=$?
        if [ -e "$WORK/gate.started" ]; then
            fail_case "the gate ended (the emulator's status $status): $(cat "$WORK/gate.err")"
        fi
        # An emulator that cannot run here (kitty without OpenGL, say) is skipped.
        skip "the emulator ended before it ran the gate (status $status): $(tail -n 2 \
            "$WORK/emulator.log" 2>/dev/null | tr '\n' ' ')"
    fi
    if import -window root -depth 8 "ppm:$SHOT" 2>/dev/null; then
        if report="$("$SCREEN_CHECK" "$SHOT" ${COLOUR:+--colour "$COLOUR"})"; then
            [ -n "$END_BACKGROUND" ] && check_end "$report"
            import -window root "$SHOTS/$CASE.png" 2>/dev/null
            echo "PASS: $CASE: $report"
            exit 0
        fi
    fi
    sleep "$POLL_SECONDS"
done
import -window root "$SHOTS/$CASE.png" 2>/dev/null
fail_case "$report (screenshot $SHOTS/$CASE.png)"
