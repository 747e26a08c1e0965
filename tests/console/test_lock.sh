#!/bin/bash
# Every console held with --all-consoles, tried as someone at the keyboard would: Alt+F2,
# Ctrl+Alt+F2, Alt+Right and Alt+Left at the prompt, during the lockout and on the fake
# crash screen leave the gate's console shown; SysRq is 0 while the gate runs (it runs as
# root); after the right password SysRq has its old value and the same keys switch again.
# A second gate on another console with the lock refuses in one line, with status 2.
source "$(dirname "$0")/pc_lib.sh"
PROBE="${CONSOLE_PROBE:?CONSOLE_PROBE not set}"

SWITCH_KEYS="alt-f2 ctrl-alt-f2 alt-right alt-left ctrl-alt-f3"
pc_boot "$PROBE"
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

[ "$(pc_sh 'cat /proc/sys/kernel/sysrq')" = "$SYSRQ_BEFORE" ] || fail "SysRq not put back"
[ "$(pc_sh "$PROBE mode </dev/tty1")" = auto ] || fail "the console's switching not given back"
pc_key alt-f2
pc_until 5 test "$(shown)" = 2 || fail "Alt+F2 does not switch after the right password"
pc_key alt-f1
pc_until 5 test "$(shown)" = 1 || fail "Alt+F1 does not switch back"
pass "$TRIED switch attempts held; SysRq $SYSRQ_BEFORE, 0 while locked, $SYSRQ_BEFORE after; \
refusal on console 2: $REFUSAL"
