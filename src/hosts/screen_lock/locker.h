#pragma once
// The locker's one loop: the X server's events (keys for the gate, windows that would
// come above the cover), the gate's end, and the signals the locker acts on. It holds
// the lock until the gate ends with status 0 after the right password, and starts the
// gate again after every other end.
#include <X11/Xlib.h>

#include <string>

#include "os/signal_fd.h"
#include "os/signals.h"
#include "screen_lock/screen_lock.h"

namespace accessgate {

// The signals the locker acts on, blocked while this lives (the locker has one thread)
// and read from a signalfd: the gate's end, and the requests to end the lock that only
// the user who started it (or root) can send. A hang-up of the terminal it was started
// from is no such request: SIGHUP is ignored, as is SIGPIPE (a key written to a gate
// that has gone). Throws HostError when the kernel refuses the signalfd.
class LockerSignals {
  public:
    LockerSignals();
    // A request that came after the one acted on is dropped, not delivered as the
    // signals are unblocked.
    ~LockerSignals() { fd_.discard_pending(); }
    LockerSignals(const LockerSignals&) = delete;
    LockerSignals& operator=(const LockerSignals&) = delete;
    const SignalFd& fd() const { return fd_; }

  private:
    BlockedSignals blocked_;
    SignalFd fd_;
};

// Runs the gate at `gate` until the lock ends: 0 after the right password, 128 + N
// after signal N.
int run_locked(Display* display, ScreenLock& lock, const std::string& gate,
               const LockerSignals& signals);

}  // namespace accessgate
