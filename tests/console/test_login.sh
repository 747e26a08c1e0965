#!/bin/bash
# The gate on the Linux console of an emulated PC: the login screen and the wrong-entry
# notice dot for dot as the VGA shows them, the beep on the PC speaker (its pitch and
# length from the recording), the right password's exit status, and the user's own
# palette (loaded with PIO_CMAP, blue shown as red) showing through neither during the
# gate nor lost after it.
source "$(dirname "$0")/pc_lib.sh"
PROBE="${CONSOLE_PROBE:?CONSOLE_PROBE not set}"
MEASURE="${MEASURE_TONES:?MEASURE_TONES not set}"

pc_reference login 'settings letmein q\nidle\n'
pc_reference notice 'settings letmein q\nidle\ntype wrong12\\r\nrun 0.3\n'
pc_boot "$PROBE"

# The user's palette: the kernel's own with entry 4 (blue) red.
USER_MAP="$(pc_sh "$PROBE cmap </dev/tty1")" || fail "no palette map"
USER_MAP="${USER_MAP:0:24}FF0000${USER_MAP:30}"
pc_sh "$PROBE setcmap $USER_MAP </dev/tty1" || fail "cannot load the user's palette"

pc_run 'accessgate'
pc_wait_screen "ENTER PASSWORD?"
pc_wait_picture login
pc_type wrong12
pc_key ret
pc_wait_picture notice
pc_wait_screen "ENTER PASSWORD?"
pc_sh_quiet 'sleep 1'  # the beep has ended and the prompt waits again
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

pc_speaker_recording "$PC_WORK/beep.wav"
"$MEASURE" "$PC_WORK/beep.wav" >"$PC_WORK/tones.txt" || fail "the recording can't be read"

# QEMU's recording of the speaker loses a few ms of a tone. The beep is judged against a
# tone of its length timed by the guest's own clock, recorded alone in the same way.
pc_boot "$PROBE"
pc_sh_quiet "sleep 1; $PROBE tone 2000 247160 </dev/tty1"
pc_speaker_recording "$PC_WORK/reference.wav"
"$MEASURE" "$PC_WORK/reference.wav" >>"$PC_WORK/tones.txt" || fail "the reference can't be read"
cat "$PC_WORK/tones.txt"
# The beep: 144 fast ticks (247.2 ms). The console takes the divisor 1492 in whole hertz
# (799), which its speaker driver turns back into the divisor 1493: 799.18 Hz. Its length
# is judged to 10 ms (20 in a sanitized build, whose gate runs slower): in the emulated
# PC (software emulation, two processors) the timer thread's first wake-up after an
# idle spell comes up to 5 ms late, more under a sanitizer; the beep was measured 242.1
# to 247.9 ms long where the reference was 247.5 to 248.2, and 240.7 in a sanitized
# build. The console's own bell (750 Hz, about 120 ms) fails either bound.
slack_ms=10
[ -z "${ACCESSGATE_SANITIZED:-}" ] || slack_ms=20
awk -v slack="$slack_ms" '
    $1 == "tone" { n++; ms[n] = $3; hz[n] = $4 }
    END {
        want_ms = 144 * 2048 * 1000 / 1193182; want_hz = 1193182 / 1493
        lost = 247.16 - ms[2]
        printf "beep: %.2f ms recorded, %.2f with what the reference lost (want %.2f), %.3f Hz (want %.3f)\n",
               ms[1], ms[1] + lost, want_ms, hz[1], want_hz
        exit !(n == 2 && ms[1] + lost >= want_ms - slack && ms[1] + lost <= want_ms + slack &&
               hz[1] >= want_hz - 0.5 && hz[1] <= want_hz + 0.5)
    }' "$PC_WORK/tones.txt" >"$PC_WORK/beep.txt" || fail "not the beep: $(cat "$PC_WORK/beep.txt")"
pass "boot to the init script ${PC_BOOT_SECONDS} s; $(cat "$PC_WORK/beep.txt")"
