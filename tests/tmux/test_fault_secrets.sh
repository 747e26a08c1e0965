#!/bin/bash
# No secret left behind. A crash with core dumps allowed (ulimit -c unlimited) writes no
# core file, at the prompt, after a wrong entry and on the access-granted screen. And
# once an entry is checked, no copy of it is left in the program's memory: the memory of
# the stopped program (read as root through /proc/PID/mem) holds neither the wrong
# entry after its notice nor the right one on the access-granted screen, as a string or
# as records that each hold one of its characters some bytes apart (any stride); nor,
# at the prompt, an entry erased with Escape, Backspace, Ctrl-H or Left and typed over.
source "$(dirname "$0")/lib.sh"
use_accessgate
require ps pgrep dd awk python3

PROGRAM="$(basename "$ACCESSGATE")"

# memory_holds PID TEXT...: whether a writable mapping of process PID holds any TEXT.
memory_holds() {
    local pid="$1" range perms start end patterns=()
    shift
    for text in "$@"; do
        patterns+=(-e "$text")
    done
    while read -r range perms _; do
        [[ "$perms" == rw* ]] || continue
        start=$((16#${range%-*}))
        end=$((16#${range#*-}))
        dd if="/proc/$pid/mem" bs=1M iflag=skip_bytes,count_bytes skip="$start" \
            count=$((end - start)) 2>/dev/null
    done <"/proc/$pid/maps" | grep -qaF "${patterns[@]}"
}

# erase_with KEY...: types an entry at the prompt and erases it with KEY..., sent once
# for each character (Escape once for the whole entry), then types one character over
# where it began, which leaves the rest where they were unless they were wiped; prints
# the entry.
erase_with() {
    local entry=zqx7k2w i
    send_text "$entry"
    wait_for "ENTER PASSWORD? *******"
    if [ "$1" = Escape ]; then
        send_keys Escape
    else
        for ((i = 0; i < ${#entry}; i++)); do send_keys "$@"; done
    fi
    wait_gone "ENTER PASSWORD? *"
    send_text "o"
    wait_for "ENTER PASSWORD? *"
    echo "$entry"
}

# to_state STATE: drives the program to STATE; prints the entry typed last.
to_state() {
    wait_for "ENTER PASSWORD?"
    case "$1" in
        prompt) send_text "sec"; wait_for "ENTER PASSWORD? ***"; echo "" ;;
        notice) send_text $'wrong12\r'; wait_for "INCORRECT TRY AGAIN"; echo wrong12 ;;
        granted) send_text $'letmein\r'; wait_for "PASSWORD CORRECT"; echo letmein ;;
        erased-escape) erase_with Escape ;;
        erased-backspace) erase_with BSpace ;;
        erased-ctrl-h) erase_with C-h ;;
        erased-left) erase_with Left ;;
    esac
}

# crash STATE SIGNAL: the program crashes in STATE with core dumps allowed.
crash() {
    local state="$1" signal="$2" folder="$TMUX_WORK/cores-$1-$2" pid
    mkdir -p "$folder"
    tmux_start_session "crash-$state-$signal" \
        "$(keep_pane "$(report_after "ulimit -c unlimited; cd $(shell_quote "$folder"); $ACCESSGATE_RUN")")"
    to_state "$state" >/dev/null
    pid="$(program_pid "$PROGRAM")" || fail "no program process"
    kill "-$signal" "$pid"
    wait_for "status=$((128 + $(kill -l "$signal"))) tty=same"
    [ -z "$(ls -A "$folder")" ] || fail "a core file was written: $(ls -A "$folder")"
    ! capture | grep -qF "core dumped" || fail "the shell reports a core"
}

# memory STATE: the entry typed last is gone from the program's memory in STATE.
memory() {
    local state="$1" pid entry
    [ "$(id -u)" = 0 ] || { echo "skip: reading another process's memory needs root"; return; }
    # A sanitized build maps terabytes of shadow memory and holds freed blocks back.
    [ -z "${ACCESSGATE_SANITIZED:-}" ] || { echo "skip: a sanitized build's memory"; return; }
    tmux_start_session "memory-$state" "$(keep_pane "$(report_after "$ACCESSGATE_RUN")")"
    entry="$(to_state "$state")" || fail "$state was not reached"
    pid="$(program_pid "$PROGRAM")" || fail "no program process"
    kill -STOP "$pid"
    wait_until [ "$(process_state "$pid")" = T ]
    # The scan finds what it looks for: the stored hash, which is meant to be there.
    memory_holds "$pid" "$(sed -n 's/^password = "\(.*\)"$/\1/p' "$SETTINGS")" ||
        fail "the memory scan found not even the stored hash"
    entry_not_in_memory "$pid" "$entry"
    kill -KILL "$pid"
}

run_cases "crash prompt SEGV" "crash notice ABRT" "crash granted SEGV" "crash granted BUS" \
    "memory notice" "memory granted" "memory erased-escape" "memory erased-backspace" \
    "memory erased-ctrl-h" "memory erased-left"
