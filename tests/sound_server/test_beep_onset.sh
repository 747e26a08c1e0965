#!/bin/bash
# When the beep begins at the sound server (test_beep_onset.sh SERVER BACKEND): the
# real executable on a pseudo-terminal of its own (PTY_DRIVER stamps the notice as it
# arrives), the null sink's monitor recorded with each tone's onset on the same
# monotonic clock (STAMPED_RECORD). On the machine the tone starts a fast tick after
# the clock-tick edge that follows the notice. At the server it comes 13 to 20 ms after
# that through the program's own choice of backend, up to 36 ms through pipewire-pulse
# when that is asked for (its running stream holds about 900 frames), more on a loaded
# machine: the test fails past 150 ms (a beep played at the next wait, or one waiting
# behind stale tones); the figures are the point.
source "$(dirname "$0")/lib.sh"
for var in PTY_DRIVER STAMPED_RECORD; do
    [ -x "${!var:-}" ] || { echo "SKIP: $var not set"; exit 77; }
done
sound_server_setup "${1:?server}" "${2:?backend}"
start_sound_server
"$STAMPED_RECORD" "$SINK.monitor" >"$TMUX_WORK/onsets.txt" &
RECORD_PID=$!
wait_until grep -q recording "$TMUX_WORK/onsets.txt"

driver="SDL_AUDIODRIVER=$BACKEND"
[ "$BACKEND" = default ] && driver="-u SDL_AUDIODRIVER"
{
    printf '%s\n' 'expect ENTER 10' 'quiet 0.5'
    # Each entry a few seconds after the last beep, so the device opens afresh for the
    # first and is still open for the others.
    for n in 1 2 3; do printf 'send wrong0%d\\r\nexpect INCORRECT 10\nquiet 1.5\n' "$n"; done
    printf '%s\n' 'sleep 3' 'kill' 'exit 10'
} | env $driver TERM=xterm-256color ACCESSGATE_CONFIG="$SETTINGS" "$PTY_DRIVER" -- "$ACCESSGATE" \
    >"$TMUX_WORK/driver.txt" || fail "the program did not run: $(tail -2 "$TMUX_WORK/driver.txt")"
kill -INT "$RECORD_PID"
wait "$RECORD_PID" 2>/dev/null
RECORD_PID=""
# The machine's clock ticks: the first frame follows the first tick edge at once (the
# speaker's reset waits for it), and the edges are 65,536 periods of 1,193,182 Hz apart.
# A beep's tone begins a fast tick after the first edge after its notice.
awk '
    FNR == 1 { file++ }
    file == 1 && $1 == "exec_monotonic" { exec_at = $2 }
    file == 1 && $1 == "expect" && ++expects == 1 { first_edge = exec_at + $2 }
    file == 1 && $1 == "expect" && expects > 1 { notice[++n] = exec_at + $2 }
    file == 2 && $1 == "onset" { onset[++m] = $2 }
    END {
        if (n != 3 || m != 3) { printf "FAIL: %d notices, %d beeps recorded\n", n, m; exit 1 }
        tick = 65536 / 1193182; fast = 2048 / 1193182
        bad = 0
        for (i = 1; i <= 3; i++) {
            edge = first_edge + (int((notice[i] - first_edge) / tick) + 1) * tick
            late = (onset[i] - edge - fast) * 1000
            ok = late <= 150
            printf "%s beep %d: %.1f ms after its notice, %.1f ms after its machine time\n", \
                ok ? "ok  " : "FAIL", i, (onset[i] - notice[i]) * 1000, late
            if (!ok) bad = 1
        }
        exit bad
    }' "$TMUX_WORK/driver.txt" "$TMUX_WORK/onsets.txt" || fail "a beep began late"
pass "$SERVER through SDL's $BACKEND backend"
