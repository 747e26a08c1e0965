#!/bin/bash
# Helpers for tests of the speaker through a real sound server of the test's own: a
# private PulseAudio, or a private PipeWire (pipewire, wireplumber and pipewire-pulse
# under dbus-run-session), each with a 48 kHz mono null sink whose monitor is recorded,
# and the real executable in a tmux pane.
#
#   source "$(dirname "$0")/lib.sh"
#   sound_server_setup SERVER BACKEND   # pulseaudio|pipewire, pulseaudio|pipewire|default
#   start_sound_server; start_recording
#   tmux_start "$(keep_pane "$(gate_command)")"
#   ...
#   stop_recording; check_tones "beep beep"
source "$(dirname "${BASH_SOURCE[0]}")/../tmux/lib.sh"

SINK=accessgate_test
SERVER_PIDS=()    # the server processes, ended by stop_sound_server
SERVER_SESSION=() # what ends once they have
RECORD_PID=""

# sound_server_setup SERVER BACKEND: checks the tools (skips when one is missing) and
# makes the server's own folder: its sockets, its cookie, nothing of the user's.
sound_server_setup() {
    SERVER="$1"
    BACKEND="$2"
    local tools=(parecord pactl)
    case "$SERVER" in
        pulseaudio) tools+=(pulseaudio pipewire) ;;
        pipewire) tools+=(pipewire wireplumber pipewire-pulse dbus-run-session) ;;
        *) echo "unknown sound server $SERVER" >&2; exit 2 ;;
    esac
    local tool
    for tool in "${tools[@]}"; do
        command -v "$tool" >/dev/null 2>&1 ||
            { echo "SKIP: $tool not found (scripts/install-deps installs it)"; exit 77; }
    done
    MEASURE="${MEASURE_TONES:-}"
    [ -x "$MEASURE" ] || { echo "SKIP: MEASURE_TONES not set"; exit 77; }
    use_accessgate audio
    SERVER_DIR="$TMUX_WORK/sound-runtime"
    mkdir -m 700 "$SERVER_DIR"
    export XDG_RUNTIME_DIR="$SERVER_DIR" HOME="$SERVER_DIR" PULSE_SERVER="unix:$SERVER_DIR/pulse/native"
    export XDG_CONFIG_HOME="$SERVER_DIR/config" XDG_STATE_HOME="$SERVER_DIR/state"
    unset DBUS_SESSION_BUS_ADDRESS
    RECORDING="$TMUX_WORK/recording.wav"
    SERVER_LOG="$TMUX_WORK/server.log"
    trap stop_sound_test EXIT
}

# stop_sound_server: ends the server's processes and waits until they are gone; the
# session bus ends by itself once the daemons it ran have ended.
stop_sound_server() {
    local pid
    # PipeWire's daemons, however far their start came.
    if [ -s "$SERVER_DIR/daemons" ]; then
        SERVER_PIDS+=($(cat "$SERVER_DIR/daemons"))
        : >"$SERVER_DIR/daemons"
    fi
    for pid in "${SERVER_PIDS[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${SERVER_PIDS[@]}" "${SERVER_SESSION[@]}"; do
        wait "$pid" 2>/dev/null  # a daemon is no child of ours: polled
        wait_until process_gone "$pid"
    done
    SERVER_PIDS=()
    SERVER_SESSION=()
}
process_gone() { ! kill -0 "$1" 2>/dev/null; }

stop_sound_test() {
    [ -n "$RECORD_PID" ] && kill "$RECORD_PID" 2>/dev/null
    stop_sound_server
    tmux_stop
}

# A failure shows what the server saw as well as the pane.
fail() {
    echo "FAIL: $*" >&2
    echo "--- pane ---" >&2
    tmux_cmd capture-pane -p -t "$TMUX_PANE_TARGET" >&2 2>/dev/null || true
    echo "--- sound server: clients, streams, log ---" >&2
    pactl list short clients >&2 2>&1 || true
    pactl list short sink-inputs >&2 2>&1 || true
    tail -n 20 "$SERVER_LOG" >&2 2>/dev/null || true
    echo "------------" >&2
    exit 1
}

server_up() { pactl info >/dev/null 2>&1; }
sink_there() { pactl list short sinks 2>/dev/null | grep -q "$SINK"; }

# start_sound_server: the server with its null sink, the default sink, ready for clients.
start_sound_server() {
    case "$SERVER" in
        pulseaudio)
            # Without memfd: PulseAudio 16 sometimes aborts importing a client's memfd
            # blocks when a stream closes and another opens soon after (its
            # "non-registered memfd ID" bug). Shared memory or copies do the same.
            pulseaudio --daemonize=no --exit-idle-time=-1 -n --log-target=stderr --enable-memfd=no \
                --load=module-native-protocol-unix \
                --load="module-null-sink sink_name=$SINK rate=48000 channels=1 format=s16le norewinds=1" \
                2>>"$SERVER_LOG" &
            SERVER_PIDS+=($!)
            wait_until server_up
            # A PipeWire beside it with no output device, as a desktop may run one for
            # screen sharing: the program's own choice must pass it over.
            pipewire >>"$SERVER_LOG" 2>&1 &
            SERVER_PIDS+=($!)
            wait_until test -S "$SERVER_DIR/pipewire-0"
            ;;
        pipewire)
            # The three daemons on a session bus of their own, as a desktop runs them;
            # the bus ends with the last of them.
            : >"$SERVER_DIR/daemons"
            dbus-run-session -- sh -c 'pipewire & echo $! >>"$0"
                while [ ! -S "$XDG_RUNTIME_DIR/pipewire-0" ]; do sleep 0.05; done
                wireplumber & echo $! >>"$0"
                pipewire-pulse & echo $! >>"$0"
                wait' "$SERVER_DIR/daemons" >>"$SERVER_LOG" 2>&1 &
            SERVER_SESSION+=($!)
            wait_until server_up
            pactl load-module module-null-sink sink_name="$SINK" rate=48000 channels=1 \
                format=s16le >/dev/null || fail "no null sink"
            ;;
    esac
    wait_until sink_there
    pactl set-default-sink "$SINK" || fail "the null sink is not the default"
}

# start_recording: the sink's monitor into $RECORDING. A recording latency of 10 ms
# keeps the null sink running in small blocks; idle, it would take 2 s blocks and hold
# a new stream back that long.
start_recording() {
    parecord --latency-msec=10 -d "$SINK.monitor" --rate=48000 --channels=1 --format=s16le \
        --file-format=wav "$RECORDING" &
    RECORD_PID=$!
    wait_until recording
}
recording() { [ -n "$(pactl list short source-outputs 2>/dev/null)" ]; }

stop_recording() {
    kill -INT "$RECORD_PID"
    wait "$RECORD_PID" 2>/dev/null
    RECORD_PID=""
}

# The gate's command line for the pane: the server's folder and SDL's backend (none
# named for "default": the program's own choice).
gate_command() {
    local driver="SDL_AUDIODRIVER=$BACKEND"
    [ "$BACKEND" = default ] && driver="-u SDL_AUDIODRIVER"
    printf '%s' "env $driver XDG_RUNTIME_DIR=$(shell_quote "$SERVER_DIR") HOME=$(shell_quote "$SERVER_DIR") \
PULSE_SERVER=$(shell_quote "$PULSE_SERVER") ACCESSGATE_CONFIG=$(shell_quote "$SETTINGS") \
$(shell_quote "$ACCESSGATE"); echo status=\$?"
}
# Whether the program talks to the server through SDL's pulseaudio backend (its thread
# that watches the server's devices).
pulse_backend() { grep -qs '^PulseHotplug' /proc/"$PID"/task/*/comm; }
# Or through its native pipewire backend (the thread loop that watches the nodes).
pipewire_backend() { grep -qs '^SDLAudioHotplug' /proc/"$PID"/task/*/comm; }

# Threads of the program in the pane: SDL's audio thread of a device (SDLAudioP<n>) runs
# while the device is open.
audio_closed() { ! grep -qs '^SDLAudioP' /proc/"$PID"/task/*/comm; }
audio_open() { grep -qs '^SDLAudioP' /proc/"$PID"/task/*/comm; }
wakeups() { cat /proc/"$PID"/task/*/status | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }'; }

# check_tones "NAME...": the recording holds exactly these tones, in order,
# each whole: pitch, length within 2 ms, a clean square wave for the beep; and nothing
# else, not even a click. Names: beep
# (144 fast ticks, divisor 1492), A (21, 1355), f (34, 1694); a fast tick is 2048 periods
# of the 1,193,182 Hz clock. Prints the tones and a line per tone.
check_tones() {
    "$MEASURE" "$RECORDING" >"$TMUX_WORK/tones.txt" || fail "the recording can't be read"
    echo "recording: $(stat -c %s "$RECORDING") bytes"
    cat "$TMUX_WORK/tones.txt"
    awk -v expected="$1" '
        BEGIN {
            n = split(expected, want, " ")
            len["beep"] = 144; div["beep"] = 1492
            len["A"] = 21; div["A"] = 1355
            len["f"] = 34; div["f"] = 1694
        }
        $1 == "tone" { i++; got_len[i] = $3; got_hz[i] = $4; got_res[i] = $5 }
        $1 == "outside" { outside = $2 }
        END {
            bad = 0
            # No click: outside the tones nothing louder than -50 dB of full scale (the
            # rendering's own high-pass leaves -58.5 dB just after a tone).
            if (outside > -50) { printf "FAIL: %.1f dBFS outside the tones (a click)\n", outside; bad = 1 }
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
}
