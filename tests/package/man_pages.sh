#!/bin/sh
# Checks the built man pages: groff finds nothing to warn about, man renders each one
# without a warning and without a line wider than an 80-column terminal, every page
# names the version of accessgate-setup --version, and accessgate-setup(1) covers every
# command and option that accessgate-setup --help lists.
#
# Usage: man_pages.sh ACCESSGATE_SETUP PAGE...
set -eu

setup=$1
shift
version=$("$setup" --version | sed -n 's/^accessgate-setup //p')
[ -n "$version" ] || { echo "accessgate-setup --version printed no version"; exit 1; }

failed=0
fail() {
    echo "FAIL $page: $*"
    failed=1
}

for page in "$@"; do
    [ -s "$page" ] || { fail "missing or empty"; continue; }

    warnings=$(groff -ww -man -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff -ww -man -z warns:
$warnings"

    # man formats for the width of the terminal; at 80 columns long words and
    # example lines are what goes wrong.
    for width in 80 120; do
        rendered=$(MANWIDTH=$width man --warnings -l "$page" 2>&1 >/dev/null)
        [ -z "$rendered" ] || fail "man -l at $width columns warns:
$rendered"
    done
    wide=$(MANWIDTH=80 man -l "$page" 2>/dev/null | perl -CSD -nle 'print "$.: $_" if length > 80')
    [ -z "$wide" ] || fail "lines wider than 80 columns:
$wide"

    # The title line: .TH NAME SECTION "DATE" "accessgate VERSION" "MANUAL".
    th=$(sed -n 's/^\.TH //p' "$page")
    case $th in
        *"\"accessgate $version\""*) ;;
        *) fail "its .TH line does not name accessgate $version: $th" ;;
    esac
    case $th in
        *@*) fail "an unfilled @VARIABLE@ in the .TH line: $th" ;;
    esac
    if grep -n '@[A-Z_]*@' "$page"; then
        fail "an unfilled @VARIABLE@"
    fi

    # Every command and option of the help text has its place in the page.
    case $(basename "$page") in
        accessgate-setup.1)
            # Entries stand two to six blanks in ("  -h, --help", "      --config FILE");
            # the lines that carry on a description stand further in.
            words=$("$setup" --help |
                awk 'match($0, /^ +[a-z-]/) && RLENGTH <= 7 { w = $1; sub(/,$/, "", w); print w }')
            [ -n "$words" ] || fail "accessgate-setup --help lists no commands or options"
            # The tags of the page's .TP entries, with \- made plain.
            tags=$(sed 's/\\-/-/g' "$page" | awk 'after_tp { print $2 } { after_tp = $1 == ".TP" }')
            for word in $words; do
                printf '%s\n' "$tags" | grep -qx -- "$word" ||
                    fail "no entry for '$word' of accessgate-setup --help"
            done
            ;;
    esac
done

[ "$failed" -eq 0 ] && echo "man pages: $# checked, version $version"
exit "$failed"
