#!/bin/bash
# Ctrl-Z and typed keys while the program starts (it reads the settings and proves a
# costly password hash meanwhile): nothing stops it, under a shell with job control and
# without, and nothing typed is echoed. Once the program runs, the stop signals are
# ignored for good (the kernel acts on a stop signal before any program can ignore it,
# so the keys come from then on); the keys typed meanwhile become the entry, masked.
source "$(dirname "$0")/lib.sh"
require ps pgrep
HASH_COST=7 use_accessgate

PROGRAM="$(basename "$ACCESSGATE")"

# Whether process PID ignores SIGTSTP (bit 20 of SigIgn in /proc/PID/status).
ignores_stop() {
    local mask
    mask="$(awk '/^SigIgn:/ { print $2 }' "/proc/$1/status" 2>/dev/null)"
    [ -n "$mask" ] && (((0x$mask >> (20 - 1)) & 1))
}

# one_case SHELL: the program started from SHELL, then Ctrl-Z, stop signals from outside
# and a secret typed until the prompt shows.
one_case() {
    local shell="$1" pid tries=0
    trap - EXIT
    TMUX_TEST_NAME="${TMUX_TEST_NAME}[$shell]"
    case "$shell" in
        job-control)
            tmux_start_session "$shell" "exec env PS1='$ ' bash --norc --noprofile -i"
            wait_for '$'
            send_text "$ACCESSGATE_RUN; echo status=\$?"
            send_keys Enter
            ;;
        no-job-control)
            tmux_start_session "$shell" "$(keep_pane "$(report_after "$ACCESSGATE_RUN")")"
            ;;
    esac
    wait_until pgrep -x "$PROGRAM" -s "$(pane_var pane_pid)" >/dev/null
    pid="$(pgrep -x "$PROGRAM" -s "$(pane_var pane_pid)")"
    wait_until ignores_stop "$pid"
    while ! capture | grep -qF "ENTER PASSWORD?"; do
        ((tries++ < 200)) || fail "the prompt did not show"
        send_keys C-z
        send_text "secret"
        kill -TSTP "$pid" 2>/dev/null
        kill -TTIN "$pid" 2>/dev/null
        kill -TTOU "$pid" 2>/dev/null
    done
    echo "$tries rounds of keys and stop signals before the prompt showed"
    send_keys C-z
    send_text "x"
    wait_until [ "$(capture | grep -oE 'ENTER PASSWORD\? \**' | wc -c)" -gt 18 ]
    [ "$(process_state "$pid")" != T ] || fail "the program was stopped"
    ! tmux_cmd capture-pane -p -S - -t "$TMUX_PANE_TARGET" | grep -qE "secret|Stopped" ||
        fail "the secret was echoed or the shell came back"
    kill -TERM "$pid"
    wait_for "status=143" 10
    echo "ok: $shell"
}

run_cases job-control no-job-control
