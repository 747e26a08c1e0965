#!/bin/bash
# scripts/demo as a newcomer runs it: before the gate starts it says the password, the
# exit key, that Ctrl-C, Ctrl-Z and Ctrl-\ are keys, that Escape clears the entry and
# that the right password ends the demo, and waits for Enter; then the gate runs with
# the demo settings, and the right password ends the demo with status 0; a gate that
# cannot start ends it with the gate's status. It builds
# only the gate, here in the tests' own build folder, which it leaves configured as it
# was.
source "$(dirname "$0")/lib.sh"
use_accessgate
BUILD="$(dirname "$ACCESSGATE")"
SOURCE="${ACCESSGATE_SOURCE_DIR:-$(dirname "$0")/../..}"
cache_before="$(grep -E '^ACCESSGATE_(TESTS|BENCH):' "$BUILD/CMakeCache.txt")"

DEMO="BUILD_DIR=$(shell_quote "$BUILD") SDL_AUDIODRIVER=dummy $(shell_quote "$SOURCE/scripts/demo")"
tmux_start "$(keep_pane "$DEMO; echo \"demo status=\$?\"")"
wait_for "Press Enter to start the gate." 60
for text in "Password:          letmein" "press q to end it" \
    "Escape             clears the entry" 'Ctrl-C, Ctrl-Z and Ctrl-\ are keys here' \
    "The right password ends the demo."; do
    capture | grep -qF -- "$text" || fail "the demo does not say: $text"
done
capture | grep -qF "ENTER PASSWORD?" && fail "the gate started before Enter"
send_keys Enter
wait_for "ENTER PASSWORD?"

# The keys it named behave as it said.
send_keys C-c C-z 'C-\'
wait_for "ENTER PASSWORD? ***"
send_keys Escape
wait_gone "ENTER PASSWORD? *"
send_text "letmein"
send_keys Enter
wait_for "PASSWORD CORRECT"
wait_for "accessgate exited with status 0" 20
wait_for "demo status=0"

# A terminal type that terminfo does not know: the gate refuses to start.
tmux_restart "$(keep_pane "TERM=no-such-terminal $DEMO; echo \"demo status=\$?\"")"
wait_for "Press Enter to start the gate." 60
send_keys Enter
wait_for "accessgate exited with status 2"
wait_for "demo status=2"

[ "$(grep -E '^ACCESSGATE_(TESTS|BENCH):' "$BUILD/CMakeCache.txt")" = "$cache_before" ] ||
    fail "the demo changed the build folder's settings"
pass
