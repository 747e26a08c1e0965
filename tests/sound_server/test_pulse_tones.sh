#!/bin/bash
# The speaker through a real sound server: a private PulseAudio server with a 48 kHz
# mono null sink, its monitor recorded with parecord, the real executable in a tmux
# pane. Three wrong entries, the lockout and the fake crash screen's exit key; then the
# recording must hold each tone whole (pitch, length, a clean square wave), and the
# program must not wake while it waits at the prompt with the audio on.
source "$(dirname "$0")/../tmux/lib.sh"

for tool in pulseaudio parecord pactl; do
    command -v "$tool" >/dev/null 2>&1 ||
        { echo "SKIP: $tool not found (Debian packages pulseaudio and pulseaudio-utils)"; exit 77; }
done
MEASURE="${MEASURE_TONES:-}"
[ -x "$MEASURE" ] || { echo "SKIP: MEASURE_TONES not set"; exit 77; }
use_accessgate audio

# The server's own folder: its socket, its cookie, nothing of the user's.
PULSE_DIR="$TMUX_WORK/pulse-runtime"
mkdir -m 700 "$PULSE_DIR"
export XDG_RUNTIME_DIR="$PULSE_DIR" HOME="$PULSE_DIR" PULSE_SERVER="unix:$PULSE_DIR/pulse/native"
SINK=accessgate_test
RECORDING="$TMUX_WORK/recording.wav"
PULSE_PID=""
RECORD_PID=""
stop_all() {
    [ -n "$RECORD_PID" ] && kill "$RECORD_PID" 2>/dev/null
    [ -n "$PULSE_PID" ] && kill "$PULSE_PID" 2>/dev/null && wait "$PULSE_PID" 2>/dev/null
    tmux_stop
}
trap stop_all EXIT
# A failure shows what the server saw as well as the pane.
fail() {
    echo "FAIL: $*" >&2
    echo "--- pane ---" >&2
    tmux_cmd capture-pane -p -t "$TMUX_PANE_TARGET" >&2 2>/dev/null || true
    echo "--- sound server: clients, streams, log ---" >&2
    pactl list short clients >&2 2>&1 || true
    pactl list short sink-inputs >&2 2>&1 || true
    tail -n 20 "$TMUX_WORK/pulseaudio.log" >&2 2>/dev/null || true
    echo "------------" >&2
    exit 1
}

# Without memfd: PulseAudio 16 sometimes aborts importing a client's memfd blocks when
# a stream closes and another opens soon after (its "non-registered memfd ID" bug), and
# the program closes its stream in every silence. Shared memory or copies do the same.
pulseaudio --daemonize=no --exit-idle-time=-1 -n --log-target=stderr --enable-memfd=no \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=$SINK rate=48000 channels=1 format=s16le norewinds=1" \
    2>"$TMUX_WORK/pulseaudio.log" &
PULSE_PID=$!
server_up() { pactl info >/dev/null 2>&1; }
wait_until server_up
# A recording latency of 10 ms keeps the null sink running in small blocks; idle, it
# would take 2 s blocks and hold a new stream back that long.
parecord --latency-msec=10 -d "$SINK.monitor" --rate=48000 --channels=1 --format=s16le \
    --file-format=wav "$RECORDING" &
RECORD_PID=$!
recording() { [ -n "$(pactl list short source-outputs)" ]; }
wait_until recording

tmux_start "$(keep_pane "env XDG_RUNTIME_DIR=$PULSE_DIR HOME=$PULSE_DIR PULSE_SERVER=$PULSE_SERVER \
ACCESSGATE_CONFIG=$SETTINGS $ACCESSGATE; echo status=\$?")"
wait_for "ENTER PASSWORD?"
PID="$(program_pid "$(basename "$ACCESSGATE")")" || fail "no program in the pane"

# The audio device is closed once everything has rung out: SDL's audio thread is gone.
audio_closed() { ! grep -qs '^SDLAudio' /proc/"$PID"/task/*/comm; }
audio_open() { grep -qs '^SDLAudio' /proc/"$PID"/task/*/comm; }
wakeups() { cat /proc/"$PID"/task/*/status | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }'; }
# idle_wakeups LABEL: the program's wake-ups in 2 s at the prompt, at most 10.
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
send_text "wrong04"
send_keys Enter
wait_for 'BU&>' 40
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

kill -INT "$RECORD_PID"
wait "$RECORD_PID" 2>/dev/null
RECORD_PID=""
"$MEASURE" "$RECORDING" >"$TMUX_WORK/tones.txt" || fail "the recording can't be read"
echo "recording: $(stat -c %s "$RECORDING") bytes"
cat "$TMUX_WORK/tones.txt"

# The tones in order: three beeps, the lockout's A and four f, the exit key's beep.
# Lengths: 144 fast ticks (247.2 ms), 21 (36.04 ms) and 34 (58.36 ms) of 2048 periods
# of the 1,193,182 Hz clock; pitches 1,193,182 / divisor.
EXPECTED="beep beep beep A f f f f beep"
awk -v expected="$EXPECTED" '
    BEGIN {
        n = split(expected, want, " ")
        len["beep"] = 144; div["beep"] = 1492
        len["A"] = 21; div["A"] = 1355
        len["f"] = 34; div["f"] = 1694
    }
    $1 == "tone" { i++; got_len[i] = $3; got_hz[i] = $4; got_res[i] = $5 }
    END {
        bad = 0
        if (i != n) { printf "FAIL: %d tones recorded, %d expected (%s)\n", i, n, expected; bad = 1 }
        for (k = 1; k <= n && k <= i; k++) {
            w = want[k]
            ms = len[w] * 2048 * 1000 / 1193182; hz = 1193182 / div[w]
            line = sprintf("%s: %.2f ms (want %.2f), %.2f Hz (want %.2f), residue %.1f dB",
                           w, got_len[k], ms, got_hz[k], hz, got_res[k])
            ok = got_len[k] >= ms - 2 && got_len[k] <= ms + 2
            if (w == "beep") {
                ok = ok && got_hz[k] >= hz - 0.5 && got_hz[k] <= hz + 0.5 && got_res[k] <= -70
            } else {
                ok = ok && got_hz[k] >= hz - 3 && got_hz[k] <= hz + 3
            }
            print (ok ? "ok   " : "FAIL ") line
            if (!ok) bad = 1
        }
        exit bad
    }' "$TMUX_WORK/tones.txt" || fail "the recorded tones are not the program's"
pass "idle wake-ups in 2 s:$IDLE_REPORT; on the fake crash screen: $CRASH_WAKEUPS"
