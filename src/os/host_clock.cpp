#include "os/host_clock.h"

namespace accessgate {

namespace {
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// Room for the machine's own start between a host's set-up and its first wait: about
// 3.4 ms, where that start takes well under a millisecond.
constexpr Periods kStartLead = 2 * kFastTickPeriods;
}  // namespace

HostClock::HostClock() : epoch_ns_(monotonic_now_ns()) {
    // The local time zone is loaded now, before the machine starts: the first date
    // reading would load it otherwise (about 0.3 ms of file reading), in the middle of
    // the access-granted screen, and start the pause that follows that much late.
    tzset();
}

std::int64_t HostClock::monotonic_now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

void HostClock::start_before_tick_edge() {
    const __int128 ns =
        static_cast<__int128>(kClockTickPeriods - kStartLead) * kNsPerSecond / kInputClockHz;
    epoch_ns_.store(monotonic_now_ns() - static_cast<std::int64_t>(ns), std::memory_order_relaxed);
}

void HostClock::move_on(Periods by) {
    const __int128 ns =
        (static_cast<__int128>(by) * kNsPerSecond + kInputClockHz - 1) / kInputClockHz;
    epoch_ns_.fetch_sub(static_cast<std::int64_t>(ns), std::memory_order_relaxed);
}

Periods HostClock::now() const {
    const __int128 elapsed = monotonic_now_ns() - epoch_ns();
    return static_cast<Periods>(elapsed * kInputClockHz / kNsPerSecond);
}

std::int64_t HostClock::monotonic_ns(Periods t) const {
    // Rounded up, so that a sleep to the deadline never wakes before machine time t.
    const __int128 ns =
        (static_cast<__int128>(t) * kNsPerSecond + kInputClockHz - 1) / kInputClockHz;
    return epoch_ns() + static_cast<std::int64_t>(ns);
}

timespec HostClock::deadline(Periods t) const {
    const std::int64_t ns = monotonic_ns(t);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / kNsPerSecond);
    ts.tv_nsec = static_cast<long>(ns % kNsPerSecond);
    return ts;
}

WallTime local_wall_time() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    WallTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.hundredths = static_cast<int>(ts.tv_nsec / 10'000'000);
    return t;
}

}  // namespace accessgate
