#!/bin/bash
# A crafted terminfo entry whose parameterised capabilities ask for a string where the
# gate passes a number (which would have the terminfo library read the number as an
# address), or for a parameter the gate does not pass: the gate refuses it at start-up
# with status 2 and one line naming the capability, draws nothing and leaves the
# terminal as it was. The entry is the tmux one with one capability changed.
source "$(dirname "$0")/lib.sh"
use_accessgate
require tic infocmp
ERR="$TMUX_WORK/err"

# one_case NAME CAPABILITY VALUE
one_case() {
    local name="$1" cap="$2" value="$3" dir="$TMUX_WORK/terminfo-$1"
    trap - EXIT
    TMUX_TEST_NAME="${TMUX_TEST_NAME}[$name]"
    mkdir -p "$dir"
    printf '%s|crafted,\n\t%s=%s, use=tmux-256color,\n' "$name" "$cap" "$value" >"$dir/src"
    tic -x -o "$dir" "$dir/src" 2>/dev/null || fail "tic refused the entry"
    TERMINFO="$dir" infocmp -x "$name" | grep -qF "$cap=$value," || fail "$cap was not changed"
    tmux_start_session "$name" \
        "$(keep_pane "$(report_after_stderr "TERMINFO=$(shell_quote "$dir") TERM=$name $ACCESSGATE_RUN" "$ERR-$name")")"
    wait_for "status=2 tty=same" 10
    [ "$(wc -l <"$ERR-$name")" = 1 ] || fail "not one line: $(cat "$ERR-$name")"
    grep -qF "'$cap' capability" "$ERR-$name" || fail "the line does not name $cap: $(cat "$ERR-$name")"
    ! capture | grep -qF "ENTER PASSWORD?" || fail "the gate drew its screen"
    echo "ok: $name: $(cat "$ERR-$name")"
}

# The last four hide the string inside a %{...} constant, which the library reads as
# digits alone: what follows them is read as operations.
run_cases "cup-string cup \\E[%p1%sH" "setaf-string setaf \\E[3%p1%sm" \
    "csr-length csr \\E[%p1%l%dr" "cup-third cup \\E[%p3%d;%p2%dH" \
    "cup-brace cup \\E[%{1%%p1%s}%i%p1%d;%p2%dH" "setaf-brace setaf \\E[3%{9%%p1%s}%p1%dm" \
    "csr-brace csr \\E[%{0%%p2%l}%i%p1%d;%p2%dr" "hpa-unclosed hpa \\E[%p1%d%{1%%p1%sG"
