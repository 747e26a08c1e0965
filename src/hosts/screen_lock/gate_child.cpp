/*
 * Starts the gate as a child process and feeds it key records through a pipe. The constructor
 * makes the pipe and forks; the child turns the read end into its standard input, resets signals
 * and execs, while the parent keeps the write end, the pid and the start time. Each later key is
 * one write to that pipe.
 */
#include "screen_lock/gate_child.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "os/signal_actions.h"

namespace accessgate {

namespace {

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_gate(const char* gate, const char* window_option, int keys_fd) {
    setsid();
    // The copy made by dup2 loses close-on-exec. If the pipe already landed on descriptor 0, dup2
    // would change nothing, so the flag is cleared by hand.
    if (keys_fd != STDIN_FILENO) {
        dup2(keys_fd, STDIN_FILENO);
        close(keys_fd);
    } else {
        fcntl(STDIN_FILENO, F_SETFD, 0);  // kept across the exec
    }
    // Nothing else the locker was given (a sleep lock, its caller's descriptors) goes
    // on to the gate.
    close_range(STDERR_FILENO + 1, ~0U, 0);
    // Ignored signals and the blocked mask survive an exec. Without this reset the gate would
    // inherit the locker's blocked SIGTERM and never act on a request to end.
    set_signal_action({SIGHUP, SIGPIPE}, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    char* const argv[] = {const_cast<char*>(gate), const_cast<char*>(window_option), nullptr};
    execv(gate, argv);
    _exit(127);
}

}  // namespace

GateChild::GateChild(const std::string& gate, unsigned long window) {
    char window_option[64];
    std::snprintf(window_option, sizeof window_option, "--lock-screen-window=0x%lx", window);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        fail("cannot make a pipe for the gate's keys");
    }
    pid_ = fork();
    if (pid_ < 0) {
        // The closes may overwrite errno, which fail() reads.
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        errno = error;
        fail("cannot start the gate");
    }
    if (pid_ == 0) {
        close(fds[1]);
        become_gate(gate.c_str(), window_option, fds[0]);
    }
    close(fds[0]);
    keys_fd_ = fds[1];
    // Set on the write end only, so the gate's reads still block.
    fcntl(keys_fd_, F_SETFL, O_NONBLOCK);
    started_ = std::chrono::steady_clock::now();
}

GateChild::~GateChild() {
    if (keys_fd_ >= 0) {
        close(keys_fd_);
    }
}

void GateChild::pass(LockedKey key) {
    const LockedKeyRecord record = encode_locked_key(key);
    // A full pipe drops the key. SIGPIPE must be ignored by now, or writing to a gate that has
    // gone would kill the locker.
    [[maybe_unused]] const ssize_t written = write(keys_fd_, record.data(), record.size());
}

}  // namespace accessgate
