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

    // Readable from the CLOCK_MONOTONIC instant `ns` on (at once if it has passed); for
    // a long sleep a little earlier, see due().
    void arm_at(std::int64_t ns);
    void disarm();
    int fd() const { return fd_; }
    // Whether the instant last armed has come. A sleep longer than 20 ms is made readable
    // 2 ms before it, for the caller to sleep the rest after rearm(): a long sleep wakes
    // later than a short one (0.15-0.25 ms against 0.05-0.15 ms in a virtual machine).
    bool due() const;
    // Arms the timer at the instant itself, after it became readable early.
    void rearm() { arm_at(due_ns_); }

  private:
    int fd_;
    std::int64_t due_ns_ = 0;
};

// Sets the calling thread's timer slack to 1 ns, so that its timed waits end on time
// rather than up to 50 us late.
void keep_timers_tight();

}  // namespace accessgate
