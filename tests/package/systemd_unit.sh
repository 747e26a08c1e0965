#!/bin/sh
# The systemd unit accessgate@.service as systemd-analyze verify sees it, for the
# instance on tty1, with the gate of this build as its program: no unknown key, no bad
# value, every unit it names there. Then what it must say: the gate with every console
# held, on the console of its instance, in place of that console's getty, which comes
# back only when the gate ends for good (a success, with the job mode that a queued
# restart makes fail); a killed or crashed gate is started again, however often.
# Usage: systemd_unit.sh UNIT_FILE ACCESSGATE
set -eu
unit="$1"
gate="$2"
command -v systemd-analyze >/dev/null 2>&1 || { echo "SKIP: systemd-analyze not found"; exit 77; }
work="$(mktemp -d "${TMPDIR:-/tmp}/accessgate-unit.XXXXXX")"
trap 'rm -rf "$work"' EXIT
ended="$(cd "$(dirname "$0")/../../packaging/systemd" && pwd)/console-ended"
# The gate's and the end script's paths as one word each of the unit's command lines: in
# double quotes, their backslashes and quotes escaped and their % doubled (systemd's
# specifiers).
unit_word() {
    printf '"%s"' "$(printf '%s' "$1" | sed -e 's/[\\"]/\\&/g' -e 's/%/%%/g')"
}
GATE_WORD="$(unit_word "$gate")" ENDED_WORD="$(unit_word "$ended")" awk '
    /^ExecStart=/ { rest = $0; sub(/^ExecStart=[^ ]*/, "", rest); print "ExecStart=" ENVIRON["GATE_WORD"] rest; next }
    /^ExecStopPost=-/ { rest = $0; sub(/^ExecStopPost=-[^ ]*/, "", rest); print "ExecStopPost=-" ENVIRON["ENDED_WORD"] rest; next }
    { print }' "$unit" >"$work/accessgate@tty1.service"
if ! out="$(systemd-analyze verify --man=no "$work/accessgate@tty1.service" 2>&1)"; then
    echo "FAIL: systemd-analyze verify: $out" >&2
    exit 1
fi
if [ -n "$out" ]; then
    echo "FAIL: systemd-analyze verify warns: $out" >&2
    exit 1
fi
for line in 'ExecStart=[^ ]*/accessgate --all-consoles$' '^TTYPath=/dev/%I$' \
    '^StandardInput=tty$' '^Conflicts=getty@%i.service$' \
    '^Restart=on-failure$' '^SuccessExitStatus=2 143$' \
    '^StartLimitIntervalSec=0$' '^ExecStopPost=-/.*/console-ended %i$' '^WantedBy=getty.target$'; do
    grep -q -- "$line" "$unit" || { echo "FAIL: the unit lacks $line" >&2; exit 1; }
done
# The getty is console-ended's to start: started by OnSuccess= it would stop a restart's
# new gate, by OnFailure= a gate that systemd starts again.
if grep -q -E "^On(Success|Failure)=" "$unit"; then
    echo "FAIL: the unit starts the getty itself (OnSuccess= or OnFailure=)" >&2
    exit 1
fi
echo "PASS: systemd_unit: systemd-analyze verify finds nothing in $(basename "$unit")"
