#!/usr/bin/env python3
"""Sends a signal to a program a moment after its exec, and tells whether its terminal
came back as it was.

    early_signal.py SIGNAL FROM_MS TO_MS STARTS COMMAND [ARG...]

STARTS times it starts COMMAND as the session leader of a pseudo-terminal of its own
(80 x 25), learns the instant of the exec (a close-on-exec pipe closes then), sends
SIGNAL (a name: SIGTERM, SIGHUP, ...) at a delay spread evenly from FROM_MS to TO_MS
after it, waits for the program to end (10 s at most) and compares `stty -a` of the
terminal with what it showed before the start.

Prints one line, "starts=N same=N changed=N hung=N statuses=S:N,...", where a status is
the exit status, or -N for an end by signal N; then a line for each start that left the
terminal changed or did not end: "changed delay_ms=D status=S" or "hung delay_ms=D".
"""
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import termios
import time

END_S = 10


def stty(fd):
    return subprocess.run(["stty", "-a"], stdin=fd, capture_output=True, text=True).stdout


def start(command, master, slave):
    """Starts COMMAND on the terminal; returns its pid at the instant of its exec."""
    ready_r, ready_w = os.pipe2(os.O_CLOEXEC)
    pid = os.fork()
    if pid == 0:
        try:
            os.close(ready_r)
            os.close(master)
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    os.close(ready_w)
    os.read(ready_r, 1)  # nothing comes: the pipe closes at the exec
    os.close(ready_r)
    return pid


def wait_end(pid, master):
    """The program's wait status once it ended, reading its output meanwhile; None
    when it is still running after END_S."""
    end = time.monotonic() + END_S
    while time.monotonic() < end:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return status
        if select.select([master], [], [], 0.005)[0]:
            try:
                os.read(master, 1 << 16)
            except OSError:
                pass
    return None


def one_start(command, signo, delay_s):
    master, slave = pty.openpty()
    try:
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        before = stty(slave)
        pid = start(command, master, slave)
        exec_at = time.monotonic()
        while time.monotonic() - exec_at < delay_s:
            pass  # a busy wait: a sleep would overshoot the shortest delays
        os.kill(pid, signo)
        status = wait_end(pid, master)
        if status is None:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            return "hung", None
        code = os.waitstatus_to_exitcode(status)
        return ("same" if stty(slave) == before else "changed"), code
    finally:
        os.close(master)
        os.close(slave)


def main():
    signo = getattr(signal, sys.argv[1])
    from_ms, to_ms, starts = float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
    command = sys.argv[5:]
    counts = {"same": 0, "changed": 0, "hung": 0}
    statuses = {}
    details = []
    for i in range(starts):
        delay_ms = from_ms + (to_ms - from_ms) * i / max(1, starts - 1)
        outcome, code = one_start(command, signo, delay_ms / 1000)
        counts[outcome] += 1
        if code is not None:
            statuses[code] = statuses.get(code, 0) + 1
        if outcome == "changed":
            details.append(f"changed delay_ms={delay_ms:.1f} status={code}")
        elif outcome == "hung":
            details.append(f"hung delay_ms={delay_ms:.1f}")
    print(f"starts={starts} same={counts['same']} changed={counts['changed']} "
          f"hung={counts['hung']} statuses="
          + ",".join(f"{code}:{n}" for code, n in sorted(statuses.items())))
    for line in details:
        print(line)


if __name__ == "__main__":
    main()
