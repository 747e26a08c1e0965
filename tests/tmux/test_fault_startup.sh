#!/bin/bash
# A failed start-up check: one line on standard error naming the problem, status 2,
# nothing on standard output and nothing drawn; the terminal as it was found. The
# terminal is checked before the settings, so with both wrong the terminal is named.
source "$(dirname "$0")/lib.sh"
use_accessgate
require mkpasswd

ERR="$TMUX_WORK/err"
OUT="$TMUX_WORK/out"
GOOD="$SETTINGS"
HASH="$(mkpasswd -m yescrypt letmein)" || fail "mkpasswd failed"

# one_line_error EXPECTED [FORBIDDEN]: standard error is one line that holds EXPECTED
# (and not FORBIDDEN).
one_line_error() {
    local message
    message="$(cat "$ERR")"
    [ "$(wc -l <"$ERR")" = 1 ] || fail "standard error is not one line: $message"
    [[ "$message" == "accessgate: "*"$1"* ]] || fail "expected '$1' in: $message"
    [ -z "${2:-}" ] || [[ "$message" != *"$2"* ]] || fail "unclear message: $message"
}

# settings_file NAME MODE CONTENT: a settings file in the test's folder.
settings_file() {
    local file="$TMUX_WORK/$1.toml"
    printf '%s\n' "$3" >"$file"
    chmod "$2" "$file"
    echo "$file"
}

# --- Without a terminal, outside tmux ---
# name | redirections | settings file | expected message
no_terminal_cases=(
    "stdin from /dev/null|</dev/null >$(shell_quote "$OUT")|$GOOD|standard input and output must be a terminal"
    "stdin closed|<&- >$(shell_quote "$OUT")|$GOOD|standard input and output must be a terminal"
    "terminal before settings|</dev/null >$(shell_quote "$OUT")|$TMUX_WORK/none.toml|standard input and output must be a terminal"
)
for row in "${no_terminal_cases[@]}"; do
    IFS='|' read -r name redirect file expected <<<"$row"
    TMUX_TEST_NAME="test_fault_startup[$name]"
    rm -f "$ERR" "$OUT"
    ACCESSGATE_CONFIG="$file" SDL_AUDIODRIVER=dummy timeout 10 \
        sh -c "exec \"\$0\" $redirect 2>$(shell_quote "$ERR")" "$ACCESSGATE"
    status=$?
    [ "$status" = 2 ] || fail "status $status, not 2"
    [ ! -s "$OUT" ] || fail "something went to standard output"
    one_line_error "$expected"
    echo "ok: $name: $(cat "$ERR")"
done

# --- In a terminal (tmux) ---
MISSING="$TMUX_WORK/none.toml"
WRITABLE="$(settings_file writable 666 "password = \"$HASH\"
exit_key = \"q\"")"
NOT_TOML="$(settings_file not-toml 600 'password = "')"
NO_KEY="$(settings_file no-key 600 "password = \"$HASH\"
exit_key = \"\"")"
BAD_OUTPUT="$(settings_file bad-output 600 "password = \"$HASH\"
exit_key = \"q\"
[sound]
output = \"loud\"")"
PLAIN="$(settings_file plain 600 'password = "letmein"
exit_key = "q"')"
FOLDER="$TMUX_WORK/folder.toml"
mkdir -p "$FOLDER"

# name | environment | redirection | expected message | text it must not hold
terminal_cases=(
    "stdout to a file|ACCESSGATE_CONFIG=$(shell_quote "$GOOD")|>$(shell_quote "$OUT")|standard input and output must be a terminal|"
    "unknown TERM|TERM=no-such-term ACCESSGATE_CONFIG=$(shell_quote "$GOOD")||'no-such-term'|"
    "TERM that cannot place the cursor|TERM=dumb ACCESSGATE_CONFIG=$(shell_quote "$GOOD")||'dumb' cannot place the cursor|"
    "TERM unset|-u TERM ACCESSGATE_CONFIG=$(shell_quote "$GOOD")||TERM is not set|"
    "TERM before settings|TERM=no-such-term ACCESSGATE_CONFIG=$(shell_quote "$MISSING")||'no-such-term'|"
    "settings missing|ACCESSGATE_CONFIG=$(shell_quote "$MISSING")||settings file $MISSING: it does not exist|"
    "settings writable by others|ACCESSGATE_CONFIG=$(shell_quote "$WRITABLE")||settings file $WRITABLE: the file can be changed by group or others|"
    "settings not TOML|ACCESSGATE_CONFIG=$(shell_quote "$NOT_TOML")||settings file $NOT_TOML: not valid TOML|"
    "exit key empty|ACCESSGATE_CONFIG=$(shell_quote "$NO_KEY")||settings file $NO_KEY: the exit key|"
    "sound output unknown|ACCESSGATE_CONFIG=$(shell_quote "$BAD_OUTPUT")||settings file $BAD_OUTPUT: [sound] output|"
    "settings a folder|ACCESSGATE_CONFIG=$(shell_quote "$FOLDER")||settings file $FOLDER: |"
    "password not hashed|ACCESSGATE_CONFIG=$(shell_quote "$PLAIN")||settings file $PLAIN: the password|method an unknown method"
)
for row in "${terminal_cases[@]}"; do
    IFS='|' read -r name environment redirect expected forbidden <<<"$row"
    TMUX_TEST_NAME="test_fault_startup[$name]"
    rm -f "$ERR" "$OUT"
    # env -u must come before the assignments.
    case "$environment" in
        -u*) command="env $environment SDL_AUDIODRIVER=dummy $(shell_quote "$ACCESSGATE")" ;;
        *) command="env SDL_AUDIODRIVER=dummy $environment $(shell_quote "$ACCESSGATE")" ;;
    esac
    tmux_restart "$(keep_pane "$(report_after_stderr "$command $redirect" "$ERR")")"
    wait_for "status=" 10
    wait_for "status=2 tty=same" 1
    wait_for "accessgate: " 5
    # Nothing but the shell's line and the message, which may wrap across rows.
    [ "$(pane_row 1)" = "status=2 tty=same" ] || fail "the program drew on the terminal"
    [ "$(pane_text_from 2)" = "$(cat "$ERR")" ] || fail "more than the message on the screen"
    [ ! -s "$OUT" ] || fail "something went to standard output"
    [ "$(pane_var cursor_flag)" = 1 ] || fail "the cursor is hidden"
    one_line_error "$expected" "$forbidden"
    send_keys Enter
    wait_for "left="
    echo "ok: $name: $(cat "$ERR")"
done
TMUX_TEST_NAME=test_fault_startup
pass
