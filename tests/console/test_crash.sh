#!/bin/bash
# A crash of the gate on the Linux console gives everything back: SIGSEGV in the middle
# of the beep, with every console held, leaves the speaker off (its port silent, the
# gate's last KIOCSOUND 0, the recording stopping there), switching working, SysRq as
# it was and the user's palette back on the screen (the frame's blue shows as the
# user's red). A SIGKILL, which no handler sees, still leaves switching working: the
# kernel takes the console back from a process that died.
source "$(dirname "$0")/pc_lib.sh"
PROBE="$PC_HELPERS/console_probe"  # the probe where pc_boot puts it in the guest
MEASURE="${MEASURE_TONES:?MEASURE_TONES not set}"

pc_boot "${CONSOLE_PROBE:?CONSOLE_PROBE not set}"
shown() { pc_sh "$PROBE shown </dev/tty1"; }
SYSRQ_BEFORE="$(pc_sh 'cat /proc/sys/kernel/sysrq')"
USER_MAP="$(pc_sh "$PROBE cmap </dev/tty1")" || fail "no palette map"
USER_MAP="${USER_MAP:0:24}FF0000${USER_MAP:30}"  # entry 4, blue, shown red
pc_sh "$PROBE setcmap $USER_MAP </dev/tty1" || fail "cannot load the user's palette"
GATE_PID='$(pidof accessgate)'

pc_run 'accessgate --all-consoles'
pc_wait_screen "ENTER PASSWORD?"
# The signal comes 50 ms after the speaker starts to sound: the beep has about 200 ms
# to go, room for the emulated PC's slow process starts.
pc_sh_quiet "($PROBE sounding 20000 && sleep 0.05 && kill -SEGV $GATE_PID) >/dev/null 2>&1 &"
pc_type wrong12
pc_key ret
STATUS="$(pc_status 20)"
[ "$STATUS" = 139 ] || fail "exit status $STATUS after SIGSEGV, not 139"
# The speaker off, in the guest: its port shows no tone, and the gate's last KIOCSOUND
# (from its handler) was 0, after the beep sounded for part of its 247 ms.
pc_sh_quiet "$PROBE sounding 100" && fail "the speaker still sounds after the crash"
pc_traced_tones >"$PC_WORK/traced.txt"
awk '{ n++; kind = $1; divisor = $2; ms = $3 }
    END { exit !(n == 1 && kind == "tone" && divisor == 1492 && ms > 20 && ms < 240) }' \
    "$PC_WORK/traced.txt" || fail "not the beep cut short: $(cat "$PC_WORK/traced.txt")"
[ "$(pc_sh 'cat /proc/sys/kernel/sysrq')" = "$SYSRQ_BEFORE" ] || fail "SysRq not put back"
[ "$(pc_sh "$PROBE mode </dev/tty1")" = auto ] || fail "the console's switching not given back"
pc_screendump "$PC_WORK/crashed.ppm"
DOT="$(convert "$PC_WORK/crashed.ppm" -format '%[pixel:p{4,4}]' info:)"
case "$DOT" in
    "srgb(255,0,0)" | "rgb(255,0,0)") ;;
    *) fail "the frame shows $DOT after the crash, not the user's palette (red for blue)" ;;
esac
pc_key alt-f2
pc_until 5 test "$(shown)" = 2 || fail "Alt+F2 does not switch after the crash"
pc_key alt-f1
pc_until 5 test "$(shown)" = 1 || fail "Alt+F1 does not switch back"

# SIGKILL at the prompt: nothing of the gate runs any more, the kernel gives switching back.
# SysRq stays off: nothing is left to put it back.
pc_sh_quiet "printf '\\033[H\\033[2J' >/dev/tty1"
pc_run 'accessgate --all-consoles'
pc_wait_screen "ENTER PASSWORD?"
[ "$(pc_sh 'cat /proc/sys/kernel/sysrq')" = 0 ] || fail "SysRq is not off while the gate runs"
pc_sh_quiet "kill -KILL $GATE_PID"
KILL_STATUS="$(pc_status 20)"
pc_key alt-f2
pc_until 5 test "$(shown)" = 2 || fail "Alt+F2 does not switch after a SIGKILL"
SYSRQ_AFTER_KILL="$(pc_sh 'cat /proc/sys/kernel/sysrq')"
pc_sh_quiet "echo $SYSRQ_BEFORE >/proc/sys/kernel/sysrq"

pc_speaker_recording "$PC_WORK/speaker-48k.wav"
"$MEASURE" "$PC_WORK/speaker-48k.wav" >"$PC_WORK/tones.txt" || fail "the recording can't be read"
# The beep cut short, and nothing after it: the recording holds only what sounded.
awk '$1 == "tone" { n++; ms += $3 } END { exit !(n == 1 && ms > 20 && ms < 230) }' \
    "$PC_WORK/tones.txt" || fail "the speaker was not switched off at the crash: $(cat "$PC_WORK/tones.txt")"
pass "the beep cut at $(awk '{ print $3 }' "$PC_WORK/traced.txt") ms by SIGSEGV (recorded \
$(awk '{ print $3 }' "$PC_WORK/tones.txt") ms), speaker off, \
switching, SysRq and palette back; after SIGKILL switching works, SysRq left at $SYSRQ_AFTER_KILL, status $KILL_STATUS"
