#!/bin/bash
# unlock = "account" with the system's real PAM: the service file the package installs
# (common-auth, pam_unix) and an account of the test's own, which lives only in a
# private mount namespace: copies of /etc/passwd, /etc/shadow, /etc/group and /etc/pam.d
# with the account added are mounted over the real ones there, so no account of the
# machine is touched. The gate run as root names the account (as the console unit
# does): the right password grants access with status 0, three wrong ones give three
# notices, each after pam_unix's delay, and no copy of an entry stays in memory; the
# password holds a comma, so it is typed inside double quotes, as the field asks. The
# gate run as the account itself checks its own password through pam_unix's helper.
# The times from Enter to the notice and to the access-granted screen are shown, not
# judged. Needs root (a mount namespace).
source "$(dirname "$0")/lib.sh"
use_accessgate
require unshare mount mkpasswd setpriv python3 pgrep
[ "$(id -u)" = 0 ] || { echo "SKIP: a private mount namespace needs root"; exit 77; }
[ -f /etc/pam.d/common-auth ] || { echo "SKIP: no /etc/pam.d/common-auth"; exit 77; }

# Once, the whole test moves into a mount namespace of its own, whose mounts go with it.
if [ -z "${ACCOUNT_UNLOCK_NAMESPACE:-}" ]; then
    tmux_stop
    trap - EXIT
    exec unshare --mount --propagation private env ACCOUNT_UNLOCK_NAMESPACE=1 "$0" "$@"
fi

PROGRAM="$(basename "$ACCESSGATE")"
NAME=accessgate-test
ID=64999
# With a comma, which ends the field unless it is typed inside double quotes.
RIGHT="Qz7 vX2k9,wJt"
TYPED_RIGHT="\"$RIGHT\""
ETC="$TMUX_WORK/etc"
HOME_DIR="$TMUX_WORK/home"

# The account, in copies of the system's files mounted over them in this namespace.
getent passwd "$NAME" >/dev/null && fail "an account $NAME exists already"
mkdir -p "$ETC" "$HOME_DIR/cfg"
cp /etc/passwd /etc/group "$ETC/"
cp /etc/shadow "$ETC/shadow" 2>/dev/null || : >"$ETC/shadow"
cp -a /etc/pam.d "$ETC/pam.d"
cp "$ACCESSGATE_SOURCE_DIR/packaging/pam/accessgate" "$ETC/pam.d/accessgate"
printf '%s:x:%d:%d:accessgate test:%s:/bin/sh\n' "$NAME" "$ID" "$ID" "$HOME_DIR" >>"$ETC/passwd"
printf '%s:x:%d:\n' "$NAME" "$ID" >>"$ETC/group"
printf '%s:%s:19000:0:99999:7:::\n' "$NAME" "$(mkpasswd -m yescrypt "$RIGHT")" >>"$ETC/shadow"
chown root:shadow "$ETC/shadow" 2>/dev/null || true
chmod 640 "$ETC/shadow"
for file in passwd group shadow pam.d; do
    mount --bind "$ETC/$file" "/etc/$file" || fail "cannot mount the copy of /etc/$file"
done
getent passwd "$NAME" >/dev/null || fail "the account is not seen in the namespace"

# settings FILE [ACCOUNT]: unlock = "account", silent.
settings() {
    (
        umask 077
        printf 'unlock = "account"\n%sexit_key = "q"\n\n[sound]\noutput = "off"\n' \
            "${2:+account = \"$2\"
}" >"$1"
    )
}
ROOT_SETTINGS="$TMUX_WORK/root.toml"
settings "$ROOT_SETTINGS" "$NAME"
OWN_SETTINGS="$HOME_DIR/cfg/settings.toml"
settings "$OWN_SETTINGS"
chown -R "$ID:$ID" "$HOME_DIR"
chmod 700 "$HOME_DIR/cfg"
# The account passes through the test's folder to its home.
chmod 711 "$TMUX_WORK"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# enter TEXT WAITED_FOR: types TEXT and Enter; prints the time until WAITED_FOR shows.
enter() {
    local start
    send_text "$1"
    wait_for "ENTER PASSWORD? $(printf '%*s' "${#1}" '' | tr ' ' '*')"
    start="$(now_ms)"
    send_keys Enter
    wait_for "$2" 10
    echo $(($(now_ms) - start))
}

# As root, the account named: pam_unix reads the shadow file itself.
as_root() {
    tmux_start_session root "$(keep_pane "$(report_after \
        "ACCESSGATE_CONFIG='$ROOT_SETTINGS' SDL_AUDIODRIVER=dummy '$ACCESSGATE'")")"
    wait_for "ENTER PASSWORD?"
    local n ms
    for n in 1 2 3; do
        wait_gone "INCORRECT TRY AGAIN"
        # The password without its quotes is only what comes before the comma.
        case $n in
            1) ms="$(enter "$RIGHT" "INCORRECT TRY AGAIN")" || exit 1 ;;
            *) ms="$(enter "wrong $n" "INCORRECT TRY AGAIN")" || exit 1 ;;
        esac
        echo "root, Enter to notice $n: $ms ms (polled every 50 ms)"
        # pam_unix waits 2 s after a failure, varied by up to half either way.
        ((ms >= 900)) || fail "notice $n came after $ms ms, without pam_unix's delay"
    done
    wait_gone "INCORRECT TRY AGAIN"
    ms="$(enter "$TYPED_RIGHT" "PASSWORD CORRECT")" || exit 1
    echo "root, Enter to the access-granted screen: $ms ms (polled every 50 ms)"
    wait_for "status=0 tty=same" 20
}

# As the account itself: pam_unix asks its setgid helper, unix_chkpwd.
as_the_account() {
    setpriv --reuid="$ID" --regid="$ID" --clear-groups test -x "$ACCESSGATE" || {
        echo "skip: the account cannot run $ACCESSGATE from here"
        return
    }
    tmux_start_session own "$(keep_pane "$(report_after \
        "HOME='$HOME_DIR' ACCESSGATE_CONFIG='$OWN_SETTINGS' SDL_AUDIODRIVER=dummy \
setpriv --reuid=$ID --regid=$ID --clear-groups '$ACCESSGATE'")")"
    wait_for "ENTER PASSWORD?"
    local ms
    ms="$(enter "not it" "INCORRECT TRY AGAIN")" || exit 1
    echo "the account's own gate, Enter to the notice: $ms ms (polled every 50 ms)"
    wait_gone "INCORRECT TRY AGAIN"
    ms="$(enter "$TYPED_RIGHT" "PASSWORD CORRECT")" || exit 1
    echo "the account's own gate, Enter to the access-granted screen: $ms ms"
    wait_for "status=0 tty=same" 20
}

# memory STATE: once an entry is checked, no stretch of it is in the gate's memory.
memory() {
    [ -z "${ACCESSGATE_SANITIZED:-}" ] || { echo "skip: a sanitized build's memory"; return; }
    local entry pid
    tmux_start_session "memory-$1" "$(keep_pane "$(report_after \
        "ACCESSGATE_CONFIG='$ROOT_SETTINGS' SDL_AUDIODRIVER=dummy '$ACCESSGATE'")")"
    wait_for "ENTER PASSWORD?"
    case "$1" in
        notice) entry="Hb4 mY8rq 31"; enter "$entry" "INCORRECT TRY AGAIN" >/dev/null ;;
        granted) entry="$RIGHT"; enter "$TYPED_RIGHT" "PASSWORD CORRECT" >/dev/null ;;
    esac
    pid="$(program_pid "$PROGRAM")" || fail "no program process"
    kill -STOP "$pid"
    wait_until [ "$(process_state "$pid")" = T ]
    entry_not_in_memory "$pid" "$entry"
    kill -KILL "$pid"
}

run_cases as_root as_the_account "memory notice" "memory granted"
