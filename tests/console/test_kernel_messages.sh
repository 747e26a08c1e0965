#!/bin/bash
# Kernel messages kept off the gate: the emulated PC boots with the kernel writing its
# messages to the virtual console shown as well as to the serial port, and its console
# log level at 7, as a kernel booted without "quiet" has it. Messages go in through
# /dev/kmsg at error level (<3>) and above.
# - With no gate, such a message shows on tty1 (the control).
# - While the gate holds the consoles the console log level is 1 (only emergencies),
#   and the same messages leave the gate's screen as it was, though the kernel logged
#   them.
# - After the right password, and after a SIGTERM, the level is 7 again and a message
#   shows on tty1 again.
# - After a SIGKILL nothing runs to put it back; the next gate keeps the level first
#   saved and puts 7 back at its end.
source "$(dirname "$0")/pc_lib.sh"

PC_CONSOLES="tty0 ttyS0" pc_boot
LEVEL_BEFORE=7
pc_sh_quiet "echo $LEVEL_BEFORE >/proc/sys/kernel/printk"
level() { pc_sh "awk '{ print \$1 }' /proc/sys/kernel/printk"; }
[ "$(level)" = "$LEVEL_BEFORE" ] || fail "cannot set the console log level: $(level)"

# kernel_message LEVEL TEXT: TEXT logged by the kernel at LEVEL, as a driver's would be.
kernel_message() {
    pc_sh_quiet "echo '<$1>accessgate-test: $2' >/dev/kmsg"
    pc_sh_quiet "dmesg | grep -qF 'accessgate-test: $2'" || fail "the kernel did not log \"$2\""
}
# shows_on_tty1 TEXT: TEXT on the first console within a few seconds.
# (the rows joined: a message may wrap)
on_tty1() { pc_screen_text | tr -d "\n" | grep -qF -- "$1"; }
shows_on_tty1() {
    pc_until 10 on_tty1 "$1" || fail "\"$1\" did not show on tty1: $(pc_screen_text)"
}

# The control: without a gate the kernel writes an error on the console shown.
pc_sh_quiet "printf '\\033[H\\033[J' >/dev/tty1"
kernel_message 3 "error before the gate"
shows_on_tty1 "error before the gate"

# gate_held: the gate at its prompt with the level lowered; sets LEVEL_HELD. (A gate
# ended by a signal leaves its screen: the console is cleared first.)
gate_held() {
    pc_sh_quiet "printf '\\033[H\\033[J' >/dev/tty1"
    pc_run 'accessgate --all-consoles'
    pc_wait_screen "ENTER PASSWORD?"
    LEVEL_HELD="$(level)"
    [ "$LEVEL_HELD" = 1 ] || fail "the console log level is $LEVEL_HELD while the gate runs"
}
# messages_kept_off: errors and alerts logged while the gate runs leave its screen as
# it was (the kernel would have written them where the gate's cursor is).
messages_kept_off() {
    local screen
    screen="$(pc_screen_text)"
    kernel_message 3 "error while held"
    kernel_message 1 "alert while held"
    pc_sh_quiet 'sleep 1'
    [ "$(pc_screen_text)" = "$screen" ] ||
        fail "a kernel message changed the gate's screen: $(pc_screen_text)"
}
# level_back HOW: the level as before, and the kernel's errors on tty1 again.
level_back() {
    [ "$(level)" = "$LEVEL_BEFORE" ] || fail "after $1 the console log level is $(level)"
    kernel_message 3 "error after $1"
    shows_on_tty1 "error after $1"
}
gate_pid() { pc_sh 'pidof accessgate'; }

gate_held
messages_kept_off
pc_type letmein
pc_key ret
STATUS="$(pc_status 30)"
[ "$STATUS" = 0 ] || fail "exit status $STATUS after the right password: $(pc_sh 'cat /tmp/stderr')"
level_back "the right password"

gate_held
messages_kept_off
pc_sh_quiet "kill -TERM $(gate_pid)"
STATUS="$(pc_status 30)"
[ "$STATUS" = 143 ] || fail "exit status $STATUS after SIGTERM"
level_back "a SIGTERM"

gate_held
pc_sh_quiet "kill -KILL $(gate_pid)"
STATUS="$(pc_status 30)"
[ "$STATUS" = 137 ] || fail "exit status $STATUS after SIGKILL"
LEVEL_KILLED="$(level)"
gate_held
pc_type letmein
pc_key ret
STATUS="$(pc_status 30)"
[ "$STATUS" = 0 ] || fail "exit status $STATUS after a SIGKILL and the right password"
level_back "a SIGKILL and the next gate"

pass "console log level $LEVEL_BEFORE before, $LEVEL_HELD while held (an error and an alert kept off the gate's screen), $LEVEL_BEFORE after the right password and after SIGTERM; $LEVEL_KILLED after SIGKILL, $LEVEL_BEFORE after the next gate"
