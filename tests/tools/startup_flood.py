#!/usr/bin/env python3
"""Floods a signal key into a terminal while the gate starts, and tells whether the gate
came through it.

    startup_flood.py shell|lock KEY DELAY_MS STARTS COMMAND

In its own pseudo-terminal of 80 x 25 it starts, STARTS times, either an interactive
bash that is typed COMMAND and Enter (shell), or a tmux client whose lock-command is
COMMAND and which is then locked with `tmux lock-client` (lock). From DELAY_MS after the
Enter (or after lock-client returned) KEY (intr, quit or susp: Ctrl-C, Ctrl-\\, Ctrl-Z)
is sent every millisecond for 150 ms. A start counts as survived when the gate then
shows its prompt and is still running, not stopped, 300 ms after the flood; the driver
then ends it with SIGTERM. A start where the first key came before the gate's command
had run (in-shell: the shell's own moment) or while the kernel was still loading it,
before its first instruction could hold the key's signal off (in-exec: the signal
neither ignored nor blocked yet), counts apart, neither way. Core files are looked for
in the programs' working folder, with the core file limit unlimited, after the other
starts (an early one's would be the shell's).

Prints one line: "survived=N ended=N in-shell=N in-exec=N cores=N starts=N".
"""
import fcntl
import glob
import os
import pty
import resource
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

# Each key and the signal the terminal makes of it.
KEYS = {"intr": (b"\x03", signal.SIGINT), "quit": (b"\x1c", signal.SIGQUIT),
        "susp": (b"\x1a", signal.SIGTSTP)}
FLOOD_S = 0.150
SETTLE_S = 0.300


def read_for(fd, seconds, out, until=None):
    end = time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0:
        if until is not None and until in out:
            return True
        if select.select([fd], [], [], min(left, 0.02))[0]:
            try:
                out.extend(os.read(fd, 65536))
            except OSError:
                return until is not None and until in out
    return until is not None and until in out


def children(pid):
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found += [int(c) for c in f.read().split()]
    except OSError:
        pass
    return found


def descendants(pid):
    out, todo = [], [pid]
    while todo:
        for child in children(todo.pop()):
            out.append(child)
            todo.append(child)
    return out


def command_name(pid):
    """The process's command name. /proc/PID/comm can be read whoever runs the test; the
    link /proc/PID/exe cannot, for another user's process or one that made itself
    non-dumpable, as the gate does."""
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().rstrip("\n")
    except OSError:
        return ""


def state(pid):
    """The state letter of a running process, or "" once it has ended. Whether it runs
    comes from kill(pid, 0): a file of /proc that cannot be read is no sign of an end."""
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return ""
    except PermissionError:
        pass
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "?"


def holds_off(pid, signo):
    """Whether process pid ignores or blocks signal signo."""
    try:
        with open(f"/proc/{pid}/status") as f:
            masks = dict(line.split(":", 1) for line in f if line.startswith(("SigIgn", "SigBlk")))
    except OSError:
        return False
    bit = 1 << (signo - 1)
    return any(int(masks.get(name, "0"), 16) & bit for name in ("SigIgn", "SigBlk"))


def gate_process(root):
    """The gate's process under root: the accessgate command or the gate it became."""
    for pid in descendants(root):
        if command_name(pid) == "accessgate" and state(pid) not in ("", "Z"):
            return pid
    return None


def spawn(argv, env, cwd):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        os.execvpe(argv[0], argv, env)
    return pid, fd


def flood(fd, key, start, delay_s, root):
    """Waits until delay_s after start, then sends key every millisecond. Returns how far
    the gate's command was when the first key went out: "shell" (not yet run), "exec"
    (the kernel still loading it: the key's signal not yet held off) or "gate"."""
    key, signo = key
    while time.monotonic() < start + delay_s:
        pass
    pid = gate_process(root)
    started = "shell" if pid is None else "gate" if holds_off(pid, signo) else "exec"
    end = time.monotonic() + FLOOD_S
    while time.monotonic() < end:
        os.write(fd, key)
        time.sleep(0.001)
    return started


def outcome(fd, root, out):
    """survived or ended, once the flood is over."""
    read_for(fd, 10, out, b"ENTER PASSWORD?")
    read_for(fd, SETTLE_S, out)
    pid = gate_process(root)
    if b"ENTER PASSWORD?" not in out or pid is None or state(pid) == "T":
        why = "no prompt" if b"ENTER PASSWORD?" not in out else "gone" if pid is None else "stopped"
        print(f"ended ({why}); the terminal's last output: {bytes(out[-300:])!r}", file=sys.stderr)
        return "ended"
    os.kill(pid, signal.SIGTERM)
    end = time.monotonic() + 5
    while time.monotonic() < end and state(pid) not in ("", "Z"):
        time.sleep(0.01)
    return "survived"


def shell_start(key, delay_s, command, work):
    env = dict(os.environ, PS1="$ ", TERM="xterm-256color")
    pid, fd = spawn(["bash", "--norc", "--noprofile", "-i"], env, work)
    out = bytearray()
    read_for(fd, 5, out, b"$ ")
    os.write(fd, command.encode() + b"\r")
    start = time.monotonic()
    started = flood(fd, key, start, delay_s, pid)
    result = outcome(fd, pid, out)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    return result if started == "gate" else started


def tmux_quoted(text):
    """TEXT as one double-quoted word of a tmux configuration file."""
    for special in ("\\", '"', "$", "~"):
        text = text.replace(special, "\\" + special)
    return f'"{text}"'


def lock_start(key, delay_s, command, work):
    # A socket of its own for every start: a server just killed can still hold its name.
    socket = f"accessgate-flood-{os.getpid()}-{os.path.basename(work)}"
    conf = os.path.join(work, "tmux.conf")
    with open(conf, "w") as f:
        f.write(f"set -g status off\nset -g lock-command {tmux_quoted(command)}\n")
    env = dict(os.environ, TERM="xterm-256color")
    env.pop("TMUX", None)
    tmux = ["tmux", "-L", socket, "-f", conf]
    pid, fd = spawn(tmux + ["new-session", "echo SESSION-READY; exec sh"], env, work)
    out = bytearray()
    try:
        read_for(fd, 5, out, b"SESSION-READY")
        subprocess.run(tmux + ["lock-client"], check=True, env=env)
        start = time.monotonic()
        started = flood(fd, key, start, delay_s, pid)
        result = outcome(fd, pid, out)
    finally:
        subprocess.run(tmux + ["kill-server"], env=env, stderr=subprocess.DEVNULL)
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)
    return result if started == "gate" else started


def main():
    mode, key, delay_ms, starts, command = sys.argv[1:6]
    counts = {"survived": 0, "ended": 0, "shell": 0, "exec": 0}
    cores = 0
    one_start = shell_start if mode == "shell" else lock_start
    for _ in range(int(starts)):
        with tempfile.TemporaryDirectory() as work:
            result = one_start(KEYS[key], int(delay_ms) / 1000, command, work)
            counts[result] += 1
            # A key in the shell's moment may leave the shell's own core file.
            if result in ("survived", "ended"):
                cores += len(glob.glob(os.path.join(work, "core*")))
    print(f"survived={counts['survived']} ended={counts['ended']} in-shell={counts['shell']} "
          f"in-exec={counts['exec']} cores={cores} starts={starts}")


if __name__ == "__main__":
    main()
