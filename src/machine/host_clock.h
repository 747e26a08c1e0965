#pragma once
// Machine time on the real host: input-clock periods counted from a fixed
// CLOCK_MONOTONIC instant. Conversions are exact integer arithmetic, so deadlines
// computed from the epoch never accumulate drift.
#include <time.h>

#include <cstdint>

#include "machine/host.h"
#include "machine/machine_time.h"

namespace accessgate {

class HostClock {
  public:
    // Machine time 0 is the moment of construction.
    HostClock();
    explicit HostClock(std::int64_t epoch_ns) : epoch_ns_(epoch_ns) {}

    Periods now() const;
    // The CLOCK_MONOTONIC instant of machine time `t` (for clock_nanosleep TIMER_ABSTIME).
    timespec deadline(Periods t) const;
    std::int64_t monotonic_ns(Periods t) const;
    std::int64_t epoch_ns() const { return epoch_ns_; }

    static std::int64_t monotonic_now_ns();

  private:
    std::int64_t epoch_ns_;
};

// The date and time of day of the system's clock in the local time zone.
WallTime local_wall_time();

}  // namespace accessgate
