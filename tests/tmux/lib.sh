#!/bin/bash
# Helpers for tests that drive a real program in a tmux pane of exactly 80 x 25.
# Each test gets its own tmux server (its own socket) and a configuration without a
# status line, so the pane has all 25 rows. Waits are bounded polls, never fixed sleeps.
#
#   source "$(dirname "$0")/lib.sh"
#   tmux_start 'accessgate; echo status=$?; stty -a'
#   wait_for "ENTER PASSWORD?"
#   send_text letmein; send_keys Enter
#   ...
# tmux_stop runs on exit.

set -u

TMUX_TEST_NAME="${TMUX_TEST_NAME:-$(basename "$0" .sh)}"
TMUX_SOCKET="accessgate-${TMUX_TEST_NAME}-$$"
TMUX_WORK="$(mktemp -d "${TMPDIR:-/tmp}/accessgate-tmux.XXXXXX")"
TMUX_CONF="$TMUX_WORK/tmux.conf"
TMUX_PANE_TARGET="test:0.0"

tmux_cmd() { tmux -L "$TMUX_SOCKET" -f "$TMUX_CONF" "$@"; }

fail() {
    echo "FAIL: $*" >&2
    echo "--- pane ---" >&2
    tmux_cmd capture-pane -p -t "$TMUX_PANE_TARGET" >&2 2>/dev/null || true
    echo "------------" >&2
    exit 1
}

pass() {
    echo "PASS: $TMUX_TEST_NAME${1:+: $1}"
    exit 0
}

tmux_stop() {
    tmux_cmd kill-server >/dev/null 2>&1 || true
    rm -rf "$TMUX_WORK"
}
trap tmux_stop EXIT

# Skips the test (exit code 77) when something it needs is missing.
require() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool not found"; exit 77; }
    done
}

# tmux_start COMMAND: runs COMMAND (a shell command line) in a new 80 x 25 pane, with
# TERM=$TMUX_TERM (default tmux-256color). The pane stays after the command ends
# (remain-on-exit), so its last screen and status can be read.
tmux_start() {
    require tmux
    cat >"$TMUX_CONF" <<CONF
set -g status off
set -g remain-on-exit on
set -g default-terminal "${TMUX_TERM:-tmux-256color}"
CONF
    printf '%s\n' "$1" >"$TMUX_WORK/command.sh"
    tmux_cmd new-session -d -s test -x 80 -y 25 \
        "env TERM=${TMUX_TERM:-tmux-256color} sh $TMUX_WORK/command.sh" ||
        fail "tmux did not start"
}

# A command line that runs PROGRAM, then shows its exit status ("status=N") and
# whether the terminal's settings are the ones it found ("tty=same" or "tty=changed"),
# then keeps the pane alive until a line is typed (so the cursor can still be read)
# and shows that line ("left=..."): keys the program did not take.
report_after() {
    printf '%s\n' "before=\$(stty -g); $1; status=\$?; after=\$(stty -g)" \
        'if [ "$before" = "$after" ]; then tty=same; else tty=changed; fi' \
        'echo "status=$status tty=$tty"; read left; echo "left=$left"'
}

# The pane as text (one line a row).
capture() { tmux_cmd capture-pane -p -t "$TMUX_PANE_TARGET"; }
# The pane with its colours as escape sequences.
capture_colours() { tmux_cmd capture-pane -p -e -t "$TMUX_PANE_TARGET"; }
# One row (1-based) of the pane.
pane_row() { capture | sed -n "${1}p"; }

# A pane variable, e.g. pane_var cursor_flag, pane_var pane_dead_status.
pane_var() { tmux_cmd display -p -t "$TMUX_PANE_TARGET" "#{$1}"; }

# wait_for TEXT [TIMEOUT_SECONDS]: polls the pane every 0.05 s until TEXT shows.
wait_for() {
    local text="$1" timeout="${2:-10}"
    local tries=$((timeout * 20))
    while ((tries-- > 0)); do
        if capture | grep -qF -- "$text"; then
            return 0
        fi
        sleep 0.05
    done
    fail "timed out waiting for: $text"
}

# wait_gone TEXT [TIMEOUT_SECONDS]: polls until TEXT no longer shows.
wait_gone() {
    local text="$1" timeout="${2:-10}"
    local tries=$((timeout * 20))
    while ((tries-- > 0)); do
        if ! capture | grep -qF -- "$text"; then
            return 0
        fi
        sleep 0.05
    done
    fail "timed out waiting for this to go: $text"
}

# wait_until COMMAND... : polls until COMMAND succeeds (up to 10 s).
wait_until() {
    local tries=200
    while ((tries-- > 0)); do
        if "$@"; then
            return 0
        fi
        sleep 0.05
    done
    fail "timed out waiting until: $*"
}

pane_dead() { [ "$(pane_var pane_dead)" = 1 ]; }

# wait_exit [TIMEOUT_SECONDS]: waits for the pane's command to end; prints its status.
wait_exit() {
    local timeout="${1:-10}"
    local tries=$((timeout * 20))
    while ((tries-- > 0)); do
        if pane_dead; then
            pane_var pane_dead_status
            return 0
        fi
        sleep 0.05
    done
    fail "the program did not end"
}

# send_text TEXT: types TEXT literally. send_keys KEY...: tmux key names (Enter, Escape, Up).
send_text() { tmux_cmd send-keys -t "$TMUX_PANE_TARGET" -l -- "$1"; }
send_keys() { tmux_cmd send-keys -t "$TMUX_PANE_TARGET" "$@"; }

# row_is ROW TEXT: whether pane row ROW is exactly TEXT.
row_is() { [ "$(pane_row "$1")" = "$2" ]; }
# A row of 80 full blocks, the gate's frame.
FULL_BLOCKS="$(printf '█%.0s' $(seq 80))"

# The pid of the program running in the pane (the pane shell's child named NAME).
program_pid() {
    pgrep -n -P "$(pane_var pane_pid)" -x "$1"
}

# The state letter of process PID (R, S, T, ...).
process_state() { ps -o stat= -p "$1" | cut -c1; }

# resize_pane ROWS COLUMNS
resize_pane() { tmux_cmd resize-window -t test -x "$2" -y "$1"; }

# write_settings FILE PASSWORD EXIT_KEY [SOUND_OUTPUT]: a settings file of mode 600
# with a yescrypt hash of PASSWORD.
write_settings() {
    require mkpasswd
    local hash
    hash="$(mkpasswd -m yescrypt "$2")" || fail "mkpasswd failed"
    (
        umask 077
        printf 'password = "%s"\nexit_key = "%s"\n\n[sound]\noutput = "%s"\n' \
            "$hash" "$3" "${4:-off}" >"$1"
    )
    chmod 600 "$1"
}

# The accessgate executable and a settings file for it (password "letmein", exit key
# "q"), or a skip when the executable is not built.
use_accessgate() {
    ACCESSGATE="${ACCESSGATE_BIN:-}"
    [ -x "$ACCESSGATE" ] || { echo "SKIP: ACCESSGATE_BIN not set"; exit 77; }
    SETTINGS="$TMUX_WORK/settings.toml"
    write_settings "$SETTINGS" letmein q "${1:-off}"
    ACCESSGATE_RUN="ACCESSGATE_CONFIG=$SETTINGS SDL_AUDIODRIVER=dummy $ACCESSGATE"
}
