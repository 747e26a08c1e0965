/*
 * Keeps the exact instant in due_ns_ while the kernel's timer may be set earlier, so a readable
 * descriptor does not yet mean that due() is true. The caller polls fd(), asks due(), and on false
 * calls rearm() and polls again.
 */
#include "os/deadline_timer.h"

#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "os/host_clock.h"
#include "os/host_error.h"

namespace accessgate {

namespace {
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kLongSleepNs = 20'000'000;
constexpr std::int64_t kEarlyNs = 2'000'000;
}  // namespace

DeadlineTimer::DeadlineTimer() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
    if (fd_ < 0) {
        throw HostError(std::string("cannot create the sleep's timer: ") + std::strerror(errno));
    }
}

DeadlineTimer::~DeadlineTimer() {
    close(fd_);
}

void DeadlineTimer::arm_at(std::int64_t ns) {
    // Stored before the shift below, so that due() and rearm() work from the exact instant.
    due_ns_ = ns;
    // With 50 ms to go the timer is set for 48 ms; rearm() then finds about 2 ms left, below the
    // limit, and sets the instant itself.
    if (ns - HostClock::monotonic_now_ns() > kLongSleepNs) {
        ns -= kEarlyNs;
    }
    // 0 would disarm the timer: an instant that long past is due at once all the same.
    ns = std::max<std::int64_t>(ns, 1);
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(ns / kNsPerSecond);
    when.it_value.tv_nsec = static_cast<long>(ns % kNsPerSecond);
    // Arming also clears an expiry not yet read.
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

bool DeadlineTimer::due() const {
    return HostClock::monotonic_now_ns() >= due_ns_;
}

void DeadlineTimer::disarm() {
    const itimerspec never{};
    timerfd_settime(fd_, 0, &never, nullptr);
}

void keep_timers_tight() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

}  // namespace accessgate
