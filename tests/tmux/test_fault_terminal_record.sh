#!/bin/bash
# The record of the terminal's settings that the accessgate command hands the gate, made
# up by someone who starts the gate directly: one that names this terminal with its echo
# off, one that names it rightly, and one of garbage. The terminal is not raw as the
# command would have left it, so the gate believes none of them: it takes the terminal
# itself and gives it back exactly as it was.
source "$(dirname "$0")/lib.sh"
require python3
use_accessgate
GATE="$(dirname "$ACCESSGATE")/libexec/accessgate/accessgate"
[ -x "$GATE" ] || { echo "SKIP: no gate beside $ACCESSGATE"; exit 77; }

# A record of this terminal's present settings, with the local flags in MASK cleared.
cat >"$TMUX_WORK/record.py" <<'PY'
import os, sys, termios
a = termios.tcgetattr(0)
a[3] &= ~int(sys.argv[1])
cc = [c if isinstance(c, int) else ord(c) for c in a[6]] + [0] * (32 - len(a[6]))
print(":".join(["1", "%x" % os.fstat(0).st_rdev, "0"] + ["%x" % f for f in a[:4]] + ["0"]
               + ["%x" % c for c in cc]))
PY

# one_case NAME MASK: the record with MASK's local flags cleared, or garbage.
one_case() {
    local pid
    trap - EXIT
    TMUX_TEST_NAME="${TMUX_TEST_NAME}[$1]"
    local record="python3 $(shell_quote "$TMUX_WORK/record.py") $2"
    [ "$2" = garbage ] && record="echo 1:zz:0"
    tmux_start_session "$1" "$(keep_pane "$(report_after \
        "ACCESSGATE_TERMINAL_FOUND=\"\$($record)\" ACCESSGATE_CONFIG=$(shell_quote "$SETTINGS") $(shell_quote "$GATE")")")"
    wait_for "ENTER PASSWORD?"
    pid="$(program_pid "$(basename "$GATE")")" || fail "no program process"
    kill -TERM "$pid"
    wait_for "status=143 tty=same" 10
    echo "ok: $1"
}

# ECHO is 8 in the local flags.
run_cases "echo-off 8" "as-it-is 0" "garbage garbage"
