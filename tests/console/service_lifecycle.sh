#!/bin/bash
# accessgate@tty1.service under real systemd, from the package, enabled as the manual
# says, tried in one boot as an administrator and someone at the keyboard would:
# - the gate on tty1 at boot, every console held;
# - systemctl restart: a fresh gate, no getty in between, the unit active;
# - SIGKILL and SIGSEGV: the gate comes back at its login screen, no getty, its
#   console still shown after an Alt+F2 between the two gates;
# - the right password: the getty's login prompt on a clean console (every cell in the
#   kernel's grey on black), the unit inactive, not failed;
# - systemctl stop: the same;
# - refused settings: the reason stays on the console, above a prompt, well past a
#   second, and is in the unit's journal; Enter gives the login prompt.
source "$(dirname "$0")/systemd_pc.sh"

spc_boot
BOOTED="$PC_BOOT_SECONDS"
pc_wait_screen "ENTER PASSWORD?" 60
AT_GATE="$(pc_sh 'cut -d " " -f 1 /proc/uptime')"
[ "$(spc_mode)" = process ] || fail "the gate at boot does not hold the consoles"

# started_gettys: how many times getty@tty1 started in this boot.
started_gettys() {
    pc_sh 'journalctl -b -o cat -u getty@tty1.service | grep -c "^Started getty@tty1" || :'
}
# expect_gate WHAT: the unit running the gate again, holding the consoles, no getty.
expect_gate() {
    pc_wait_screen "ENTER PASSWORD?" 30
    [ "$(spc_unit)" = "success active running " ] || fail "after $1 the unit is $(spc_unit)"
    [ "$(spc_mode)" = process ] || fail "after $1 the consoles are not held"
    [ "$(started_gettys)" = 0 ] || fail "after $1 the getty started on tty1"
}
# The unit's main process and how often systemd started it again.
main_pid() { pc_sh 'systemctl show -p MainPID --value accessgate@tty1.service'; }
restarts() { pc_sh 'systemctl show -p NRestarts --value accessgate@tty1.service'; }
restarted_since() { [ "$(restarts)" -gt "$1" ]; }

# A restart: the stop and the new start as one job, the getty left out.
OLD="$(main_pid)"
pc_sh_quiet 'timeout 20 systemctl restart accessgate@tty1.service' || fail "the restart failed"
expect_gate "a restart"
[ "$(main_pid)" != "$OLD" ] || fail "the restart left the same gate running"

# Killed and crashed: systemd's own restart.
for signal in KILL SEGV; do
    before="$(restarts)"
    pc_sh_quiet "systemctl kill -s $signal --kill-who=main accessgate@tty1.service" ||
        fail "systemctl kill -s $signal failed"
    pc_until 20 restarted_since "$before" || fail "a SIG$signal did not restart the gate"
    expect_gate "SIG$signal"
done

# Alt+F2 right after a kill: the switching lock that the killed gate left keeps it on
# the gate's console (and, were a switch made, the next gate would show its own console
# again rather than refuse and let the getty in).
before="$(restarts)"
pc_sh_quiet 'systemctl kill -s KILL --kill-who=main accessgate@tty1.service'
pc_key alt-f2
pc_until 20 restarted_since "$before" || fail "a SIGKILL did not restart the gate"
expect_gate "Alt+F2 between two gates"
[ "$(pc_sh '/opt/test/console_probe shown </dev/tty1')" = 1 ] || fail "the gate's console is not shown"

# clean_console WHAT: the getty's login prompt on tty1, every cell grey on black.
clean_console() {
    pc_wait_screen "login:" 30
    local attributes
    # /dev/vcsa1: rows, columns, cursor (4 bytes), then each cell's character and colours.
    attributes="$(pc_sh 'dd if=/dev/vcsa1 bs=4004 count=1 2>/dev/null | od -An -v -tx1 -j4 |
        tr -s " " "\n" | grep . | awk "NR % 2 == 0" | sort | uniq -c')"
    [ "$(printf '%s\n' "$attributes" | wc -l)" = 1 ] &&
        printf '%s\n' "$attributes" | grep -q ' 07$' ||
        fail "after $1 the console is not the kernel's grey on black: $attributes"
    [ "$(pc_sh 'systemctl is-active getty@tty1.service')" = active ] || fail "after $1 no getty"
    [ "$(spc_unit)" = "success inactive dead " ] || fail "after $1 the unit is $(spc_unit)"
}

pc_type letmein
pc_key ret
clean_console "the right password"

pc_sh_quiet 'systemctl start accessgate@tty1.service'
pc_wait_screen "ENTER PASSWORD?" 30
pc_sh_quiet 'timeout 20 systemctl stop accessgate@tty1.service' || fail "the stop failed"
clean_console "a stop"

# Settings refused: the reason readable on the console and in the journal.
pc_sh_quiet "echo 'password = 1' >/etc/accessgate/settings.toml"
pc_sh_quiet 'systemctl start accessgate@tty1.service'
pc_wait_screen "Press Enter for the login prompt." 30
REASON="$(pc_screen_text | grep -m 1 '^accessgate: ' | sed 's/ *$//')"
[ -n "$REASON" ] || fail "no reason on the console: $(pc_screen_text)"
pc_sh_quiet 'sleep 2'
pc_screen_text | grep -qF -- "$REASON" || fail "the reason was cleared within two seconds"
pc_sh 'journalctl -b -o cat -u accessgate@tty1.service' | grep -qF -- "$REASON" ||
    fail "the journal does not hold the reason: $REASON"
pc_key ret
clean_console "a refusal"

pass "booted in ${BOOTED} s, the gate at ${AT_GATE} s after the kernel started; restart, SIGKILL, SIGSEGV, password, stop and refusal as the unit promises"
