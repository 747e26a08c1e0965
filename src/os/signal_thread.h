#pragma once
// A thread that waits for the host's signals, which every thread blocks, and hands each
// one to a function: for a host whose one wait is not a poll over descriptors (SDL's
// event queue), so that a signal still ends it.
#include <functional>
#include <thread>

#include "os/event_fd.h"
#include "os/signal_fd.h"

namespace accessgate {

class SignalThread {
  public:
    // `on_signal` runs on the thread with each signal's number. Throws HostError when
    // the kernel refuses the descriptors.
    explicit SignalThread(std::function<void(int)> on_signal);
    ~SignalThread();  // stops and joins the thread
    SignalThread(const SignalThread&) = delete;
    SignalThread& operator=(const SignalThread&) = delete;

  private:
    void run();

    std::function<void(int)> on_signal_;
    SignalFd signals_;
    EventFd quit_{"the signal thread's stop event"};
    std::thread thread_;  // last: starts after everything above is ready
};

}  // namespace accessgate
