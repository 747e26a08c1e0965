#!/bin/bash
# The three programs' command lines at their edges, as a shell user meets them: -h,
# --help and --version everywhere, "--" ending the options, getopt's refusals with the
# program's name and one "Try" line, and output that cannot be written (a full device,
# a closed descriptor) reported and failed as ls fails it. Without a terminal: none of
# these needs one, and a gate that started would say it lacks one.
set -u
: "${ACCESSGATE_BIN:?}" "${ACCESSGATE_SETUP:?}" "${ACCESSGATE_SIM:?}"
export LC_ALL=C
unset DISPLAY WAYLAND_DISPLAY ACCESSGATE_CONFIG
WORK="$(mktemp -d "${TMPDIR:-/tmp}/accessgate-options.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config"
SETTINGS="$WORK/settings.toml"
install -m 600 "${ACCESSGATE_SOURCE_DIR:?}/examples/demo-settings.toml" "$SETTINGS"
failed=0

declare -A PROGRAM=([gate]="$ACCESSGATE_BIN" [setup]="$ACCESSGATE_SETUP" [sim]="$ACCESSGATE_SIM")
declare -A NAME=([gate]=accessgate [setup]=accessgate-setup [sim]=accessgate-sim)
# Each program's status when its output could not be written.
declare -A WRITE_FAILED=([gate]=2 [setup]=1 [sim]=4)

# program | arguments | script on standard input | standard output: "", "full" or
# "closed" | status | standard output holds | standard error's first line (P: the
# program's name) | "try" when the "Try 'P --help'" line follows it
COMMON=(
    "--help|||0|Usage: P ||"
    "-h|||0|Usage: P ||"
    "--version|||0|P ||"
    "--vers|||0|P ||"
    "--help||full|W||P: write error: No space left on device|"
    "--version||full|W||P: write error: No space left on device|"
    "--help||closed|W||P: write error: Bad file descriptor|"
    "--bogus|||2||P: unrecognized option '--bogus'|try"
    "-x|||2||P: invalid option -- 'x'|try"
    "--help=1|||2||P: option '--help' doesn't allow an argument|try"
    "--help --bogus|||2||P: unrecognized option '--bogus'|try"
    "-h -x|||2||P: invalid option -- 'x'|try"
)
cases=()
for program in gate setup sim; do
    for row in "${COMMON[@]}"; do
        cases+=("$program|$row")
    done
done
cases+=(
    # The end of the options: the gate goes on to its start-up, which needs a terminal.
    "gate|--|||2||accessgate: standard input and output must be a terminal (and no display is named for a window)|"
    "gate|extra|||2||accessgate: extra operand 'extra'|try"
    "gate|-- --help|||2||accessgate: extra operand '--help'|try"
    "gate|--window --fullscreen|||2||accessgate: --window, --fullscreen and --lock-screen exclude each other|try"
    "setup||||2||accessgate-setup: no command given|try"
    "setup|--config|||2||accessgate-setup: option '--config' requires an argument|try"
    "setup|--config $SETTINGS check|||0|the gate would start with these settings.||"
    "setup|check --config=$SETTINGS|||0|the gate would start with these settings.||"
    "setup|--config $SETTINGS show||full|1||accessgate-setup: write error: No space left on device|"
    "setup|--config $SETTINGS exit-key -- -v|||1||accessgate-setup: the exit key \"-v\" must be exactly one character|"
    "sim|--wav|||2||accessgate-sim: option '--wav' requires an argument|try"
    "sim|--frames=|||2||accessgate-sim: --frames needs a FILE|try"
    "sim|extra|||2||accessgate-sim: extra operand 'extra' (the script comes on standard input)|try"
    "sim|--|type x||0|still running||"
    # An output file that cannot be made is refused before the script runs.
    "sim|--wav /nonexistent-dir/x.wav|type x||4||accessgate-sim: cannot write /nonexistent-dir/x.wav: No such file or directory|"
    "sim|--frames $WORK|type x||4||accessgate-sim: cannot write $WORK: Is a directory|"
    "sim||screen|full|4||accessgate-sim: write error: No space left on device|"
)

for row in "${cases[@]}"; do
    IFS='|' read -r program args script output status out_has err_line try <<<"$row"
    name="${NAME[$program]}"
    status="${status/W/${WRITE_FAILED[$program]}}"
    out_has="${out_has//P/$name}"
    err_line="${err_line//P:/$name:}"
    label="$name $args${output:+ (output $output)}"
    # shellcheck disable=SC2086
    case "$output" in
        full) printf '%s\n' "$script" | timeout 10 "${PROGRAM[$program]}" $args >/dev/full 2>"$WORK/err" ;;
        closed) printf '%s\n' "$script" | timeout 10 "${PROGRAM[$program]}" $args >&- 2>"$WORK/err" ;;
        *) printf '%s\n' "$script" | timeout 10 "${PROGRAM[$program]}" $args >"$WORK/out" 2>"$WORK/err" ;;
    esac
    got=$?
    problems=()
    [ "$got" = "$status" ] || problems+=("status $got, not $status")
    if [ -z "$output" ]; then
        if [ -n "$out_has" ]; then
            grep -qF -- "$out_has" "$WORK/out" || problems+=("standard output lacks '$out_has'")
        elif [ -s "$WORK/out" ]; then
            problems+=("something on standard output: $(head -c 200 "$WORK/out")")
        fi
    fi
    expected_err=""
    [ -n "$err_line" ] && expected_err="$err_line"
    [ "$try" = try ] && expected_err+=$'\n'"Try '$name --help' for more information."
    [ "$(cat "$WORK/err")" = "$expected_err" ] ||
        problems+=("standard error is '$(cat "$WORK/err")', not '$expected_err'")
    if [ "${#problems[@]}" -gt 0 ]; then
        printf 'FAIL: %s: %s\n' "$label" "${problems[*]}"
        failed=1
    else
        echo "ok: $label"
    fi
done
[ "$failed" = 0 ] && echo "PASS: test_option_edges (${#cases[@]} cases)"
exit "$failed"
