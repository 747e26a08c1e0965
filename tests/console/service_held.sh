#!/bin/bash
# accessgate@tty1.service under real systemd, from the package: the consoles held from
# one gate to the next. While a probe in the guest tries to switch to console 2 every
# few milliseconds and watches whether a gate process runs, the gate is restarted
# (systemctl restart), killed (SIGKILL), crashed (SIGSEGV) and upgraded (dpkg -i of the
# package again, whose maintainer scripts restart it): no try may get through, and there
# must have been a time without a gate, or the case proved nothing. Then what the unit's
# end gives back: after a kill, a restart and the right password, SysRq has its boot
# value and the kernel's console log level is back; after a stop, and after a stop while
# systemd waits to start a killed gate again, switching works and the getty is there;
# likewise after a restart onto refused settings and the package's removal, and after a
# release that failed.
source "$(dirname "$0")/systemd_pc.sh"

# The package itself in the guest, for the upgrade; SysRq set at boot to a value of the
# test's own (the kernel's default is 438), which the gates must give back.
BOOT_SYSRQ=176
prepare() {
    cp "$SPC_DEB" "$1/opt/test/accessgate.deb"
    echo "kernel.sysrq = $BOOT_SYSRQ" >"$1/etc/sysctl.d/50-test-sysrq.conf"
}
spc_boot prepare
pc_wait_screen "ENTER PASSWORD?" 60

UNIT=accessgate@tty1.service
HOLD=accessgate-consoles@tty1.service
PROCS=/sys/fs/cgroup/system.slice/system-accessgate.slice/$UNIT/cgroup.procs
# The console log level of the kernel's command line (loglevel=3).
BOOT_LOGLEVEL=3

sysrq() { pc_sh 'cat /proc/sys/kernel/sysrq'; }
loglevel() { pc_sh 'cut -f 1 /proc/sys/kernel/printk'; }
[ "$(sysrq)" = 0 ] || fail "SysRq is $(sysrq) while the gate holds the consoles"
[ "$(loglevel)" -lt "$BOOT_LOGLEVEL" ] || fail "the kernel's messages reach the held console"

restarts() { pc_sh "systemctl show -p NRestarts --value $UNIT"; }
restarted_since() { [ "$(restarts)" -gt "$1" ]; }
# The gate back, holding the consoles, its companion unit still active.
expect_gate() {
    pc_wait_screen "ENTER PASSWORD?" 60
    [ "$(spc_mode)" = process ] || fail "after $1 the consoles are not held"
    [ "$(pc_sh "systemctl is-active $HOLD")" = active ] || fail "after $1 $HOLD is not active"
}

# held WHAT COMMAND: COMMAND run in the guest while the probe tries to switch, then the
# gate back. Adds "WHAT: no gate for T ms, K of N switches" to FIGURES.
FIGURES=""
held() {
    pc_sh_quiet "rm -f /tmp/switches; /opt/test/console_probe switches $PROCS 90000 \
        </dev/null >/tmp/switches 2>&1 &"
    PC_SH_TIMEOUT=150 pc_sh_quiet "$2" || fail "$1: '$2' failed"
    # The probe ends two seconds after the first gate that follows a time without one.
    pc_until 120 pc_sh_quiet 'test -s /tmp/switches' || fail "$1: the probe did not end"
    local result attempts switched gaps gap
    result="$(pc_sh 'cat /tmp/switches')"
    read -r _ attempts _ switched _ gaps _ gap <<<"$result"
    [ "$gaps" -ge 1 ] 2>/dev/null || fail "$1: never a time without a gate ($result)"
    [ "$switched" = 0 ] || fail "$1: $switched of $attempts switches got through ($result)"
    expect_gate "$1"
    FIGURES="$FIGURES; $1: no gate for $gap ms, $switched of $attempts switches"
}

held "restart" "timeout 60 systemctl restart $UNIT"
for signal in KILL SEGV; do
    held "SIG$signal" "systemctl kill -s $signal --kill-who=main $UNIT"
done
held "upgrade" 'timeout 120 dpkg -i /opt/test/accessgate.deb >/tmp/dpkg.log 2>&1'
[ "$(sysrq)" = 0 ] || fail "SysRq is $(sysrq) after the upgrade"

# given_back WHAT: the companion unit stopped cleanly, SysRq and the log level as at
# boot, no record left, the getty on tty1 and switching free.
released() { [ "$(pc_sh "systemctl is-active $HOLD")" = inactive ]; }
given_back() {
    pc_until 60 released || fail "after $1 $HOLD is $(pc_sh "systemctl is-active $HOLD")"
    [ "$(sysrq)" = "$BOOT_SYSRQ" ] || fail "after $1 SysRq is $(sysrq), not $BOOT_SYSRQ"
    [ "$(loglevel)" = "$BOOT_LOGLEVEL" ] || fail "after $1 the log level is $(loglevel)"
    pc_sh_quiet 'test ! -e /run/accessgate' || fail "after $1 the record is still there"
    pc_wait_screen "login:" 60
    local result
    result="$(pc_sh "/opt/test/console_probe switches $PROCS 500 </dev/null")"
    read -r _ _ _ switched _ <<<"$result"
    [ "$switched" -ge 1 ] 2>/dev/null || fail "after $1 no switch gets through ($result)"
    pc_until 20 pc_sh_quiet '[ "$(/opt/test/console_probe shown </dev/tty1)" = 1 ]' ||
        fail "after $1 console 1 is not shown again"
}

# A kill (SysRq at 0 when the gate died), a restart, then the right password.
before="$(restarts)"
pc_sh_quiet "systemctl kill -s KILL --kill-who=main $UNIT"
pc_until 30 restarted_since "$before" || fail "the SIGKILL did not restart the gate"
expect_gate "a SIGKILL"
pc_sh_quiet "timeout 60 systemctl restart $UNIT" || fail "the restart failed"
expect_gate "a restart after a SIGKILL"
pc_type letmein
pc_key ret
given_back "the right password"

# A stop.
pc_sh_quiet "systemctl start $UNIT"
expect_gate "a start"
pc_sh_quiet "timeout 60 systemctl stop $UNIT" || fail "the stop failed"
given_back "a stop"

# The kernel's messages turned off by the administrator before the gate (dmesg -D): the
# unit's end leaves them off, and dmesg -E still turns them on.
pc_sh_quiet 'dmesg -D'
LEAST="$(pc_sh 'cut -f 3 /proc/sys/kernel/printk')"
pc_sh_quiet "systemctl start $UNIT"
expect_gate "a start after dmesg -D"
pc_sh_quiet "timeout 60 systemctl stop $UNIT" || fail "the stop failed"
pc_until 60 released || fail "after a stop $HOLD is $(pc_sh "systemctl is-active $HOLD")"
[ "$(loglevel)" = "$LEAST" ] || fail "the unit's end undid dmesg -D: the log level is $(loglevel)"
pc_sh_quiet 'dmesg -E'
[ "$(loglevel)" = "$BOOT_LOGLEVEL" ] || fail "after dmesg -E the log level is $(loglevel)"
pc_wait_screen "login:" 60

# A stop while systemd waits to start a killed gate again (systemd goes straight to the
# end there, without the gate's end script): the wait made long enough to stop in it.
pc_sh_quiet "mkdir -p /run/systemd/system/$UNIT.d &&
    printf '[Service]\\nRestartSec=60\\n' >/run/systemd/system/$UNIT.d/slow.conf &&
    systemctl daemon-reload"
pc_sh_quiet "systemctl start $UNIT"
expect_gate "a start"
pc_sh_quiet "systemctl kill -s KILL --kill-who=main $UNIT"
waits_to_restart() { [ "$(pc_sh "systemctl show -p SubState --value $UNIT")" = auto-restart ]; }
pc_until 30 waits_to_restart || fail "systemd does not wait to start the killed gate again"
pc_sh_quiet "timeout 60 systemctl stop $UNIT" || fail "the stop while waiting failed"
given_back "a stop while systemd waits to start a killed gate again"
pc_sh_quiet "rm -r /run/systemd/system/$UNIT.d && systemctl daemon-reload"

# A restart onto settings the gate refuses: the consoles given back once its line is read.
pc_sh_quiet "systemctl start $UNIT"
expect_gate "a start"
pc_sh_quiet 'cp /etc/accessgate/settings.toml /tmp/settings.toml'
pc_sh_quiet "echo 'password = 1' >/etc/accessgate/settings.toml"
pc_sh_quiet "timeout 60 systemctl restart $UNIT" || fail "the restart onto refused settings failed"
pc_wait_screen "Press Enter for the login prompt." 30
pc_key ret
given_back "a restart onto refused settings"
pc_sh_quiet 'cp /tmp/settings.toml /etc/accessgate/settings.toml'

# The package removed while the gate holds the consoles: its maintainer scripts stop the
# gate and give the consoles back while the release program is there. Installed again
# (an install, not an upgrade), it starts no gate by itself.
pc_sh_quiet "systemctl start $UNIT"
expect_gate "a start"
PC_SH_TIMEOUT=150 pc_sh_quiet 'dpkg -r accessgate >/tmp/dpkg.log 2>&1' ||
    fail "dpkg -r failed: $(pc_sh 'tail -n 5 /tmp/dpkg.log')"
given_back "the package's removal"
PC_SH_TIMEOUT=150 pc_sh_quiet 'dpkg -i /opt/test/accessgate.deb >/tmp/dpkg.log 2>&1' ||
    fail "dpkg -i failed: $(pc_sh 'tail -n 5 /tmp/dpkg.log')"
[ "$(pc_sh "systemctl is-active $UNIT")" = inactive ] || fail "an install started the gate"

# The giving back failing (a damaged record): switching unlocked all the same, the
# companion unit failed with the reason in its journal, the getty there.
pc_sh_quiet "systemctl start $UNIT"
expect_gate "a start"
pc_sh_quiet 'echo damaged >/run/accessgate/consoles-held'
pc_sh_quiet "timeout 60 systemctl stop $UNIT" || fail "the stop failed"
pc_until 60 pc_sh_quiet "systemctl is-failed -q $HOLD" ||
    fail "a failed release leaves $HOLD $(pc_sh "systemctl is-active $HOLD")"
pc_sh "journalctl -b -o cat -u $HOLD" | grep -q '^accessgate-release: .*damaged' ||
    fail "the journal does not say why the release failed"
pc_wait_screen "login:" 60
result="$(pc_sh "/opt/test/console_probe switches $PROCS 500 </dev/null")"
read -r _ _ _ switched _ <<<"$result"
[ "$switched" -ge 1 ] 2>/dev/null || fail "after a failed release no switch gets through ($result)"
# Mended by hand, the release is tried again by starting the companion unit alone, which
# systemd stops again at once: it starts no gate.
pc_sh_quiet "printf 'console 1\\nsysrq 0\\n' >/run/accessgate/consoles-held"
pc_sh_quiet "systemctl start $HOLD"
pc_until 30 pc_sh_quiet 'test ! -e /run/accessgate' || fail "the release was not tried again"
[ "$(pc_sh "systemctl is-active $UNIT")" = inactive ] || fail "the companion unit started a gate"

pass "${FIGURES#; }"
