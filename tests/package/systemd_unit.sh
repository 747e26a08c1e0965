#!/bin/sh
# The systemd units accessgate@.service and accessgate-consoles@.service as
# systemd-analyze verify sees them, for the instance on tty1, with the gate and the
# release program of this build as their programs: no unknown key, no bad value, every
# unit they name there. Then what they must say: the gate with every console held until
# the unit's end, on the console of its instance, in place of that console's getty,
# which comes back only when the gate ends for good; a killed or crashed gate is started
# again, however often; the consoles given back when the companion unit stops, which
# only happens once it is unneeded.
# Usage: systemd_unit.sh UNIT_FILE HOLD_UNIT_FILE ACCESSGATE ACCESSGATE_RELEASE
set -eu
unit="$1"
hold_unit="$2"
gate="$3"
release="$4"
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
RELEASE_WORD="$(unit_word "$release")" awk '
    /^ExecStop=/ { rest = $0; sub(/^ExecStop=[^ ]*/, "", rest); print "ExecStop=" ENVIRON["RELEASE_WORD"] rest; next }
    { print }' "$hold_unit" >"$work/accessgate-consoles@tty1.service"
if ! out="$(cd "$work" && systemd-analyze verify --man=no accessgate@tty1.service \
    accessgate-consoles@tty1.service 2>&1)"; then
    echo "FAIL: systemd-analyze verify: $out" >&2
    exit 1
fi
if [ -n "$out" ]; then
    echo "FAIL: systemd-analyze verify warns: $out" >&2
    exit 1
fi
for line in 'ExecStart=[^ ]*/accessgate --all-consoles --console-unit$' '^TTYPath=/dev/%I$' \
    '^Requires=accessgate-consoles@%i.service$' '^After=accessgate-consoles@%i.service$' \
    '^StandardInput=tty$' '^Conflicts=getty@%i.service$' \
    '^Restart=on-failure$' '^SuccessExitStatus=2 143$' \
    '^StartLimitIntervalSec=0$' '^ExecStopPost=-/.*/console-ended$' '^WantedBy=getty.target$'; do
    grep -q -- "$line" "$unit" || { echo "FAIL: the unit lacks $line" >&2; exit 1; }
done
for line in '^StopWhenUnneeded=yes$' '^IgnoreOnIsolate=yes$' '^Type=oneshot$' \
    '^RemainAfterExit=yes$' '^ExecStop=/.*/accessgate-release %i$' \
    '^ExecStopPost=-systemctl --no-block start getty@%i.service$'; do
    grep -q -- "$line" "$hold_unit" || { echo "FAIL: the companion unit lacks $line" >&2; exit 1; }
done
# The getty is console-ended's to start: started by OnSuccess= it would stop a restart's
# new gate, by OnFailure= a gate that systemd starts again.
if grep -q -E "^On(Success|Failure)=" "$unit"; then
    echo "FAIL: the unit starts the getty itself (OnSuccess= or OnFailure=)" >&2
    exit 1
fi
echo "PASS: systemd_unit: systemd-analyze verify finds nothing in $(basename "$unit") and $(basename "$hold_unit")"
