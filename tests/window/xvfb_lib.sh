#!/bin/bash
# Helpers for tests and benchmarks that run the real executable in a window on an Xvfb
# server of their own. Waits are bounded polls, never fixed sleeps.
#
#   source "$(dirname "$0")/xvfb_lib.sh"
#   xvfb_start 1280x1024
#   gate_start --window; wait_window; ...
# xvfb_stop runs on exit.

set -u
source "$(dirname "${BASH_SOURCE[0]}")/../lib/xvfb.sh"

XVFB_WORK="$(mktemp -d "${TMPDIR:-/tmp}/accessgate-xvfb.XXXXXX")"
XVFB_PID=""
GATE_PID=""
FONT=/usr/share/consolefonts/default8x16.psf.gz

xvfb_stop() {
    [ -n "$GATE_PID" ] && kill -KILL "$GATE_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    rm -rf "$XVFB_WORK"
}
trap xvfb_stop EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Skips (exit code 77) when a tool or the console font is missing.
xvfb_require() {
    for tool in Xvfb xdpyinfo xdotool import convert compare "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool not found"; exit 77; }
    done
    [ -r "$FONT" ] || { echo "SKIP: the console font $FONT is missing (console-data)"; exit 77; }
}

# xvfb_start WxH: a server of its own on a free display number, DISPLAY exported.
# -noreset: the server stays as it is when its last client goes, so that a gate started
# right after another one ended does not meet it in the middle of a reset.
xvfb_start() {
    xvfb_launch "${1}x24" "$XVFB_WORK/xvfb.log" -noreset ||
        fail "Xvfb did not start: $(cat "$XVFB_WORK/xvfb.log")"
}

# The demo settings in a file the gate accepts.
settings_file() {
    local file="$XVFB_WORK/settings.toml"
    if [ ! -f "$file" ]; then
        cp "$ACCESSGATE_SOURCE_DIR/examples/demo-settings.toml" "$file"
        chmod 600 "$file"
    fi
    echo "$file"
}

# gate_start ARGS...: the gate in the background, no terminal, no sound device.
gate_start() {
    ACCESSGATE_CONFIG="$(settings_file)" SDL_AUDIODRIVER=dummy \
        "$ACCESSGATE_BIN" "$@" </dev/null >"$XVFB_WORK/gate.out" 2>"$XVFB_WORK/gate.err" &
    GATE_PID=$!
}

gate_ended() { ! kill -0 "$GATE_PID" 2>/dev/null; }

# gate_status [SECONDS]: waits for the gate to end; its exit status in GATE_STATUS.
gate_status() {
    poll_until "${1:-20}" gate_ended || { GATE_STATUS="none (still running)"; return; }
    wait "$GATE_PID"
    GATE_STATUS=$?
    GATE_PID=""
}

# Waits for the gate's window and sets WINDOW_ID and WINDOW_GEOMETRY ("X Y W H").
wait_window() {
    local deadline=$(( $(date +%s) + 20 ))
    WINDOW_ID=""
    WINDOW_GEOMETRY=""
    until [ -n "$WINDOW_GEOMETRY" ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "no window appeared; the gate said: $(cat "$XVFB_WORK/gate.err")"
        WINDOW_ID=$(xdotool search --onlyvisible --name '^accessgate$' 2>/dev/null | head -1)
        if [ -n "$WINDOW_ID" ]; then
            WINDOW_GEOMETRY=$(xdotool getwindowgeometry --shell "$WINDOW_ID" 2>/dev/null |
                awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2}
                         END{if (w) print x, y, w, h}')
        fi
        [ -n "$WINDOW_GEOMETRY" ] || sleep 0.05
    done
}

# reference NAME SCRIPT [SCALE | WxH]: the simulator's screen after SCRIPT drawn from the
# font, with the cursor on and off, scaled by SCALE or stretched to W x H (nearest
# neighbour): NAME-on.png, NAME-off.png.
reference() {
    local name=$1 script=$2 scale=${3:-1} state size=()
    case $scale in *x*) size=("$scale"); scale=1 ;; esac
    printf '%bscreen\nattrs\n' "$script" | "$ACCESSGATE_SIM" >"$XVFB_WORK/$name.sim" 2>&1
    for state in on off; do
        "$RENDER_REFERENCE" "$FONT" "$XVFB_WORK/$name-$state.ppm" "cursor-$state" "${size[@]}" \
            <"$XVFB_WORK/$name.sim" || fail "no reference picture for $name"
        convert "$XVFB_WORK/$name-$state.ppm" -sample "$(( scale * 100 ))%" "$XVFB_WORK/$name-$state.png"
    done
}

# The screen's rectangle X Y W H as a PNG file.
screenshot() {
    local x=$1 y=$2 w=$3 h=$4 out=$5
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out" 2>/dev/null
}

# Whether the screen's rectangle X Y W H is black and nothing else.
all_black() {
    screenshot "$@" "$XVFB_WORK/band.png"
    [ "$(convert "$XVFB_WORK/band.png" -unique-colors txt:- | grep -v '^#' | awk '{ print $3 }')" = "#000000" ]
}

# Number of pixels that differ between two pictures.
differing_pixels() {
    compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1
}

# wait_picture NAME X Y [SECONDS]: polls screenshots of the 720 x 400 (times the scale)
# picture at X Y until one is NAME's reference with the cursor on or off. Saves the last
# screenshot as NAME-shot.png.
wait_picture() {
    local name=$1 x=$2 y=$3 deadline=$(( $(date +%s) + ${4:-15} )) w h on off
    read -r w h < <(identify -format '%w %h' "$XVFB_WORK/$name-on.png")
    while :; do
        screenshot "$x" "$y" "$w" "$h" "$XVFB_WORK/$name-shot.png"
        on=$(differing_pixels "$XVFB_WORK/$name-shot.png" "$XVFB_WORK/$name-on.png")
        off=$(differing_pixels "$XVFB_WORK/$name-shot.png" "$XVFB_WORK/$name-off.png")
        [ "$on" = 0 ] || [ "$off" = 0 ] && return 0
        [ "$(date +%s)" -lt "$deadline" ] ||
            fail "$name: the window never showed the reference picture ($on pixels differ with the cursor on, $off off)"
        sleep 0.05
    done
}

# wait_blink NAME X Y [SECONDS]: polls screenshots until NAME's picture has been seen with
# the cursor on and with it off.
wait_blink() {
    local name=$1 x=$2 y=$3 deadline=$(( $(date +%s) + ${4:-10} )) w h on=no off=no
    read -r w h < <(identify -format '%w %h' "$XVFB_WORK/$name-on.png")
    until [ "$on $off" = "yes yes" ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "$name: the cursor did not blink (on seen: $on, off seen: $off)"
        screenshot "$x" "$y" "$w" "$h" "$XVFB_WORK/$name-shot.png"
        [ "$(differing_pixels "$XVFB_WORK/$name-shot.png" "$XVFB_WORK/$name-on.png")" = 0 ] && on=yes
        [ "$(differing_pixels "$XVFB_WORK/$name-shot.png" "$XVFB_WORK/$name-off.png")" = 0 ] && off=yes
    done
}
