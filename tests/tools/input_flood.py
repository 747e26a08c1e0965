#!/usr/bin/env python3
"""Floods the gate's terminal with input and measures what it costs the gate.

    input_flood.py STATE KIND MEGABYTES SECONDS ENDING GATE [ARG...]

Starts GATE in a pseudo-terminal of its own (80 x 25), drives it to STATE (prompt: the
login prompt; lockout: the lockout show, after four wrong entries; crash: the fake
crash screen, after the show) and then offers it MEGABYTES of KIND, written as fast as
the terminal takes them, for at most SECONDS:
  keys      letters (never the exit key q, never Enter)
  ff        the byte 0xFF, which starts no character
  unmapped  UTF-8 characters that code page 437 has no glyph for (CJK, emoji)
  escapes   broken escape sequences (overlong, cut by a control byte or a stray byte)
Meanwhile it reads the gate's screen and samples its peak resident size and its
processor time. Then, by ENDING:
  drain     waits until the gate has read what the terminal took, types the exit key
            q on the fake crash screen and waits for the login prompt to come back;
  SIGTERM, SIGHUP, ...  sends that signal while the flood goes on and measures how
            long the gate takes to end.

Prints one line of figures:
  offered=B taken=B seconds=S output_bps=B peak_before_kb=K peak_kb=K cpu_percent=P
  state_held=yes|no drained_s=S exit_key=ok|missed|none [end_ms=M end_status=N]
state_held says the gate was still in STATE when the flood ended (the lockout show
had not yet given way to the fake crash screen); seen names the lockout show's steps
shown during the flood (taunt, warning, countdown, farewell, crash). With MEGABYTES 0
nothing is offered: the figures of STATE by itself.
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
LOCKOUT_TEXT = b"ACCESS DENIED!!!"
# The lockout show's later steps, in order: the taunt, the warning, the countdown, the
# farewell, then the fake crash screen.
MILESTONES = [(b"MAGIC WORD", "taunt"), (b"WILL CRASH", "warning"), (b"FIVE", "countdown"),
              (b"GOOD BYE", "farewell"), (CRASH_TEXT, "crash")]
# Characters without a glyph in code page 437: CJK ideographs, kana, emoji.
UNMAPPED = [chr(c) for c in range(0x4E00, 0x4F00)] + ["\u3042", "\U0001F600", "\u20AC"]


def flood_chunk(kind, rng):
    """64 KiB or so of KIND, the same for every run."""
    out = bytearray()
    while len(out) < 1 << 16:
        if kind == "keys":
            out.append(rng.choice(LETTERS))
        elif kind == "ff":
            out.append(0xFF)
        elif kind == "unmapped":
            out.extend(rng.choice(UNMAPPED).encode())
        elif kind == "escapes":
            out.extend(rng.choice([
                b"\x1b[" + b"1;" * 20,  # longer than any key's
                b"\x1b[1;5\xff",  # cut by a stray byte
                b"\x1b[2\x01",  # cut by a control byte
                b"\x1bO\x80",
                b"\x1b[[\xfe",
                b"\x1b[?1;2;3;4;5;6;7;8;9;10;11;12c\xff",
            ]))
        else:
            sys.exit(f"unknown flood kind {kind}")
    return bytes(out)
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
        self.total = 0  # bytes read since the counts were last cleared
        self.seen = []  # the milestones seen since then, in order

    def read(self, seconds):
        """Reads what comes for SECONDS; with 0, what is there now."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if select.select([self.fd], [], [], max(0, min(left, 0.01)))[0]:
                try:
                    data = os.read(self.fd, 1 << 16)
                except BlockingIOError:
                    data = b""
                except OSError:
                    return
                self.tail.extend(data)
                self.total += len(data)
                self.seen += [name for text, name in MILESTONES
                              if name not in self.seen and text in self.tail]
                del self.tail[:-4096]
            if left <= 0:
                return

    def wait_for(self, text, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if text in self.tail:
                return True
            self.read(0.02)
        return text in self.tail


def main():
    state, kind = sys.argv[1], sys.argv[2]
    megabytes, seconds, ending = float(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
    gate = sys.argv[6:]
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
    ended = None
    try:
        if not screen.wait_for(b"ENTER PASSWORD?", 10):
            sys.exit("no login prompt")
        if state in ("lockout", "crash"):
            os.write(master, b"wrong1\rwrong2\rwrong3\rwrong4\r")
            if not screen.wait_for(LOCKOUT_TEXT, 30):
                sys.exit("no lockout")
        if state == "crash" and not screen.wait_for(CRASH_TEXT, 60):
            sys.exit("no fake crash screen")
        screen.tail.clear()
        screen.total, screen.seen = 0, []
        fcntl.fcntl(master, fcntl.F_SETFL, fcntl.fcntl(master, fcntl.F_GETFL) | os.O_NONBLOCK)
        peak_before = status_kb(pid, "VmHWM")
        cpu_before = cpu_s(pid)
        chunk = flood_chunk(kind, random.Random(1))
        offered = int(megabytes * 1e6)
        taken = 0

        def offer():
            nonlocal taken
            try:
                taken += os.write(master, chunk[: max(1, min(len(chunk), offered - taken))])
            except BlockingIOError:
                select.select([], [master], [], 0.001)
            screen.read(0)

        start = time.monotonic()
        while time.monotonic() - start < seconds and (taken < offered or not offered):
            if offered:
                offer()
            else:
                screen.read(0.01)  # no flood: what the state shows by itself
        flood_s = time.monotonic() - start
        cpu = cpu_s(pid) - cpu_before
        output = screen.total
        state_held = state != "lockout" or "crash" not in screen.seen
        figures = (f"offered={offered} taken={taken} seconds={flood_s:.1f} "
                   f"output_bps={output / flood_s:.0f} peak_before_kb={peak_before} "
                   f"cpu_percent={100 * cpu / flood_s:.1f} state_held={'yes' if state_held else 'no'} "
                   f"seen={','.join(screen.seen) or 'none'}")
        if ending != "drain":
            # The signal arrives while the flood goes on; the gate must end regardless.
            os.kill(pid, getattr(signal, ending))
            sent = time.monotonic()
            while time.monotonic() - sent < 30:
                done, status = os.waitpid(pid, os.WNOHANG)
                if done:
                    ended = status
                    break
                offer()
            if ended is None:
                sys.exit(f"{figures} the gate did not end within 30 s of {ending}")
            end_ms = 1000 * (time.monotonic() - sent)
            print(f"{figures} end_ms={end_ms:.1f} end_status={os.waitstatus_to_exitcode(ended)}")
            return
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
        print(f"{figures} peak_kb={peak} drained_s={drained_s:.1f} exit_key={exit_key}")
    finally:
        if ended is None:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
