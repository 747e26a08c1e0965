#!/bin/bash
# The speaker through a real sound server (test_tones.sh SERVER BACKEND: pulseaudio or
# pipewire, and SDL's pulseaudio or pipewire backend, or the program's own choice):
# three wrong entries, the lockout and the fake crash screen's exit key; then the
# recording of the null sink must hold each tone whole (pitch, length, a clean square
# wave), the lockout's tones must come through one stream, and the program must not
# wake while it waits at the prompt with the audio on.
source "$(dirname "$0")/lib.sh"
sound_server_setup "${1:?server}" "${2:?backend}"
start_sound_server
start_recording

tmux_start "$(keep_pane "$(gate_command)")"
wait_for "ENTER PASSWORD?"
PID="$(program_pid "$(basename "$ACCESSGATE")")" || fail "no program in the pane"
# Left to choose, the program takes SDL's native backend where a PipeWire server has an
# output device, and SDL's pulseaudio backend beside a PipeWire that has none.
case "$SERVER-$BACKEND" in
    pipewire-default) pipewire_backend || fail "the program did not choose SDL's pipewire backend" ;;
    pulseaudio-default) pulse_backend || fail "the program did not choose SDL's pulseaudio backend" ;;
esac

# idle_wakeups LABEL: the program's wake-ups in 2 s at the prompt, at most 10, once the
# audio device has closed in the silence.
IDLE_REPORT=""
idle_wakeups() {
    wait_until audio_closed
    local before after
    before="$(wakeups)"
    sleep 2  # the measuring window itself
    after="$(wakeups)"
    IDLE_REPORT="$IDLE_REPORT $1: $((after - before))"
    ((after - before <= 10)) || fail "$1: $((after - before)) wake-ups in 2 s at the prompt"
}
idle_wakeups "at start"

for n in 1 2 3; do
    send_text "wrong0$n"
    send_keys Enter
    [ "$n" = 1 ] && wait_until audio_open
    wait_for "INCORRECT TRY AGAIN"
    wait_gone "INCORRECT TRY AGAIN"
    [ "$n" = 1 ] && idle_wakeups "after a beep"
done
# The server's playback streams, every 20 ms, from the fourth Enter to the fake crash
# screen: the device stays open from the lockout's first tone to its last.
watch_streams() {
    while :; do
        pactl list short sink-inputs 2>/dev/null | cut -f1
        sleep 0.02
    done >"$TMUX_WORK/streams.txt"
}
wait_until audio_closed
watch_streams &
WATCH_PID=$!
send_text "wrong04"
send_keys Enter
wait_for 'BU&>' 40
kill "$WATCH_PID"
wait "$WATCH_PID" 2>/dev/null
LOCKOUT_STREAMS=$(sort -u "$TMUX_WORK/streams.txt" | grep -c .)
((LOCKOUT_STREAMS == 1)) || fail "the lockout's tones came through $LOCKOUT_STREAMS streams"
# The fake crash screen redraws at most about 60 times a second and wakes once a frame:
# at most 130 wake-ups in 2 s, with the audio device closed in its silence.
wait_until audio_closed
CRASH_BEFORE="$(wakeups)"
sleep 2  # the measuring window itself
CRASH_WAKEUPS=$(($(wakeups) - CRASH_BEFORE))
((CRASH_WAKEUPS <= 130)) || fail "the fake crash screen woke $CRASH_WAKEUPS times in 2 s"
send_text q
wait_for "ENTER PASSWORD?" 20
wait_until audio_closed
send_text letmein
send_keys Enter
wait_for "status=0" 20

stop_recording
# Three beeps, the lockout's A and four f, the exit key's beep.
check_tones "beep beep beep A f f f f beep"
pass "$SERVER through SDL's $BACKEND backend; one stream for the lockout; idle wake-ups in 2 s:$IDLE_REPORT; on the fake crash screen: $CRASH_WAKEUPS"
