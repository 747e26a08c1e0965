#!/bin/bash
# The gate as the locker of a terminal multiplexer, in the pane of an outer tmux that
# plays the user's terminal: a nested tmux client whose lock-command is the gate, and
# a GNU screen session whose LOCKPRG is the gate. Locking shows the login screen in the
# client's terminal, a wrong entry gives the notice and the question again, the right
# password gives the session back intact, and the outer terminal's settings are as
# they were once the multiplexer has ended.
source "$(dirname "$0")/lib.sh"
use_accessgate
require screen

INNER_SOCKET="$TMUX_SOCKET_BASE-inner"
export SCREENDIR="$TMUX_WORK/screens"
mkdir -m 700 "$SCREENDIR"
SCREEN_SESSION="accessgate-locker-$$"
cleanup() {
    tmux -L "$INNER_SOCKET" kill-server >/dev/null 2>&1 || true
    screen -S "$SCREEN_SESSION" -X quit >/dev/null 2>&1 || true
    tmux_stop
}
trap cleanup EXIT

# The session's own shell, which prints MARK when it starts.
MARK="THE SESSION BEHIND THE GATE"
SESSION_SHELL="echo '$MARK'; exec sh"

# multiplexer_ended: the outer terminal's line once the multiplexer has ended.
outer_command() {
    printf '%s\n' "before=\$(stty -g); $1; after=\$(stty -g)" \
        'if [ "$before" = "$after" ]; then echo "ended tty=same"; else echo "ended tty=changed"; fi' \
        'exec cat >/dev/null'
}

# One locking, from the login screen to the session back.
gate_round() {
    wait_for "ENTER PASSWORD?"
    wait_until frame_row 1
    wait_until frame_row 25
    capture | grep -qF "$MARK" && fail "the session shows through the gate"
    send_text "letmeon"
    send_keys Enter
    wait_for "INCORRECT TRY AGAIN"
    wait_until inside_frame_is 10 "$(printf '%23s%s' '' 'ENTER PASSWORD? ')"
    send_text "letmein"
    send_keys Enter
    wait_for "PASSWORD CORRECT"
    # The session, redrawn as it was, and still running its shell.
    wait_for "$MARK" 20
    wait_gone "ENTER PASSWORD?"
    send_text "echo still-\$((40 + 2))"
    send_keys Enter
    wait_for "still-42"
}

# --- tmux: lock-command ---
TMUX_TEST_NAME="test_locker[tmux]"
cat >"$TMUX_WORK/inner.conf" <<CONF
set -g status off
set -g lock-command "$ACCESSGATE_RUN"
CONF
tmux_start "$(outer_command "TMUX= tmux -u -L $INNER_SOCKET -f $(shell_quote "$TMUX_WORK/inner.conf") new-session \"$SESSION_SHELL\"")"
wait_for "$MARK"
tmux -L "$INNER_SOCKET" lock-client || fail "tmux lock-client failed"
gate_round
tmux -L "$INNER_SOCKET" kill-server
wait_for "ended tty=same"
echo "ok: tmux"

# --- GNU screen: LOCKPRG ---
TMUX_TEST_NAME="test_locker[screen]"
printf 'startup_message off\n' >"$TMUX_WORK/screenrc"
# screen runs LOCKPRG itself, without a shell or arguments: the settings come from
# its environment.
tmux_restart "$(outer_command "ACCESSGATE_CONFIG=$(shell_quote "$SETTINGS") SDL_AUDIODRIVER=dummy LOCKPRG=$(shell_quote "$ACCESSGATE") screen -c $(shell_quote "$TMUX_WORK/screenrc") -S $SCREEN_SESSION sh -c \"$SESSION_SHELL\"")"
wait_for "$MARK"
screen -S "$SCREEN_SESSION" -X lockscreen || fail "screen lockscreen failed"
gate_round
screen -S "$SCREEN_SESSION" -X quit
wait_for "ended tty=same"
echo "ok: screen"

TMUX_TEST_NAME=test_locker
pass
