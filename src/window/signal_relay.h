#pragma once
// The host's signals as SDL events: a thread waits on a signalfd for the signals that
// every thread blocks and posts each one to the event queue, so that the window host's
// one wait on SDL's queue also ends for a signal.
#include <SDL_stdinc.h>

#include <thread>

#include "terminal/tty_signals.h"

namespace accessgate {

class SignalRelay {
  public:
    // Posts an event of type `event_type` with the signal's number in `user.code`.
    // Throws HostError when the kernel refuses the descriptors.
    explicit SignalRelay(Uint32 event_type);
    ~SignalRelay();  // stops and joins the thread
    SignalRelay(const SignalRelay&) = delete;
    SignalRelay& operator=(const SignalRelay&) = delete;

  private:
    void run();

    Uint32 event_type_;
    SignalFd signals_;
    int quit_fd_ = -1;
    std::thread thread_;
};

}  // namespace accessgate
