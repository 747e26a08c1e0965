#pragma once
// Signals on the real terminal. The ones the host handles (ending requests, window
// size changes, stop and continue) are blocked in every thread and read through a
// signalfd, so they arrive as data in the host's one poll. Crash signals restore the
// terminal with async-signal-safe calls and then take their default action.
#include <signal.h>
#include <termios.h>

#include <optional>
#include <string_view>

namespace accessgate {

// SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT.
sigset_t host_signal_set();

// Blocks the host's signals in the calling thread. Call it first in main, before any
// thread starts, so that every thread inherits the mask.
void block_host_signals();

// A non-blocking signalfd for the host's signals.
class SignalFd {
  public:
    // Throws HostError when the kernel refuses.
    SignalFd();
    ~SignalFd();
    SignalFd(const SignalFd&) = delete;
    SignalFd& operator=(const SignalFd&) = delete;

    int fd() const { return fd_; }
    // The next pending signal, without waiting.
    std::optional<int> take() const;

  private:
    int fd_;
};

// What a crash handler must put back: `bytes` written to `output_fd`, then the
// terminal's `saved` settings on `tty_fd`. Arms the handlers for SIGSEGV, SIGBUS,
// SIGFPE, SIGILL and SIGABRT on first use; calling it again replaces the record.
void arm_crash_restore(int output_fd, int tty_fd, const termios& saved, std::string_view bytes);
// The terminal is back in order: a crash from now on restores nothing.
void disarm_crash_restore();

}  // namespace accessgate
