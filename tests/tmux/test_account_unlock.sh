#!/bin/bash
# unlock = "account": the login prompt's entry checked as the account's own password
# through PAM, with PAM's test harness (pam_wrapper, whose pam_matrix module reads the
# passwords from a file of the test's) in place of the system's accounts. The right
# password, longer than 7 characters and with blanks inside, grants access with status
# 0; three wrong ones give three notices and three beeps, the fourth the lockout; a
# module that fails is a clear refusal, never an access; an account that does not exist
# is refused at start-up; no copy of an entry stays in memory once it is checked. With
# a delay after a failure (pam_faildelay, as pam_unix waits), the notice comes after it,
# and keys typed meanwhile are the start of the next entry. The times from Enter to the
# notice and to the access-granted screen are shown, not judged.
# The cases run side by side.
source "$(dirname "$0")/lib.sh"
use_accessgate
require date pgrep python3

WRAPPER="$(dpkg -L libpam-wrapper 2>/dev/null | grep '/libpam_wrapper\.so$' | head -n 1)"
MATRIX="$(dpkg -L libpam-wrapper 2>/dev/null | grep '/pam_matrix\.so$' | head -n 1)"
[ -n "$WRAPPER" ] && [ -n "$MATRIX" ] || { echo "SKIP: libpam-wrapper not installed"; exit 77; }
FAILDELAY="$(dpkg -L libpam-modules 2>/dev/null | grep '/pam_faildelay\.so$' | head -n 1)"
PROGRAM="$(basename "$ACCESSGATE")"
ACCOUNT="$(id -un)"
# Of letters rare in the text a process holds (its environment, paths), so that the
# memory scan's runs of five, at any stride, are not found there by chance.
RIGHT="qzvjxw kqyjvz 42"

# Every beep rings the pane's bell, and each bell adds a line to bells-SESSION.
cat >"$TMUX_CONF" <<CONF
set -g status off
set -g remain-on-exit on
set -g default-terminal "${TMUX_TERM:-tmux-256color}"
set -g monitor-bell on
set -g bell-action any
set-hook -g alert-bell "run-shell \"echo bell >> '$TMUX_WORK/bells-#{session_name}'\""
CONF

# services NAME MODULE_LINES: a folder of PAM service files for pam_wrapper, the gate's
# service and the fallback that PAM reads when a service has none (an argument in
# brackets may hold blanks).
services() {
    local folder="$TMUX_WORK/pam-$1"
    mkdir -p "$folder"
    printf '%s\n' "$2" >"$folder/accessgate"
    printf '%s\n' "$2" >"$folder/other"
    echo "$folder"
}
PASSDB="$TMUX_WORK/passdb"
printf '%s:%s:accessgate\n' "$ACCOUNT" "$RIGHT" >"$PASSDB"
GOOD="$(services good "auth required $MATRIX [passdb=$PASSDB]")"
# pam_matrix without a password file: the module cannot check anything.
BROKEN="$(services broken "auth required $MATRIX")"
# 1.5 s after a wrong password, which PAM varies by up to half either way.
DELAY_US=1500000
SLOW="$(services slow "auth optional $FAILDELAY delay=$DELAY_US
auth required $MATRIX [passdb=$PASSDB]")"

# account_settings FILE [ACCOUNT]: unlock = "account", beeps on the terminal's bell.
account_settings() {
    (
        umask 077
        printf 'unlock = "account"\n%sexit_key = "q"\n\n[sound]\noutput = "bell"\n' \
            "${2:+account = \"$2\"
}" >"$1"
    )
}

# A sanitizer's run-time does not go with pam_wrapper's deep binding of libpam. The
# variable that turns it off is PAM_WRAPPER_DISABLE_DEEPBIND, which pam_wrapper 1.1.4
# (Debian 12) reads under uid_wrapper's name.
SANITIZED_PRELOAD=""
[ -z "${ACCESSGATE_SANITIZED:-}" ] ||
    SANITIZED_PRELOAD="PAM_WRAPPER_DISABLE_DEEPBIND=1 UID_WRAPPER_DISABLE_DEEPBIND=1"

# start SESSION SERVICES [ACCOUNT]: the gate in its own session under pam_wrapper.
start() {
    local settings="$TMUX_WORK/settings-$1.toml"
    account_settings "$settings" "${3:-}"
    tmux_start_session "$1" "$(keep_pane "$(report_after_stderr \
        "ACCESSGATE_CONFIG=$(shell_quote "$settings") SDL_AUDIODRIVER=dummy $SANITIZED_PRELOAD \
LD_PRELOAD=$(shell_quote "$WRAPPER") PAM_WRAPPER=1 PAM_WRAPPER_SERVICE_DIR=$(shell_quote "$2") \
$(shell_quote "$ACCESSGATE")" \
        "$TMUX_WORK/stderr-$1")")"
}

bells() { cat "$TMUX_WORK/bells-$1" 2>/dev/null | wc -l; }
bells_are() { [ "$(bells "$1")" = "$2" ]; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

right() {
    start right "$GOOD"
    wait_for "ENTER PASSWORD?"
    send_text "$RIGHT"
    wait_for "ENTER PASSWORD? ****************"
    local start
    start="$(now_ms)"
    send_keys Enter
    wait_for "PASSWORD CORRECT"
    echo "Enter to the access-granted screen: $(($(now_ms) - start)) ms (polled every 50 ms)"
    wait_for "status=0 tty=same" 20
}

wrong() {
    start wrong "$GOOD"
    local n start
    for n in 1 2 3; do
        wait_for "ENTER PASSWORD?"
        wait_gone "INCORRECT TRY AGAIN"
        # Near misses: the password cut short, and one of 7 characters as the gate's own.
        case $n in
            1) send_text "${RIGHT% 42}" ;;
            2) send_text "correct" ;;
            3) send_text "$RIGHT " ;;
        esac
        start="$(now_ms)"
        send_keys Enter
        wait_for "INCORRECT TRY AGAIN"
        echo "Enter to notice $n: $(($(now_ms) - start)) ms (polled every 50 ms)"
        wait_until bells_are wrong "$n"
    done
    wait_gone "INCORRECT TRY AGAIN"
    send_text $'wrong4\r'
    wait_for "ACCESS DENIED!!!" 20
    [ "$(bells wrong)" = 3 ] || fail "the fourth wrong entry beeped"
}

# PAM's delay after a wrong password holds the notice back; the keys typed meanwhile
# wait and then begin the next entry, which the rest of the password completes.
delayed() {
    [ -n "$FAILDELAY" ] || { echo "skip: pam_faildelay (libpam-modules) not installed"; return; }
    start slow "$SLOW"
    wait_for "ENTER PASSWORD?"
    local start waited
    send_text "wrong horse"
    wait_for "ENTER PASSWORD? ***********"
    start="$(now_ms)"
    send_keys Enter
    send_text "${RIGHT% 42}"
    wait_for "INCORRECT TRY AGAIN"
    waited=$(($(now_ms) - start))
    echo "Enter to the notice with a delay of $((DELAY_US / 1000)) ms: $waited ms"
    # At least the shortest delay PAM makes of it (pam_matrix alone answers in a few ms).
    ((waited >= DELAY_US / 2 / 1000)) || fail "the notice came after $waited ms, before the delay"
    wait_for "ENTER PASSWORD? *******"
    send_text " 42"$'\r'
    wait_for "PASSWORD CORRECT" 10
    wait_for "status=0 tty=same" 20
}

module_error() {
    start broken "$BROKEN"
    wait_for "ENTER PASSWORD?"
    send_text "$RIGHT"$'\r'
    wait_for "status=1 tty=same"
    grep -qF "accessgate: cannot check the password of account $ACCOUNT with PAM service accessgate:" \
        "$TMUX_WORK/stderr-broken" || fail "no clear line: $(cat "$TMUX_WORK/stderr-broken")"
    ! capture | grep -qF "PASSWORD CORRECT" || fail "a failed module granted access"
}

unknown_account() {
    start unknown "$GOOD" "no-such-account-of-accessgate"
    wait_for "status=2 tty=same"
    grep -qF "account no-such-account-of-accessgate is not in the system's accounts" \
        "$TMUX_WORK/stderr-unknown" || fail "no clear line: $(cat "$TMUX_WORK/stderr-unknown")"
    ! capture | grep -qF "ENTER PASSWORD?" || fail "the gate started"
}

# memory STATE: once an entry is checked, no stretch of it is in the gate's memory.
memory() {
    [ "$(id -u)" = 0 ] || { echo "skip: reading another process's memory needs root"; return; }
    [ -z "${ACCESSGATE_SANITIZED:-}" ] || { echo "skip: a sanitized build's memory"; return; }
    local entry pid
    start "memory-$1" "$GOOD"
    wait_for "ENTER PASSWORD?"
    case "$1" in
        notice) entry="vqjzx kwyq 17"; send_text "$entry"$'\r'; wait_for "INCORRECT TRY AGAIN" ;;
        granted) entry="$RIGHT"; send_text "$entry"$'\r'; wait_for "PASSWORD CORRECT" ;;
    esac
    pid="$(program_pid "$PROGRAM")" || fail "no program process"
    kill -STOP "$pid"
    wait_until [ "$(process_state "$pid")" = T ]
    # pam_matrix keeps the line of its password file that it read last, which holds the
    # right password: that copy is the harness's, not the gate's.
    entry_not_in_memory "$pid" "$entry" --except "$ACCOUNT:$RIGHT:accessgate"
    kill -KILL "$pid"
}

if (($# > 0)); then
    run_cases "$@"
else
    run_cases right wrong delayed module_error unknown_account "memory notice" "memory granted"
fi
