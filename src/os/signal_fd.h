#pragma once
// A non-blocking signalfd: signals that the reading thread blocks arrive as data, so
// that they end a poll like any other descriptor.
#include <signal.h>

#include <optional>

namespace accessgate {

class SignalFd {
  public:
    // The host's signals (host_signal_set), which every thread blocks.
    SignalFd();
    // `signals`, which the caller blocks while this lives. Throws HostError when the
    // kernel refuses.
    explicit SignalFd(const sigset_t& signals);
    ~SignalFd();
    SignalFd(const SignalFd&) = delete;
    SignalFd& operator=(const SignalFd&) = delete;

    int fd() const { return fd_; }
    // The next pending signal, without waiting.
    std::optional<int> take() const;
    // Takes every pending signal, so that unblocking does not deliver them after all.
    void discard_pending() const;

  private:
    int fd_;
};

}  // namespace accessgate
