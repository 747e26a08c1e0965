#!/bin/bash
# accessgate-sim as a person meets it: its options, its errors on standard error with
# the script's output alone on standard output, and on a terminal a notice that it
# reads a script, after which a typed script runs.
source "$(dirname "$0")/lib.sh"
SIM="${ACCESSGATE_SIM:-}"
[ -x "$SIM" ] || { echo "SKIP: ACCESSGATE_SIM not set"; exit 77; }
OUT="$TMUX_WORK/out"
ERR="$TMUX_WORK/err"

# --- Without a terminal ---
# name | arguments | script | status | standard output holds | standard error holds
cases=(
    "script error||bogus|2||accessgate-sim: script line 1: unknown command 'bogus'"
    "settings refused||settings abc q|0|exit 2|the password can't be used: it has 3 characters"
    "script ends first||type x|0|still running|"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name args script status out_has err_has <<<"$row"
    TMUX_TEST_NAME="test_sim_terminal[$name]"
    # shellcheck disable=SC2086
    printf '%s\n' "$script" | timeout 10 "$SIM" $args >"$OUT" 2>"$ERR"
    got=$?
    [ "$got" = "$status" ] || fail "status $got, not $status; stderr: $(cat "$ERR")"
    if [ -n "$out_has" ]; then
        grep -qF -- "$out_has" "$OUT" || fail "standard output lacks '$out_has': $(cat "$OUT")"
        grep -q '^accessgate-sim:' "$OUT" && fail "an error on standard output: $(cat "$OUT")"
    else
        [ ! -s "$OUT" ] || fail "something on standard output: $(cat "$OUT")"
    fi
    if [ -n "$err_has" ]; then
        grep -qF -- "$err_has" "$ERR" || fail "standard error lacks '$err_has': $(cat "$ERR")"
    else
        [ ! -s "$ERR" ] || fail "something on standard error: $(cat "$ERR")"
    fi
    echo "ok: $name"
done
TMUX_TEST_NAME=test_sim_terminal

# --- On a terminal: the notice, then a script typed and ended with Ctrl-D ---
tmux_start "$(keep_pane "$(shell_quote "$SIM"); echo \"status=\$?\"")"
wait_for "accessgate-sim: reading a script on standard input; end it with Ctrl-D"
send_text "type letmein"
send_keys Enter
send_text "tones"
send_keys Enter C-d
wait_for "still running"
wait_for "status=0"
pass
