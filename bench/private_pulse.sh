#!/bin/bash
# A private PulseAudio server with a 48 kHz mono null sink, for the start-up benchmarks:
#   source bench/private_pulse.sh
#   pulse_start FOLDER   # its runtime folder (made here); false when it cannot start
#   ... XDG_RUNTIME_DIR=FOLDER HOME=FOLDER PULSE_SERVER=unix:FOLDER/pulse/native ...
#   pulse_stop
PULSE_PID=""

pulse_up() { PULSE_SERVER="unix:$1/pulse/native" pactl info >/dev/null 2>&1; }

pulse_start() {
    command -v pulseaudio >/dev/null 2>&1 && command -v pactl >/dev/null 2>&1 || return 1
    mkdir -p -m 700 "$1"
    XDG_RUNTIME_DIR="$1" HOME="$1" pulseaudio --daemonize=no --exit-idle-time=-1 -n \
        --log-target=stderr --enable-memfd=no --load=module-native-protocol-unix \
        --load="module-null-sink sink_name=bench rate=48000 channels=1 format=s16le" \
        2>"$1/server.log" &
    PULSE_PID=$!
    local _
    for _ in $(seq 100); do
        pulse_up "$1" && return 0
        sleep 0.05
    done
    pulse_stop
    return 1
}

pulse_stop() {
    [ -n "$PULSE_PID" ] && kill "$PULSE_PID" 2>/dev/null && wait "$PULSE_PID" 2>/dev/null
    PULSE_PID=""
}
