#!/usr/bin/env python3
"""Looks through the writable memory of a stopped process for the characters of a text
laid out at any stride: STRETCH consecutive characters of TEXT at addresses a, a+s,
a+2s, ... for every stride s from 1 to MAX_STRIDE, so that a key queue's records (one
character each, some bytes apart) are found as well as a copied string.

    memory_scan.py [--except KNOWN] PID TEXT [STRETCH [MAX_STRIDE]]

With --except, every run of KNOWN in memory is left out of the scan: a copy of TEXT
that the test's own harness keeps there (a password file that a test module read).

Exits 0 and prints each find (mapping, address, stride) when the text is there, 1 when
it is not, 2 when the memory can't be read. Needs the right to read /proc/PID/mem.
"""
import re
import sys


def writable_mappings(pid):
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split()
            if fields[1].startswith("rw"):
                start, end = (int(x, 16) for x in fields[0].split("-"))
                yield start, end, fields[5] if len(fields) > 5 else "[anonymous]"


def patterns(text, stretch, max_stride):
    for first in range(len(text) - stretch + 1):
        part = text[first:first + stretch]
        for stride in range(1, max_stride + 1):
            gap = b"." * (stride - 1)
            yield stride, part, re.compile(gap.join(re.escape(bytes([c])) for c in part), re.S)


def main():
    args = sys.argv[1:]
    known = None
    if len(args) > 1 and args[0] == "--except":
        known = args[1].encode()
        args = args[2:]
    pid = int(args[0])
    text = args[1].encode()
    stretch = int(args[2]) if len(args) > 2 else min(5, len(text))
    max_stride = int(args[3]) if len(args) > 3 else 256
    compiled = list(patterns(text, stretch, max_stride))
    found = 0
    try:
        mem = open(f"/proc/{pid}/mem", "rb", buffering=0)
        regions = list(writable_mappings(pid))
    except OSError as error:
        print(f"cannot read the memory of {pid}: {error}", file=sys.stderr)
        sys.exit(2)
    for start, end, name in regions:
        try:
            mem.seek(start)
            data = mem.read(end - start)
        except OSError:
            continue
        if known:
            data = data.replace(known, bytes(len(known)))
        for stride, part, pattern in compiled:
            for match in pattern.finditer(data):
                print(f"{part.decode(errors='replace')!r} at stride {stride}: "
                      f"{start + match.start():#x} in {name}")
                found += 1
                if found >= 20:
                    sys.exit(0)
    sys.exit(0 if found else 1)


if __name__ == "__main__":
    main()
