#pragma once
// Machine time on the real host: input-clock periods counted from a fixed
// CLOCK_MONOTONIC instant. Conversions are exact integer arithmetic, so deadlines
// computed from the epoch never accumulate drift.
#include <time.h>

#include <atomic>
#include <cstdint>

#include "core/host.h"
#include "core/machine_time.h"

namespace accessgate {

class HostClock {
  public:
    // Machine time 0 is the moment of construction.
    HostClock();
    explicit HostClock(std::int64_t epoch_ns) : epoch_ns_(epoch_ns) {}

    // Starts machine time again a little before a clock-tick edge. The tick count's phase
    // is arbitrary, as on a PC; a host calls this once it is set up, so that a program
    // whose first act is to wait for an edge (the speaker's reset) starts at once instead
    // of waiting out most of a tick. Nothing may hold a machine time from before the call.
    void start_before_tick_edge();

    // Machine time jumps ahead by at least `by` at once: how a test reaches a moment of
    // a host's without waiting for it.
    void move_on(Periods by);

    Periods now() const;
    // The CLOCK_MONOTONIC instant of machine time `t` (for clock_nanosleep TIMER_ABSTIME).
    timespec deadline(Periods t) const;
    std::int64_t monotonic_ns(Periods t) const;
    std::int64_t epoch_ns() const { return epoch_ns_.load(std::memory_order_relaxed); }

    static std::int64_t monotonic_now_ns();

  private:
    // Read by the audio device's thread, which may already run when a host restarts it.
    std::atomic<std::int64_t> epoch_ns_;
};

// The date and time of day of the system's clock in the local time zone.
WallTime local_wall_time();

}  // namespace accessgate
