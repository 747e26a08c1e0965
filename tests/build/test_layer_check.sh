#!/bin/sh
# The build's include check on small folders of its own: a folder whose includes stay
# inside it passes; one that climbs out with "..", or names an absolute path, in a quoted
# or an angled include, in a source or a header, is refused with the file and the line.
set -u
CHECK="${ACCESSGATE_SOURCE_DIR:?}/cmake/CheckFolderIncludes.cmake"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/accessgate layers [x].XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
status=0

# check NAME EXPECTED LINE...: a folder NAME with one file holding the lines; EXPECTED is
# "pass" or "refuse".
check() {
    name=$1 expected=$2
    shift 2
    mkdir -p "$WORK/src/$name"
    file="$WORK/src/$name/part.cpp"
    case "$name" in *header*) file="$WORK/src/$name/part.h" ;; esac
    printf '%s\n' "$@" >"$file"
    if cmake -DFOLDER="$WORK/src/$name" -DSTAMP="$WORK/$name.stamp" -P "$CHECK" >"$WORK/out" 2>&1; then
        got=pass
    else
        got=refuse
    fi
    if [ "$got" != "$expected" ]; then
        echo "FAIL: $name: expected $expected, got $got"
        cat "$WORK/out"
        status=1
    elif [ "$got" = refuse ] && ! grep -q "src/$name/part" "$WORK/out"; then
        echo "FAIL: $name: the refusal does not name the file"
        cat "$WORK/out"
        status=1
    fi
}

check own pass '#include "own/part.h"' '#include <string>' '#include "machine/text.h"'
check dotted_name pass '#include "gate/..hidden.h"' '// #include "../not/an/include.h"'
check climbs refuse '#include "../window/vga_blink.h"'
check climbs_spaced refuse '  #  include   "../window/vga_blink.h"'
check climbs_inside refuse '#include "gate/../window/vga_blink.h"'
check angled refuse '#include <../window/vga_blink.h>'
check absolute refuse '#include "/usr/include/stdio.h"'
check header_climbs refuse '#pragma once' '#include "../window/vga_blink.h"'

[ "$status" -eq 0 ] && echo "PASS: layer check"
exit "$status"
