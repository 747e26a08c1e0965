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
source "$(dirname "${BASH_SOURCE[0]}")/../lib/poll.sh"
# These tests are of the terminal host: a display named by the session they run in
# would let a gate started without a terminal open a window instead.
unset DISPLAY WAYLAND_DISPLAY

TMUX_TEST_NAME="${TMUX_TEST_NAME:-$(basename "$0" .sh)}"
# Every server start takes a socket name of its own: a killed server can still hold
# its socket for a moment, and a new client on the same name would reach the dying one.
TMUX_SOCKET_BASE="accessgate-${TMUX_TEST_NAME}-$$"
TMUX_SERVERS=0
TMUX_SOCKET="$TMUX_SOCKET_BASE-$TMUX_SERVERS"
TMUX_WORK="$(mktemp -d "${TMPDIR:-/tmp}/accessgate-tmux.XXXXXX")"
TMUX_CONF="$TMUX_WORK/tmux.conf"
TMUX_PANE_TARGET="test:0.0"

# shell_quote WORD: WORD as one word of a command line for sh, whatever it holds (a
# path with blanks, quotes or glob characters).
shell_quote() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }

# -u: the panes hold UTF-8 whatever the locale of the machine running the tests.
tmux_cmd() { tmux -u -L "$TMUX_SOCKET" -f "$TMUX_CONF" "$@"; }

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
    local n
    for n in $(seq 0 "$TMUX_SERVERS"); do
        TMUX_SOCKET="$TMUX_SOCKET_BASE-$n" tmux_cmd kill-server >/dev/null 2>&1 || true
    done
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
# (remain-on-exit), so its last screen and status can be read. The pane's shell (the
# user's own, which need not hand its last command the process) execs the command's
# shell, so the program is a child of the pane's process whatever that shell is.
tmux_start() {
    require tmux
    cat >"$TMUX_CONF" <<CONF
set -g status off
set -g remain-on-exit on
set -g default-terminal "${TMUX_TERM:-tmux-256color}"
CONF
    printf '%s\n' "$1" >"$TMUX_WORK/command.sh"
    tmux_cmd new-session -d -s test -x 80 -y 25 \
        "exec env TERM=${TMUX_TERM:-tmux-256color} sh $(shell_quote "$TMUX_WORK/command.sh")" ||
        fail "tmux did not start"
}

# A command line that runs PROGRAM, then shows its exit status ("status=N") and
# whether the terminal's settings are the ones it found ("tty=same" or "tty=changed"),
# then keeps the pane alive until a line is typed (so the cursor can still be read)
# and shows that line ("left=..."): keys the program did not take.
report_after() {
    printf '%s\n' "before=\$(stty -g); $1; status=\$?; after=\$(stty -g)" \
        'if [ "$before" = "$after" ]; then tty=same; else tty=changed; fi' \
        'echo "status=$status tty=$tty"; read left; echo "left=$left"' \
        '# Holds the pane open: tmux can drop the last output of a pane that just ended.' \
        'exec cat >/dev/null'
}

# The pane as text (one line a row).
capture() { tmux_cmd capture-pane -p -t "$TMUX_PANE_TARGET"; }
# The pane with its colours as escape sequences.
capture_colours() { tmux_cmd capture-pane -p -e -t "$TMUX_PANE_TARGET"; }
# One row (1-based) of the pane.
pane_row() { capture | sed -n "${1}p"; }

# A pane variable, e.g. pane_var cursor_flag, pane_var pane_dead_status.
pane_var() { tmux_cmd display -p -t "$TMUX_PANE_TARGET" "#{$1}"; }

shows() { capture | grep -qF -- "$1"; }
shows_not() { ! shows "$1"; }

# wait_for TEXT [TIMEOUT_SECONDS]: polls the pane until TEXT shows.
wait_for() {
    poll_until "${2:-10}" shows "$1" || fail "timed out waiting for: $1"
}

# wait_gone TEXT [TIMEOUT_SECONDS]: polls until TEXT no longer shows.
wait_gone() {
    poll_until "${2:-10}" shows_not "$1" || fail "timed out waiting for this to go: $1"
}

# wait_until COMMAND... : polls until COMMAND succeeds (up to 10 s).
wait_until() {
    poll_until 10 "$@" || fail "timed out waiting until: $*"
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

# frame_row ROW: whether pane row ROW shows the gate's frame: 80 full blocks, or 80
# blanks painted in the frame's blue (256 colours: 19; 8 or 16: 44; direct: 0,0,170),
# as the gate draws it.
frame_row() {
    local row rest code bg=default cells=0
    row="$(tmux_cmd capture-pane -p -e -N -S $(($1 - 1)) -E $(($1 - 1)) -t "$TMUX_PANE_TARGET")"
    [ "$(sed -e $'s/\e\\[[0-9;:]*m//g' <<<"$row")" = "$FULL_BLOCKS" ] && return 0
    rest="$row"
    while [ -n "$rest" ]; do
        if [[ "$rest" =~ ^$'\e'\[([0-9\;:]*)m ]]; then
            rest="${rest:${#BASH_REMATCH[0]}}"
            # Foregrounds do not show on a blank.
            code="$(sed -E -e 's/(^|;)38;5;[0-9]+//' -e 's/(^|;)38;2;[0-9]+;[0-9]+;[0-9]+//' \
                -e 's/(^|;)(3[0-9]|9[0-7])(;|$)/\3/g' <<<"${BASH_REMATCH[1]}")"
            case ";$code;" in
                *";48;5;19;"* | *";44;"* | *";48;2;0;0;170;"*) bg=blue ;;
                *";4"[0-9]";"* | *";48;"* | *";10"[0-7]";"* | ";0;" | ";;") bg=other ;;
            esac
        elif [ "${rest:0:1}" = " " ] && [ "$bg" = blue ]; then
            rest="${rest:1}"
            cells=$((cells + 1))
        else
            return 1
        fi
    done
    [ "$cells" = 80 ]
}

# inside_frame_is ROW TEXT: whether columns 2 to 79 of pane row ROW read TEXT (with
# blanks after it), whichever way the frame's cells at both ends are drawn.
inside_frame_is() {
    local LC_ALL=C.UTF-8 row
    row="$(tmux_cmd capture-pane -p -N -S $(($1 - 1)) -E $(($1 - 1)) -t "$TMUX_PANE_TARGET")"
    [ "${row:1:78}" = "$(printf '%-78s' "$2")" ]
}

# The pid of the program running in the pane (the pane shell's child named NAME).
program_pid() {
    pgrep -n -P "$(pane_var pane_pid)" -x "$1"
}

# The state letter of process PID (R, S, T, ...).
process_state() { ps -o stat= -p "$1" | cut -c1; }

# resize_pane ROWS COLUMNS
resize_pane() { tmux_cmd resize-window -t test -x "$2" -y "$1"; }

# write_settings FILE PASSWORD EXIT_KEY [SOUND_OUTPUT]: a settings file of mode 600
# with a yescrypt hash of PASSWORD, of cost $HASH_COST when that is set.
write_settings() {
    require mkpasswd
    local hash
    hash="$(mkpasswd -m yescrypt ${HASH_COST:+-R "$HASH_COST"} "$2")" || fail "mkpasswd failed"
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
    ACCESSGATE_RUN="ACCESSGATE_CONFIG=$(shell_quote "$SETTINGS") SDL_AUDIODRIVER=dummy $(shell_quote "$ACCESSGATE")"
}

# --- Several programs side by side, fresh starts, processes ---

# tmux_start_session SESSION COMMAND: like tmux_start, in one more session named SESSION
# of this test's server (started if need be), so that programs can run side by side.
# The helpers then act on its pane; TMUX_PANE_TARGET="SESSION:0.0" switches back to it.
tmux_start_session() {
    require tmux
    if [ ! -f "$TMUX_CONF" ]; then
        cat >"$TMUX_CONF" <<CONF
set -g status off
set -g remain-on-exit on
set -g default-terminal "${TMUX_TERM:-tmux-256color}"
CONF
    fi
    printf '%s\n' "$2" >"$TMUX_WORK/command-$1.sh"
    tmux_cmd new-session -d -s "$1" -x 80 -y 25 \
        "exec env TERM=${TMUX_TERM:-tmux-256color} sh $(shell_quote "$TMUX_WORK/command-$1.sh")" ||
        fail "tmux did not start session $1"
    TMUX_PANE_TARGET="$1:0.0"
}

# tmux_restart COMMAND: ends this test's tmux server and starts COMMAND in a new one,
# as tmux_start does: a fresh pane that nothing has drawn on yet. The new server gets a
# new socket, so it never meets the old one while that is still shutting down.
tmux_restart() {
    tmux_cmd kill-server >/dev/null 2>&1 || true
    TMUX_SERVERS=$((TMUX_SERVERS + 1))
    TMUX_SOCKET="$TMUX_SOCKET_BASE-$TMUX_SERVERS"
    TMUX_PANE_TARGET="test:0.0"
    tmux_start "$1"
}

# The pane's rows that hold anything, without trailing blanks.
pane_lines() { capture | sed -e 's/[[:space:]]*$//' | grep -v '^$'; }

# pane_text_from ROW: the pane's rows from ROW (1-based) on as one text, for a line
# that wrapped across rows; the blanks at its end are dropped.
pane_text_from() {
    tmux_cmd capture-pane -p -N -t "$TMUX_PANE_TARGET" | tail -n "+$1" | tr -d '\n' |
        sed -e 's/[[:space:]]*$//'
}

# Whether process PID has ended (gone, or a zombie nobody has reaped yet).
process_gone() {
    local state
    state="$(ps -o stat= -p "$1" 2>/dev/null | cut -c1)"
    [ -z "$state" ] || [ "$state" = Z ]
}

# wait_process_gone PID [TIMEOUT_SECONDS]: polls every 0.05 s until PID has ended.
wait_process_gone() {
    local pid="$1" timeout="${2:-10}"
    local tries=$((timeout * 20))
    while ((tries-- > 0)); do
        process_gone "$pid" && return 0
        sleep 0.05
    done
    fail "process $pid did not end within $timeout s"
}

# The processor time process PID has used so far, in clock ticks (user + system).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }

# The pane's row that holds TEXT, with its colours as escape sequences.
coloured_row_with() { capture_colours | grep -F -- "$1" | head -n 1; }

# pen_before TEXT: the pen (colours and attributes) that the pane's cells of TEXT are
# drawn with, read from the escape sequences of its row; "default" when none is set.
pen_before() {
    local row prefix codes code fg=default bg=default other=""
    row="$(coloured_row_with "$1")"
    [ -n "$row" ] || { echo "no row shows $1 in one pen"; return; }
    prefix="${row%%"$1"*}"
    codes="$(grep -oE $'\e\\[[0-9;:]*m' <<<"$prefix" | sed -e $'s/^\e\\[//' -e 's/m$//')"
    while IFS= read -r code; do
        local -a p
        IFS=';' read -r -a p <<<"${code:-0}"
        local i=0
        while ((i < ${#p[@]})); do
            case "${p[i]}" in
                "" | 0) fg=default bg=default other="" ;;
                38) if [ "${p[i + 1]:-}" = 5 ]; then fg="5;${p[i + 2]:-}"; i=$((i + 2));
                    else fg="2;${p[i + 2]:-};${p[i + 3]:-};${p[i + 4]:-}"; i=$((i + 4)); fi ;;
                48) if [ "${p[i + 1]:-}" = 5 ]; then bg="5;${p[i + 2]:-}"; i=$((i + 2));
                    else bg="2;${p[i + 2]:-};${p[i + 3]:-};${p[i + 4]:-}"; i=$((i + 4)); fi ;;
                39) fg=default ;;
                49) bg=default ;;
                3[0-7] | 9[0-7]) fg="${p[i]}" ;;
                4[0-7] | 10[0-7]) bg="${p[i]}" ;;
                22) other="${other//[12]/}" ;;
                2[3-9]) other="${other//${p[i]#2}/}" ;;
                *) other="$other${p[i]}" ;;
            esac
            i=$((i + 1))
        done
    done <<<"$codes"
    if [ "$fg$bg" = defaultdefault ] && [ -z "$other" ]; then
        echo default
    else
        echo "fg=$fg bg=$bg attributes=$other"
    fi
}

# report_after_stderr PROGRAM FILE: as report_after, with PROGRAM's standard error kept
# in FILE and shown below the status line, so that whatever PROGRAM itself drew is
# above it.
report_after_stderr() {
    printf '%s\n' "before=\$(stty -g); $1 2>$(shell_quote "$2"); status=\$?; after=\$(stty -g)" \
        'if [ "$before" = "$after" ]; then tty=same; else tty=changed; fi' \
        "echo \"status=\$status tty=\$tty\"; cat $(shell_quote "$2"); read left; echo \"left=\$left\""
}

# keep_pane COMMAND_LINE: COMMAND_LINE, then a reader of the pane's input that holds the
# pane open until the test ends. A busy tmux server can drop the last output of a pane
# whose process has just ended; a pane that stays alive shows all of it.
keep_pane() { printf '%s\nexec cat >/dev/null\n' "$1"; }

# one_case WORDS...: a case of run_cases, by default its words run as a command, with a
# test name of its own. A test with other cases defines its own one_case after this.
one_case() {
    trap - EXIT
    TMUX_TEST_NAME="${TMUX_TEST_NAME}[$*]"
    "$@"
    echo "ok: $*"
}

# entry_not_in_memory PID ENTRY [MEMORY_SCAN OPTION...]: fails when a part of ENTRY is
# still in the memory of process PID (tests/tools/memory_scan.py, which needs root).
entry_not_in_memory() {
    local pid=$1 entry=$2 found
    shift 2
    found="$(python3 "$ACCESSGATE_SOURCE_DIR/tests/tools/memory_scan.py" "$@" "$pid" "$entry")"
    case $? in
        0) fail "a part of the entry '$entry' is still in memory: $found" ;;
        1) ;;
        *) fail "the memory scan failed" ;;
    esac
}

# run_cases CASE...: runs `one_case CASE` (the case's words as arguments) for every CASE
# side by side, each into its own log, then shows the logs and passes only if all
# passed. RUN_CASES_JOBS, when set, is how many run at once (in the order given).
run_cases() {
    local cases=("$@") failed=0 c running log
    local jobs="${RUN_CASES_JOBS:-${#cases[@]}}"
    for c in "${cases[@]}"; do
        while running="$(jobs -pr | wc -l)" && ((running >= jobs)); do
            wait -n || true
        done
        # Each case leaves its status in a file: a job that `wait -n` has taken may no
        # longer be known to a later `wait PID`.
        log="$TMUX_WORK/case-${c// /-}"
        # shellcheck disable=SC2086
        (
            one_case $c
            echo $? >"$log.status"
        ) >"$log.log" 2>&1 &
    done
    wait
    for c in "${cases[@]}"; do
        log="$TMUX_WORK/case-${c// /-}"
        if [ "$(cat "$log.status" 2>/dev/null)" != 0 ]; then
            failed=$((failed + 1))
            echo "--- case $c failed:" >&2
        fi
        cat "$log.log"
    done
    ((failed == 0)) || { echo "FAIL: $failed of ${#cases[@]} cases" >&2; exit 1; }
    pass "${#cases[@]} cases"
}

# --- The gate's screens ---

# What the fake crash screen scatters.
CRASH_GARBAGE='*#7$H*h@#(BU&>'

# drive_gate_to STATE: from the start of the gate (password "letmein") to STATE: prompt
# (3 characters typed), notice, granted, flood, countdown or crash.
drive_gate_to() {
    wait_for "ENTER PASSWORD?"
    case "$1" in
        prompt) send_text "abc"; wait_for "ENTER PASSWORD? ***" ;;
        notice) send_text $'wrong12\r'; wait_for "INCORRECT TRY AGAIN" ;;
        granted) send_text $'letmein\r'; wait_for "PASSWORD CORRECT" ;;
        flood | countdown | crash)
            send_text $'wrong1\rwrong2\rwrong3\rwrong4\r'
            case "$1" in
                flood) wait_for "ACCESS DENIED!!!" 20 ;;
                countdown) wait_for "FOUR" 30 ;;
                crash) wait_for "$CRASH_GARBAGE" 30 ;;
            esac
            ;;
        *) fail "no such state: $1" ;;
    esac
}
