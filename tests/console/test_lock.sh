#!/bin/bash
# Every console held with --all-consoles, tried as someone at the keyboard would: Alt+F2,
# Ctrl+Alt+F2, Alt+Right and Alt+Left at the prompt, during the lockout and on the fake
# crash screen leave the gate's console shown; SysRq is 0 while the gate runs (it runs as
# root); after the right password SysRq has its old value and the same keys switch again.
# A second gate on another console with the lock refuses in one line, with status 2.
# The gate's KIOCSOUND calls, timed inside the guest, are the three beeps, the
# countdown's tones and the exit key's beep, each at its divisor and length; the
# speaker's recording holds them at their pitch (as the console rounds it), about as
# long.
source "$(dirname "$0")/pc_lib.sh"
PROBE="$PC_HELPERS/console_probe"  # the probe where pc_boot puts it in the guest
SEGMENTS="${PITCH_SEGMENTS:?PITCH_SEGMENTS not set}"

SWITCH_KEYS="alt-f2 ctrl-alt-f2 alt-right alt-left ctrl-alt-f3"
pc_boot "${CONSOLE_PROBE:?CONSOLE_PROBE not set}"
shown() { pc_sh "$PROBE shown </dev/tty1"; }
SYSRQ_BEFORE="$(pc_sh 'cat /proc/sys/kernel/sysrq')"

TRIED=0
# try_switches WHERE: every switch key, and the gate's console still shown after each.
try_switches() {
    local key
    for key in $SWITCH_KEYS; do
        pc_key "$key"
        TRIED=$((TRIED + 1))
        pc_sh_quiet 'sleep 0.2'  # the kernel's switch would be done by now
        [ "$(shown)" = 1 ] || fail "$key switched away from the gate ($1)"
    done
}

# Not on the console shown: refused, nothing changed.
pc_sh_quiet "setsid -c sh -c 'TERM=linux ACCESSGATE_CONFIG=/etc/accessgate.toml \
/opt/ag/accessgate --all-consoles; echo \$? >/tmp/status2' </dev/tty2 >/dev/tty2 2>/tmp/stderr2 &"
pc_until 20 pc_sh_quiet 'test -f /tmp/status2' || fail "the gate on console 2 did not end"
[ "$(pc_sh 'cat /tmp/status2')" = 2 ] || fail "a gate on a console not shown did not refuse"
REFUSAL="$(pc_sh 'cat /tmp/stderr2')"
[ "$(printf '%s\n' "$REFUSAL" | wc -l)" = 1 ] || fail "the refusal is not one line: $REFUSAL"
[ "$(pc_sh 'cat /proc/sys/kernel/sysrq')" = "$SYSRQ_BEFORE" ] || fail "the refusal changed SysRq"

pc_run 'accessgate --all-consoles'
pc_wait_screen "ENTER PASSWORD?"
[ "$(pc_sh 'cat /proc/sys/kernel/sysrq')" = 0 ] || fail "SysRq is not off while the gate runs"
[ "$(pc_sh "$PROBE mode </dev/tty1")" = process ] || fail "the console's switching is not held"
try_switches "at the prompt"

for entry in wrong01 wrong02 wrong03 wrong04; do
    pc_type "$entry"
    pc_key ret
    pc_wait_screen "ENTER PASSWORD?" 30
done
try_switches "during the lockout"
pc_wait_screen 'BU&>' 60
try_switches "on the fake crash screen"
pc_type q
pc_wait_screen "ENTER PASSWORD?" 30
try_switches "after the restart"
pc_type letmein
pc_key ret
STATUS="$(pc_status 30)"
[ "$STATUS" = 0 ] || fail "exit status $STATUS after the right password"
pc_traced_tones >"$PC_WORK/traced.txt"

[ "$(pc_sh 'cat /proc/sys/kernel/sysrq')" = "$SYSRQ_BEFORE" ] || fail "SysRq not put back"
[ "$(pc_sh "$PROBE mode </dev/tty1")" = auto ] || fail "the console's switching not given back"
pc_key alt-f2
pc_until 5 test "$(shown)" = 2 || fail "Alt+F2 does not switch after the right password"
pc_key alt-f1
pc_until 5 test "$(shown)" = 1 || fail "Alt+F1 does not switch back"

# What the gate asked of the console, on the guest's clock: the three beeps (divisor
# 1492, 144 fast ticks), the countdown's A (1355, 21) and its four f (1694, 34 each),
# then the exit key's beep, each divisor exactly and each length to 1 ms. The exit key's
# beep begins as the gate leaves the fake crash screen: on the emulated PC's one
# processor the console's redrawing can hold its first fast tick back by some ms, and a
# tone keeps its planned end, so its start is allowed 25 ms late (measured up to 13.2 ms
# in 20 runs with every core of the host busy).
awk '
    BEGIN {
        n = split("1492 144 1,1492 144 1,1492 144 1,1355 21 1,1694 34 1,1694 34 1,1694 34 1," \
                  "1694 34 1,1492 144 25", want, ",")
    }
    { i++; kind[i] = $1; divisor[i] = $2; got_ms[i] = $3 }
    END {
        bad = i != n
        for (k = 1; k <= n; k++) {
            split(want[k], w, " ")
            ms = w[2] * 2048 * 1000 / 1193182
            ok = kind[k] == "tone" && divisor[k] == w[1] && got_ms[k] >= ms - w[3] && got_ms[k] <= ms + 1
            printf "%s divisor %s for %.3f ms (want %d for %.3f)\n",
                   ok ? "ok  " : "FAIL", divisor[k], got_ms[k], w[1], ms
            bad = bad || !ok
        }
        exit bad
    }' "$PC_WORK/traced.txt" >"$PC_WORK/traced-judged.txt" ||
    fail "the gate's tones are not its own: $(cat "$PC_WORK/traced.txt" "$PC_WORK/traced-judged.txt")"

# End to end, QEMU's recording of the speaker: every tone there at its pitch, about as
# long as it should be. The recording holds only what sounded, so tones after a silence
# lie side by side: the three beeps as one stretch of 3 x 144 fast ticks, the A and the
# four f as two, then the exit key's beep. The console takes a divisor in whole hertz
# and its driver turns that back into a divisor, rounded down both times: 1492 becomes
# 1493, 1355 and 1694 come through. The recording's timing is the emulator's, which
# places the boundary between tones that lie side by side up to some 25 ms off and
# bends the pitch measured near it: the pitches are judged to 1.5 %, the lengths to
# 50 ms. The console's own bell (750 Hz) fails the pitch.
pc_speaker_recording "$PC_WORK/speaker-48k.wav"
"$SEGMENTS" "$PC_WORK/speaker-48k.wav" >"$PC_WORK/tones.txt" || fail "the recording can't be read"
awk '
    BEGIN {
        n = split("3 1493 144,1 1355 21,4 1694 34,1 1493 144", want, ",")
    }
    $1 == "tone" { i++; got_ms[i] = $3; got_hz[i] = $4 }
    END {
        bad = i != n
        for (k = 1; k <= n; k++) {
            split(want[k], w, " ")
            ms = w[1] * w[3] * 2048 * 1000 / 1193182; hz = 1193182 / w[2]
            ok = got_ms[k] >= ms - 50 && got_ms[k] <= ms + 50 &&
                 got_hz[k] >= hz * 0.985 && got_hz[k] <= hz * 1.015
            printf "%s %d x divisor %d: %.2f ms (want %.2f), %.3f Hz (want %.3f)\n",
                   ok ? "ok  " : "FAIL", w[1], w[2], got_ms[k], ms, got_hz[k], hz
            bad = bad || !ok
        }
        exit bad
    }' "$PC_WORK/tones.txt" >"$PC_WORK/tones-judged.txt" || TONES_WRONG=1
# A sanitized gate in software emulation is too slow for the recording's timing (its
# countdown A was once recorded 5 ms long, its pitch unmeasurable): its recording is
# shown, and judged in a normal build only.
if [ -n "${TONES_WRONG:-}" ] && [ -z "${ACCESSGATE_SANITIZED:-}" ]; then
    fail "the speaker's recording is not the gate's tones: $(cat "$PC_WORK/tones.txt" "$PC_WORK/tones-judged.txt")"
fi
TONES_NOTE=""
[ -n "${TONES_WRONG:-}" ] && TONES_NOTE="recording not judged in a sanitized build: "
pass "traced: $(tr "\n" ";" <"$PC_WORK/traced-judged.txt") ${TONES_NOTE}recorded: $(tr "\n" ";" <"$PC_WORK/tones-judged.txt") \
$TRIED switch attempts held; SysRq $SYSRQ_BEFORE, 0 while locked, $SYSRQ_BEFORE after; \
refusal on console 2: $REFUSAL"
