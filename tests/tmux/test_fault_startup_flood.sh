#!/bin/bash
# Ctrl-Z held down while the gate starts from an interactive shell with job control:
# a Ctrl-Z every millisecond from the Enter on. A stop before the gate ignores the stop
# signals hands the shell back (a job "Stopped", status 148). The gate is loaded with
# some fifty libraries, 10 to 30 ms before its code runs; the accessgate command ignores
# the stop signals within about a millisecond of its exec and only then loads the gate.
# What is left is the shell's own moment between its fork and the exec, so a rare stop
# can still happen; without the command's head start every start was stopped.
source "$(dirname "$0")/lib.sh"
require python3 bash
use_accessgate

STARTS=20
stopped="$(python3 - "$ACCESSGATE_RUN" "$STARTS" <<'PY'
import fcntl, os, pty, select, struct, sys, termios, time

command, starts = sys.argv[1], int(sys.argv[2])

def read_for(fd, seconds, out):
    end = time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0:
        if select.select([fd], [], [], left)[0]:
            try:
                out.extend(os.read(fd, 65536))
            except OSError:
                return

def one_start():
    pid, fd = pty.fork()
    if pid == 0:
        # 25 rows of 80 columns, so that the gate shows its prompt.
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"],
                   dict(os.environ, PS1="$ ", TERM="xterm-256color"))
    out = bytearray()
    end = time.monotonic() + 5
    while b"$ " not in out and time.monotonic() < end:
        read_for(fd, 0.05, out)
    os.write(fd, command.encode() + b"; echo status=$?\r")
    # The line is read and the gate started before the first Ctrl-Z arrives.
    time.sleep(0.005)
    end = time.monotonic() + 0.1
    while time.monotonic() < end:
        os.write(fd, b"\x1a")
        time.sleep(0.001)
    end = time.monotonic() + 5
    while b"ENTER PASSWORD?" not in out and b"Stopped" not in out and time.monotonic() < end:
        read_for(fd, 0.05, out)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    return b"Stopped" in out

print(sum(one_start() for _ in range(starts)))
PY
)" || fail "the driver failed"
echo "stopped in $stopped of $STARTS starts"
((stopped * 2 < STARTS)) || fail "a Ctrl-Z stopped the gate in $stopped of $STARTS starts"
pass "stopped in $stopped of $STARTS starts"
