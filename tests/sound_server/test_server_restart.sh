#!/bin/bash
# The sound server goes away at the prompt and comes back (test_server_restart.sh SERVER
# BACKEND): the beeps of the two wrong entries typed while it was gone are not played
# later, and the next wrong entry gives exactly one beep, whole and without a click.
source "$(dirname "$0")/lib.sh"
sound_server_setup "${1:?server}" "${2:?backend}"
start_sound_server

tmux_start "$(keep_pane "$(gate_command)")"
wait_for "ENTER PASSWORD?"
PID="$(program_pid "$(basename "$ACCESSGATE")")" || fail "no program in the pane"
wait_until audio_closed

stop_sound_server
for n in 1 2; do
    send_text "wrong0$n"
    send_keys Enter
    wait_for "INCORRECT TRY AGAIN"
    wait_gone "INCORRECT TRY AGAIN"
done

start_sound_server
start_recording
wait_until audio_closed
send_text wrong03
send_keys Enter
wait_for "INCORRECT TRY AGAIN"
wait_gone "INCORRECT TRY AGAIN"
wait_until audio_closed
stop_recording
check_tones "beep"
pass "$SERVER through SDL's $BACKEND backend: one beep after the restart"
