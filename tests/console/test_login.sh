#!/bin/bash
# The gate on the Linux console of an emulated PC: the login screen and the wrong-entry
# notice dot for dot as the VGA shows them, the beep on the PC speaker (its divisor and
# length as the gate set them, timed inside the guest; its pitch and length in the
# emulator's recording, loosely), the right password's exit status, and the user's own
# palette (loaded with PIO_CMAP, blue shown as red) showing through neither during the
# gate nor lost after it.
source "$(dirname "$0")/pc_lib.sh"
PROBE="$PC_HELPERS/console_probe"  # the probe where pc_boot puts it in the guest
MEASURE="${MEASURE_TONES:?MEASURE_TONES not set}"

pc_reference login 'settings letmein q\nidle\n'
pc_reference notice 'settings letmein q\nidle\ntype wrong12\\r\nrun 0.3\n'
pc_boot "${CONSOLE_PROBE:?CONSOLE_PROBE not set}"

# The user's palette: the kernel's own with entry 4 (blue) red.
USER_MAP="$(pc_sh "$PROBE cmap </dev/tty1")" || fail "no palette map"
USER_MAP="${USER_MAP:0:24}FF0000${USER_MAP:30}"
pc_sh "$PROBE setcmap $USER_MAP </dev/tty1" || fail "cannot load the user's palette"

pc_run 'accessgate'
pc_wait_screen "ENTER PASSWORD?"
pc_wait_picture login
pc_clock_paced  # the notice shows for less than a second of the guest's time
pc_type wrong12
pc_key ret
pc_wait_picture notice
pc_wait_screen "ENTER PASSWORD?"
pc_sh_quiet 'sleep 1'  # the beep has ended and the prompt waits again
pc_clock_skipping
pc_type letmein
pc_key ret
STATUS="$(pc_status 30)"
[ "$STATUS" = 0 ] || fail "exit status $STATUS after the right password: $(pc_sh 'cat /tmp/stderr')"
# The user's palette is back, on this console's screen too: a blue background shows red.
[ "$(pc_sh "$PROBE cmap </dev/tty1")" = "$USER_MAP" ] || fail "the palette map changed"
pc_sh_quiet "printf '\\033[H\\033[44m  \\033[0m' >/dev/tty1"
pc_screendump "$PC_WORK/after.ppm"
DOT="$(convert "$PC_WORK/after.ppm" -format '%[pixel:p{4,4}]' info:)"
case "$DOT" in
    "srgb(255,0,0)" | "rgb(255,0,0)") ;;
    *) fail "a blue background shows $DOT after the gate, not the user's red" ;;
esac

# What the gate asked of the console, on the guest's clock: the beep alone, 144 fast
# ticks (247.16 ms) at the divisor 1492, the length to 1 ms. The console's own bell
# (750 Hz, about 120 ms) is no KIOCSOUND of the gate's.
pc_traced_tones >"$PC_WORK/traced.txt"
awk '
    { n++; kind = $1; divisor = $2; ms = $3 }
    END {
        want_ms = 144 * 2048 * 1000 / 1193182
        printf "beep: divisor %d for %.3f ms on the guest clock (want 1492 for %.3f)\n",
               divisor, ms, want_ms
        exit !(n == 1 && kind == "tone" && divisor == 1492 && ms >= want_ms - 1 && ms <= want_ms + 1)
    }' "$PC_WORK/traced.txt" >"$PC_WORK/beep.txt" ||
    fail "not the beep: $(cat "$PC_WORK/beep.txt" "$PC_WORK/traced.txt")"

# End to end, QEMU's recording of the speaker: a tone of the beep's pitch, about as long.
# The console takes the divisor 1492 in whole hertz (799), which its speaker driver
# turns back into the divisor 1493: 799.18 Hz. The recording's timing is the emulator's,
# loosely kept on a loaded machine: the length is judged to 25 ms, the pitch to 5 Hz.
pc_speaker_recording "$PC_WORK/recorded.wav"
"$MEASURE" "$PC_WORK/recorded.wav" >"$PC_WORK/tones.txt" || fail "the recording can't be read"
awk '
    $1 == "tone" { n++; ms = $3; hz = $4 }
    END {
        want_ms = 144 * 2048 * 1000 / 1193182; want_hz = 1193182 / 1493
        printf "recorded: %.2f ms (want %.2f), %.3f Hz (want %.3f)\n", ms, want_ms, hz, want_hz
        exit !(n == 1 && ms >= want_ms - 25 && ms <= want_ms + 25 &&
               hz >= want_hz - 5 && hz <= want_hz + 5)
    }' "$PC_WORK/tones.txt" >"$PC_WORK/recorded.txt" ||
    fail "the recording holds no beep: $(cat "$PC_WORK/recorded.txt" "$PC_WORK/tones.txt")"
pass "boot to the init script ${PC_BOOT_SECONDS} s; $(cat "$PC_WORK/beep.txt"); $(cat "$PC_WORK/recorded.txt")"
