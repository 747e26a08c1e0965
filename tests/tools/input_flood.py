#!/usr/bin/env python3
"""Floods the gate's terminal with typed keys and measures what it costs the gate.

    input_flood.py STATE MEGABYTES SECONDS GATE [ARG...]

Starts GATE in a pseudo-terminal of its own (80 x 25), drives it to STATE (prompt: the
login prompt; crash: the fake crash screen, after four wrong entries) and then offers it
MEGABYTES of letters (never the exit key q, never Enter), written as fast as the
terminal takes them, for at most SECONDS. Meanwhile it reads the gate's screen and
samples its peak resident size and its processor time. Then it waits until the gate
has read what the terminal took, types the exit key q on the fake crash screen and
waits for the login prompt to come back.

Prints one line of figures:
  offered=B taken=B seconds=S peak_before_kb=K peak_kb=K cpu_percent=P drained_s=S exit_key=ok|missed
"""
import fcntl
import os
import pty
import random
import select
import signal
import struct
import sys
import termios
import time

LETTERS = bytes(c for c in b"abcdefghijklmnoprstuvwxyz")  # no q
CRASH_TEXT = b"*#7$H*h@#(BU&>"
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def cpu_s(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


class Screen:
    """What the gate wrote, read as it comes (only the last part is kept)."""

    def __init__(self, fd):
        self.fd = fd
        self.tail = bytearray()

    def read(self, seconds):
        end = time.monotonic() + seconds
        while (left := end - time.monotonic()) > 0:
            if not select.select([self.fd], [], [], min(left, 0.01))[0]:
                continue
            try:
                self.tail.extend(os.read(self.fd, 1 << 16))
            except OSError:
                return
            del self.tail[:-4096]

    def wait_for(self, text, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if text in self.tail:
                return True
            self.read(0.02)
        return text in self.tail


def main():
    state, megabytes, seconds = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    gate = sys.argv[4:]
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    pid = os.fork()
    if pid == 0:
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.execvp(gate[0], gate)
    screen = Screen(master)
    try:
        if not screen.wait_for(b"ENTER PASSWORD?", 10):
            sys.exit("no login prompt")
        if state == "crash":
            os.write(master, b"wrong1\rwrong2\rwrong3\rwrong4\r")
            if not screen.wait_for(CRASH_TEXT, 60):
                sys.exit("no fake crash screen")
        fcntl.fcntl(master, fcntl.F_SETFL, fcntl.fcntl(master, fcntl.F_GETFL) | os.O_NONBLOCK)
        peak_before = status_kb(pid, "VmHWM")
        cpu_before = cpu_s(pid)
        chunk = bytes(random.Random(1).choice(LETTERS) for _ in range(1 << 16))
        offered = int(megabytes * 1e6)
        taken = 0
        start = time.monotonic()
        while taken < offered and time.monotonic() - start < seconds:
            try:
                taken += os.write(master, chunk[: min(len(chunk), offered - taken)])
            except BlockingIOError:
                select.select([], [master], [], 0.01)
            screen.read(0)
        flood_s = time.monotonic() - start
        cpu = cpu_s(pid) - cpu_before
        # What the terminal still holds for the gate, read until it is gone.
        drain_start = time.monotonic()
        while time.monotonic() - drain_start < 120:
            waiting = struct.unpack("i", fcntl.ioctl(slave, termios.FIONREAD, b"\0\0\0\0"))[0]
            if waiting == 0:
                break
            screen.read(0.05)
        drained_s = time.monotonic() - drain_start
        peak = status_kb(pid, "VmHWM")
        exit_key = "none"
        if state == "crash":
            screen.tail.clear()
            os.write(master, b"q")
            exit_key = "ok" if screen.wait_for(b"ENTER PASSWORD?", 10) else "missed"
        print(f"offered={offered} taken={taken} seconds={flood_s:.1f} peak_before_kb={peak_before} "
              f"peak_kb={peak} cpu_percent={100 * cpu / flood_s:.1f} drained_s={drained_s:.1f} "
              f"exit_key={exit_key}")
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
