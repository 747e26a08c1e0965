#!/bin/bash
# accessgate --all-consoles run as root on a console where someone is logged in (root,
# through the getty, in the Debian root under systemd): the gate shows itself on a spare
# console and gives the user's back exactly as it was. The user's console has a palette
# of its own set with ESC ] P (which the kernel cannot read back) and red text on it;
# after the right password it is shown again with the same text and the same picture,
# dot for dot.
source "$(dirname "$0")/systemd_pc.sh"
command -v compare >/dev/null 2>&1 || skip "compare not found (Debian package imagemagick)"

# tty1 keeps its getty, and root logs in there without a password.
user_console() {
    systemctl --root="$1" disable accessgate@tty1.service >/dev/null 2>&1
    sed -i 's/^root:[^:]*:/root::/' "$1/etc/shadow"
}
spc_boot user_console
pc_wait_screen "login:" 60
pc_type root
pc_key ret
pc_until 30 pc_sh_quiet 'who | grep -q tty1' || fail "root did not log in on tty1"

# The user's own palette (entry 1 a pale green) and text in it.
pc_sh_quiet "printf '\\033]P1a0f0a0\\033[31mthe user text\\033[0m\\n' >/dev/tty1"
pc_wait_screen "the user text"
shown() { pc_sh '/opt/test/console_probe shown </dev/tty1'; }
pc_sh_quiet 'sleep 1'
TEXT_BEFORE="$(pc_screen_text)"
pc_screendump "$PC_WORK/before.ppm"

pc_sh_quiet "rm -f /tmp/status; sh -c 'export TERM=linux \
ACCESSGATE_CONFIG=/etc/accessgate/settings.toml; accessgate --all-consoles; echo \$? >/tmp/status' \
</dev/tty1 >/dev/tty1 2>/tmp/stderr &"
elsewhere() { [ "$(shown)" != 1 ]; }
pc_until 30 elsewhere || fail "the gate did not show a console of its own: $(pc_sh 'cat /tmp/stderr /tmp/status')"
SPARE="$(shown)"
shown_text() { pc_sh 'dd if=/dev/vcs bs=80 count=25 2>/dev/null | tr -c "\040-\176" " "; echo'; }
pc_until 30 eval 'shown_text | grep -q "ENTER PASSWORD?"' || fail "no gate on console $SPARE"
pc_screen_text | grep -q "ENTER PASSWORD?" && fail "the gate drew on the user's console"
pc_key alt-f1
pc_sh_quiet 'sleep 0.3'
[ "$(shown)" = "$SPARE" ] || fail "Alt+F1 left the gate"

pc_type letmein
pc_key ret
# -s: the shell makes the file before it writes the status into it.
pc_until 30 pc_sh_quiet 'test -s /tmp/status' || fail "the gate did not end"
[ "$(pc_sh 'cat /tmp/status')" = 0 ] || fail "the gate ended with $(pc_sh 'cat /tmp/status /tmp/stderr')"
[ "$(shown)" = 1 ] || fail "the user's console is not shown again"
[ "$(pc_screen_text)" = "$TEXT_BEFORE" ] || fail "the user's text changed: $(pc_screen_text)"
# The same picture, the cursor's blink aside: polled until a dump matches.
same_picture() {
    pc_screendump "$PC_WORK/after.ppm"
    [ "$(pc_differing_dots "$PC_WORK/before.ppm" "$PC_WORK/after.ppm")" = 0 ]
}
pc_until 20 same_picture || fail "the user's console does not look as before: \
$(pc_differing_dots "$PC_WORK/before.ppm" "$PC_WORK/after.ppm") dots differ"
pass "the gate on console $SPARE; console 1's text and palette the same after as before"
