#!/bin/bash
# Live time is machine time, on the real executable driven through a pseudo-terminal
# of its own (PTY_DRIVER, stamps on CLOCK_MONOTONIC):
#   - the lockout's countdown shows its words the simulated machine's steps apart (19
#     clock ticks of 54.9 ms), not a clock tick later after a late wake;
#   - with the terminal's bell as the speaker, the beep's bell comes with its tone (at
#     most a clock tick for the timer's start, a fast tick, and 30 ms after the notice),
#     not at the end of the beep's wait of 8 clock ticks.
# The figures to the tenth of a millisecond are bench/run's; the bounds here are loose
# enough for a loaded machine and tight enough to see a lost clock tick.
set -u
for var in ACCESSGATE_BIN ACCESSGATE_SIM PTY_DRIVER; do
    [ -x "${!var:-}" ] || { echo "SKIP: $var not set"; exit 77; }
done
WORK="$(mktemp -d "${TMPDIR:-/tmp}/accessgate-timing.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cp "${ACCESSGATE_SOURCE_DIR:?}/examples/demo-settings.toml" "$WORK/settings.toml"
sed 's/^output = .*/output = "bell"/' "$WORK/settings.toml" >"$WORK/bell.toml"
chmod 600 "$WORK/settings.toml" "$WORK/bell.toml"
drive() { # drive SETTINGS < SCRIPT: the driver's stamped lines
    env TERM=xterm-256color ACCESSGATE_CONFIG="$1" "$PTY_DRIVER" -- "$ACCESSGATE_BIN"
}

# The countdown. The presenter sends only the letters that change: FIVE, OUR, THREE, WO,
# ONE!!. The simulated machine's steps come from its frames on the same keys.
{
    printf '%s\n' 'expect ENTER 10' 'quiet 0.3'
    for n in 1 2 3; do printf 'send wrong0%d\\r\nexpect INCORRECT 10\nquiet 1.5\n' "$n"; done
    printf '%s\n' 'send wrong04\r' 'expect FIVE 30' 'expect OUR 5' 'expect THREE 5' 'expect WO 5' \
        'expect ONE!! 5' 'kill' 'exit 10'
} | drive "$WORK/settings.toml" >"$WORK/countdown.txt" || fail "the countdown: $(tail -2 "$WORK/countdown.txt")"
{
    printf '%s\n' 'settings letmein q' 'idle'
    for n in 1 2 3; do printf 'type wrong0%d\\r\nidle\n' "$n"; done
    printf '%s\n' 'type wrong04\r' 'run 20'
} | "$ACCESSGATE_SIM" --frames "$WORK/countdown.frames" >/dev/null
awk '
    function hex(s,   i, v) {
        v = 0
        for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", toupper(substr(s, i, 1))) - 1
        return v
    }
    FNR == 1 { file++ }
    file == 1 && $1 == "frame" { at = $2; row = 0; next }
    file == 1 { row++ }
    file == 1 && row == 11 {
        word = ""
        for (c = 37; c <= 41; c++) word = word sprintf("%c", hex(substr($0, (c - 1) * 4 + 1, 2)))
        if (word != last && word ~ /^(FIVE|FOUR|THREE|TWO|ONE!!)/) { sim[++n] = at * 1000 / 1193182; last = word }
    }
    file == 2 && $1 == "expect" { live[++m] = $2 * 1000 }
    END {
        if (n != 5 || m != 9) { printf "FAIL: %d words simulated, %d live\n", n, m - 4; exit 1 }
        bad = 0
        for (i = 2; i <= 5; i++) {
            s = sim[i] - sim[i - 1]; l = live[i + 4] - live[i + 3]
            ok = l >= s - 20 && l <= s + 20
            printf "%s countdown step %d: %.2f ms live, %.2f ms simulated\n", ok ? "ok  " : "FAIL", i - 1, l, s
            if (!ok) bad = 1
        }
        exit bad
    }' "$WORK/countdown.frames" "$WORK/countdown.txt" || fail "the countdown's steps are not the simulated machine's"

# The bell: a clock tick (54.9 ms) for the timer's start, a fast tick, and 30 ms.
for run in 1 2 3; do
    printf '%s\n' 'expect ENTER 10' 'quiet 0.3' 'send wrong01\r' 'expect INCORRECT 10' \
        'expect \x07 5' 'kill' 'exit 5' |
        drive "$WORK/bell.toml" >"$WORK/bell.txt" || fail "no bell: $(tail -2 "$WORK/bell.txt")"
    awk '$1 == "expect" { t[++n] = $2 * 1000 }
         END { d = t[3] - t[2]; ok = d <= 54.9 + 1.7 + 30
               printf "%s bell %.2f ms after the notice\n", ok ? "ok  " : "FAIL", d; exit !ok }' \
        "$WORK/bell.txt" || fail "the bell came late"
done
echo "PASS: test_live_timing"
