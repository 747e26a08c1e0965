#!/bin/sh
# The systemd unit accessgate@.service as systemd-analyze verify sees it, for the
# instance on tty1, with the gate of this build as its program: no unknown key, no bad
# value, every unit it names there. Then what it must say: the gate with every console
# held, on the console of its instance, in place of that console's getty, which comes
# back when the gate ends however it ends.
# Usage: systemd_unit.sh UNIT_FILE ACCESSGATE
set -eu
unit="$1"
gate="$2"
command -v systemd-analyze >/dev/null 2>&1 || { echo "SKIP: systemd-analyze not found"; exit 77; }
work="$(mktemp -d "${TMPDIR:-/tmp}/accessgate-unit.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# The gate's path as one word of the unit's command line: in double quotes, its
# backslashes and quotes escaped and its % doubled (systemd's specifiers).
GATE_WORD="\"$(printf '%s' "$gate" | sed -e 's/[\\"]/\\&/g' -e 's/%/%%/g')\"" awk '
    /^ExecStart=/ { rest = $0; sub(/^ExecStart=[^ ]*/, "", rest); print "ExecStart=" ENVIRON["GATE_WORD"] rest; next }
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
    '^StandardInput=tty$' '^Conflicts=getty@%i.service$' '^OnSuccess=getty@%i.service$' \
    '^OnFailure=getty@%i.service$' '^WantedBy=getty.target$'; do
    grep -q -- "$line" "$unit" || { echo "FAIL: the unit lacks $line" >&2; exit 1; }
done
echo "PASS: systemd_unit: systemd-analyze verify finds nothing in $(basename "$unit")"
