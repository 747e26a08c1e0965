#!/bin/bash
# No audio device to be had: the gate runs the same. A wrong entry's beep goes to the
# terminal's bell ("auto") or nowhere ("audio"), the notice keeps its length, the
# login ends with status 0, and no message of the sound libraries lands on the screen,
# neither while the gate runs nor after it. The cases run side by side.
source "$(dirname "$0")/lib.sh"
use_accessgate
require ps date

NOISE='alsa|sdl|pulse|pipewire|jack|audio|sound|snd_|error|cannot|failed|warning'

no_noise() {
    local found
    found="$(capture | grep -ioE "$NOISE" | head -n 1)"
    [ -z "$found" ] || fail "sound library output on the screen ($found)"
}

# one_case OUTPUT DRIVER BELL: settings with [sound] output = OUTPUT, SDL_AUDIODRIVER
# set to DRIVER (unset when "-"); BELL is "yes", "no" or "any" for the wrong entry.
one_case() {
    local output="$1" driver="$2" bell="$3" settings environment start shown_ms
    trap - EXIT
    TMUX_TEST_NAME="${TMUX_TEST_NAME}[$output $driver]"
    settings="$TMUX_WORK/settings-$output-$driver.toml"
    write_settings "$settings" letmein q "$output"
    if [ "$driver" = - ]; then
        environment="env -u SDL_AUDIODRIVER ACCESSGATE_CONFIG=$(shell_quote "$settings")"
    else
        environment="env ACCESSGATE_CONFIG=$(shell_quote "$settings") SDL_AUDIODRIVER=$driver"
    fi
    tmux_start_session "$output-$driver" \
        "$(keep_pane "$(report_after "$environment $(shell_quote "$ACCESSGATE")")")"

    wait_for "ENTER PASSWORD?"
    wait_until frame_row 25
    no_noise
    [ "$(pane_var window_bell_flag)" = 0 ] || fail "a bell before any beep"
    send_text $'letmeon\r'
    wait_for "INCORRECT TRY AGAIN"
    start="$(date +%s%N)"
    wait_gone "INCORRECT TRY AGAIN" 5
    shown_ms=$((($(date +%s%N) - start) / 1000000))
    # The beep (about 0.44 s) and the pause (0.65 s), give or take the polling.
    ((shown_ms >= 850 && shown_ms <= 2500)) || fail "the notice showed for $shown_ms ms"
    wait_for "ENTER PASSWORD?"
    no_noise
    local rang
    rang="$(pane_var window_bell_flag)"
    case "$bell" in
        yes) [ "$rang" = 1 ] || fail "the beep did not ring the terminal's bell" ;;
        no) [ "$rang" = 0 ] || fail "the terminal's bell rang with output \"$output\"" ;;
    esac

    send_text $'letmein\r'
    wait_for "PASSWORD CORRECT"
    no_noise
    wait_for "status=0 tty=same" 20
    # The access-granted screen ends black and blank: the shell's line is all there is.
    [ "$(pane_lines)" = "status=0 tty=same" ] || fail "more than the status on the screen"
    [ "$(pane_var cursor_flag)" = 1 ] || fail "the cursor was left hidden"
    send_keys Enter
    wait_for "left="
    echo "ok: $output $driver: notice $shown_ms ms, bell $rang"
}

cases=("auto nonexistent yes" "auto alsa any" "auto pulseaudio any" "auto - any"
    "audio nonexistent no")
run_cases "${cases[@]}"
