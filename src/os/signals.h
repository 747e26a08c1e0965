#pragma once
// The process's signals. The ones the host handles (ending requests, window
// size changes, continue) are blocked in every thread and read through a signalfd, so
// they arrive as data in the host's one poll. The stop signals from the keyboard and
// from background terminal use are ignored for the whole run: nothing but SIGSTOP can
// halt the program. Every other signal that would end the process restores the
// terminal first, with async-signal-safe calls, and then takes its default action.
#include <signal.h>
#include <termios.h>

#include <string_view>
#include <vector>

namespace accessgate {

// SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGCONT.
sigset_t host_signal_set();

// Blocks the host's signals in the calling thread, with their default action (SIGINT
// and SIGQUIT may come ignored). Call it first in main, before any thread starts, so
// that every thread inherits the mask.
void block_host_signals();

// SIGTSTP, SIGTTIN and SIGTTOU ignored from now on. Ignoring a signal also discards an
// instance already pending, so a Ctrl-Z typed before this call is never acted on.
void ignore_stop_signals();

// Every signal number from 1 to SIGRTMAX whose default action ends the process and that
// the host does not read itself: the crash signals, SIGTRAP, SIGUSR1/2, SIGPIPE, the
// timer and limit signals, SIGIO, SIGPWR, SIGSYS and every real-time signal of the
// kernel's, the C library's own 32 and 33 included. SIGKILL can't be caught.
std::vector<int> fatal_signals();

// Installs the restoring handler on every fatal signal. Until a record is armed the
// handler only takes the default action. Call it early in main.
void install_emergency_restore();

// What the handler must put back: `bytes` written to `output_fd` (at most 512, and only
// as far as the descriptor takes them without waiting when it is non-blocking), then the
// terminal's `saved` settings on `tty_fd`. Calling it again replaces the record.
void arm_emergency_restore(int output_fd, int tty_fd, const termios& saved, std::string_view bytes);
// The terminal is back in order: a fatal signal from now on restores nothing.
void disarm_emergency_restore();

// A device's own restore that the handler runs after the terminal's, whether a terminal
// record is armed or not (the Linux console's speaker, palette and switching). It may
// make only async-signal-safe calls. nullptr clears it.
using EmergencyStep = void (*)();
void set_emergency_step(EmergencyStep step);

// The signals in `signals` blocked in the calling thread while it lives; the old mask
// comes back at its end. Throws HostError when the kernel refuses.
class BlockedSignals {
  public:
    explicit BlockedSignals(const sigset_t& signals);
    ~BlockedSignals();
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

  private:
    sigset_t saved_{};
};

}  // namespace accessgate
