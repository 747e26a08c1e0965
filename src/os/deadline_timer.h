#pragma once
// A timerfd on CLOCK_MONOTONIC armed at an absolute instant, for a poll that must end
// on time: a poll's own timeout is given a slack of 0.1 % of its length by the kernel
// (1 ms in a second), a timer armed this way none beyond the process's timer slack.
#include <cstdint>

namespace accessgate {

class DeadlineTimer {
  public:
    // Throws HostError when the kernel refuses.
    DeadlineTimer();
    ~DeadlineTimer();
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

    // Readable from the CLOCK_MONOTONIC instant `ns` on (at once if it has passed).
    void arm_at(std::int64_t ns);
    void disarm();
    int fd() const { return fd_; }

  private:
    int fd_;
};

// Sets the calling thread's timer slack to 1 ns, so that its timed waits end on time
// rather than up to 50 us late.
void keep_timers_tight();

}  // namespace accessgate
