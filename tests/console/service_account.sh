#!/bin/bash
# unlock = "account" at the console unit under real systemd, with the real pam_unix: as
# an administrator would, in the booted guest, the settings are set to an account's
# password while the account does not exist yet (accessgate-setup check refuses them,
# and so does the unit's gate, restarted with them: the reason on the console and in the
# journal, then the getty), then the account is made (useradd, chpasswd), check says
# which password unlocks and that the package's PAM service file is there, and the unit
# is started again. At the
# console: the gate's own former password is a wrong entry now and gives the notice,
# after pam_unix's delay, and pam_unix logs the failure for the account; the account's
# password, longer than the gate's own 7 characters, gives the access-granted screen,
# then the getty's login prompt, the unit inactive, not failed, and the console log
# level as the kernel booted with it (1 while the gate held). The times from Enter to
# each screen are taken inside the guest and shown.
source "$(dirname "$0")/systemd_pc.sh"

NAME=gatekeeper
PASSWORD=tulip42sky
UNIT=accessgate@tty1.service

# The guest's watch of console 1: prints its start on the guest's clock (uptime), then
# for each TEXT in turn the time it first shows. It polls /dev/vcs1 every 20 ms with the
# shell's own reads, so that no process started per look slows the gate it watches.
add_watcher() {
    cat >"$1/opt/test/watch_screen" <<'WATCH'
#!/bin/bash
fifo="$(mktemp -u /tmp/watch.XXXXXX)"
mkfifo "$fifo" && exec 3<>"$fifo" && rm -f "$fifo" || exit 1
now() { local seconds _; read -r seconds _ </proc/uptime; echo "$seconds"; }
echo "start $(now)"
for text in "$@"; do
    tries=3000
    until IFS= read -r -d '' -N 2000 screen </dev/vcs1; [[ "$screen" == *"$text"* ]]; do
        ((--tries > 0)) || { echo "missing $text"; exit 1; }
        read -r -t 0.02 -u 3 || :
    done
    echo "shown $(now) $text"
done
WATCH
    chmod 755 "$1/opt/test/watch_screen"
}

spc_boot add_watcher
# What PAM needs is in the root debootstrap makes (minbase holds every package of
# priority "required": libpam-runtime's common-auth, libpam-modules' pam_unix, passwd).
pc_sh_quiet 'ls /lib/*/security/pam_unix.so /etc/pam.d/common-auth' ||
    fail "the guest has no pam_unix or no common-auth"
pc_wait_screen "ENTER PASSWORD?" 60
pc_sh 'grep -q "^@include common-auth" /etc/pam.d/accessgate' ||
    fail "the package's /etc/pam.d/accessgate does not include common-auth"

# Settings that name an account before it exists: refused.
pc_sh_quiet "printf 'unlock = \"account\"\naccount = \"$NAME\"\nexit_key = \"q\"\n\n[sound]\noutput = \"off\"\n' \
>/etc/accessgate/settings.toml"
CHECK="$(pc_sh 'accessgate-setup check 2>&1')" && fail "check accepted a missing account: $CHECK"
printf '%s\n' "$CHECK" | grep -q "$NAME" || fail "check's refusal does not name the account: $CHECK"
# The unit restarted with them: the gate refuses to start, with the reason on the console
# and in the journal, and the getty comes.
pc_sh_quiet "timeout 20 systemctl restart $UNIT" || fail "the restart failed"
journal_refusal() { pc_sh "journalctl -b -o cat -u $UNIT" | grep -m 1 "^accessgate: .*account $NAME"; }
pc_until 30 journal_refusal >/dev/null ||
    fail "the journal holds no refusal: $(pc_sh "journalctl -b -o cat -u $UNIT | tail -n 5")"
REFUSAL="$(journal_refusal)"
# (the rows joined: the line is longer than one)
on_console() { pc_screen_text | tr -d '\n' | grep -qF -- "$REFUSAL"; }
pc_until 10 on_console || fail "the refusal is not on the console: $(pc_screen_text)"
pc_key ret
pc_wait_screen "login:" 30
[ "$(spc_unit)" = "success inactive dead " ] || fail "after the refusal the unit is $(spc_unit)"

pc_sh_quiet "useradd -m $NAME" || fail "useradd failed"
pc_sh_quiet "echo '$NAME:$PASSWORD' | chpasswd" || fail "chpasswd failed"
CHECK="$(pc_sh 'accessgate-setup check 2>&1')" || fail "check refused the settings: $CHECK"
printf '%s\n' "$CHECK" | grep -qF "Unlock:        the password of account $NAME, checked by PAM service accessgate" ||
    fail "check does not say which password unlocks: $CHECK"
printf '%s\n' "$CHECK" | grep -qF "PAM service:   /etc/pam.d/accessgate exists" ||
    fail "check does not find the service file: $CHECK"

# The unit started again, as the administrator would; the getty leaves tty1 to it.
pc_sh_quiet "timeout 20 systemctl start $UNIT" || fail "the start failed"
pc_wait_screen "ENTER PASSWORD?" 30
[ "$(spc_unit)" = "success active running " ] || fail "after the start the unit is $(spc_unit)"
GATE_PID="$(pc_sh "systemctl show -p MainPID --value $UNIT")"
# The unit's gate keeps the kernel's messages off the console too: its log level is 1
# while the gate holds, and the boot's own (loglevel= on the kernel's command line) after.
level() { pc_sh "awk '{ print \$1 }' /proc/sys/kernel/printk"; }
BOOT_LEVEL="$(pc_sh "sed -n 's/.*loglevel=\([0-9]\).*/\1/p' /proc/cmdline")"
LEVEL_HELD="$(level)"
[ "$LEVEL_HELD" = 1 ] || fail "the console log level is $LEVEL_HELD while the unit's gate runs"

# watched SCREEN...: the guest's watch has seen every SCREEN.
watched() { pc_sh_quiet "test \"\$(grep -c '^shown' /tmp/watch)\" = $#"; }
# enter TEXT SCREEN...: TEXT typed (its masked echo waited for), then Enter; prints the
# seconds from just before the Enter to each SCREEN, on the guest's clock (the Enter's
# own way in through the monitor included).
enter() {
    local text="$1"
    shift
    pc_type "$text"
    pc_wait_screen "ENTER PASSWORD? $(printf '%*s' "${#text}" '' | tr ' ' '*')" 30
    pc_sh_quiet 'rm -f /tmp/watch'
    pc_sh_quiet "$(printf "'%s' " /opt/test/watch_screen "$@")>/tmp/watch 2>&1 </dev/null &"
    pc_until 10 pc_sh_quiet 'grep -q ^start /tmp/watch' || fail "the watch did not start"
    pc_key ret
    pc_until 60 watched "$@" || fail "after $text: $(pc_sh 'cat /tmp/watch'; pc_screen_text)"
    pc_sh 'cat /tmp/watch' | awk '
        $1 == "start" { start = $2 }
        $1 == "shown" { printf "%.2f ", $2 - start }'
}

WRONG_TIMES="$(enter letmein "INCORRECT TRY AGAIN")" || exit 1
pc_sh "journalctl -b -o cat -u $UNIT" |
    grep -q "pam_unix(accessgate:auth): authentication failure.* user=$NAME" ||
    fail "pam_unix logged no failure for $NAME: $(pc_sh "journalctl -b -o cat -u $UNIT | tail -n 5")"
[ "$(pc_sh "systemctl show -p MainPID --value $UNIT")" = "$GATE_PID" ] ||
    fail "the wrong entry did not stay with the same gate"
gone() { ! pc_screen_text | grep -qF "INCORRECT TRY AGAIN"; }
pc_until 20 gone || fail "the notice stayed"

RIGHT_TIMES="$(enter "$PASSWORD" "PASSWORD CORRECT" "login:")" || exit 1
[ "$(spc_unit)" = "success inactive dead " ] || fail "after the account's password the unit is $(spc_unit)"
[ "$(pc_sh 'systemctl is-active getty@tty1.service')" = active ] || fail "no getty after the password"
[ "$(level)" = "$BOOT_LEVEL" ] || fail "after the password the console log level is $(level), not $BOOT_LEVEL"

read -r TO_GRANTED TO_LOGIN <<<"$RIGHT_TIMES"
pass "pam_unix for account $NAME: Enter to the notice ${WRONG_TIMES% } s (the gate's old password), \
Enter to the access-granted screen $TO_GRANTED s and to the login prompt $TO_LOGIN s (the account's); \
refused before the account existed: \"$REFUSAL\"; console log level $LEVEL_HELD while held, $BOOT_LEVEL after; check: $(printf '%s\n' "$CHECK" | grep '^Unlock:' | sed 's/  */ /g')"
