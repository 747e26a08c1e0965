#!/bin/bash
# The settings file removed, or made writable by the group, while the gate runs: the
# running gate read it at start and goes on (the login works, status 0); the next
# start refuses with one line on standard error naming the file, status 2, and draws
# nothing at all.
source "$(dirname "$0")/lib.sh"
use_accessgate
require mkpasswd

ERR="$TMUX_WORK/second.err"
# The first run as report_after runs it, then a second start whose standard error
# goes to a file, shown after its status.
command_line() {
    printf '%s\n' "before=\$(stty -g); $ACCESSGATE_RUN; status=\$?; after=\$(stty -g)" \
        'if [ "$before" = "$after" ]; then tty=same; else tty=changed; fi' \
        'echo "status=$status tty=$tty"' \
        "$ACCESSGATE_RUN 2>$(shell_quote "$ERR"); echo \"second=\$?\"; cat $(shell_quote "$ERR"); read left; echo \"left=\$left\""
}

# change_case NAME COMMAND...: COMMAND changes the file at the prompt of the first run.
change_case() {
    local name="$1"
    shift
    TMUX_TEST_NAME="test_fault_settings_changed[$name]"
    write_settings "$SETTINGS" letmein q off
    rm -f "$ERR"
    tmux_restart "$(keep_pane "$(command_line)")"
    wait_for "ENTER PASSWORD?"
    "$@" || fail "could not change the settings file"
    send_text $'letmein\r'
    wait_for "PASSWORD CORRECT"
    wait_for "second=" 20
    wait_for "accessgate: " 5

    local message
    message="$(pane_text_from 3)"
    [ "$(pane_lines | head -n 2)" = $'status=0 tty=same\nsecond=2' ] ||
        fail "not the first run's status 0 and the second's 2 on a blank screen"
    [ "$(wc -l <"$ERR")" = 1 ] || fail "standard error is not one line"
    [ "$message" = "$(cat "$ERR")" ] || fail "the second start drew something: $message"
    [[ "$message" == "accessgate: settings file $SETTINGS: "?* ]] ||
        fail "the message does not name the file: $message"
    [ "$(pane_var cursor_flag)" = 1 ] || fail "the cursor was left hidden"
    send_keys Enter
    wait_for "left="
    echo "ok: $name: $message"
}

change_case removed rm -f "$SETTINGS"
change_case group-writable chmod g+w "$SETTINGS"
grep -qF "can be changed by group" "$ERR" || fail "the message does not say what is wrong"
TMUX_TEST_NAME=test_fault_settings_changed
pass
