#pragma once
// Machine time. The whole machine runs on one clock, counted in periods of the
// interval timer's 1,193,182 Hz input clock. Fast ticks, clock ticks and seconds
// are derived from it, so the clock tick count can never drift from the fast ticks.
#include <cstdint>
#include <limits>

namespace accessgate {

using Periods = std::int64_t;

// The interval timer's input frequency.
inline constexpr Periods kInputClockHz = 1'193'182;
// One fast tick of the tone player: the timer reloaded with 2048.
inline constexpr Periods kFastTickPeriods = 2048;
// One clock tick: the timer's standard reload of 65,536, 32 fast ticks.
inline constexpr Periods kClockTickPeriods = 65'536;
inline constexpr int kFastTicksPerClockTick = 32;
static_assert(kFastTickPeriods * kFastTicksPerClockTick == kClockTickPeriods);

// A deadline that never comes.
inline constexpr Periods kNever = std::numeric_limits<Periods>::max();

// Whole periods nearest to a number of seconds (for script and setting values).
constexpr Periods periods_from_seconds(double seconds) {
    return static_cast<Periods>(seconds * static_cast<double>(kInputClockHz) + 0.5);
}

// The clock tick count at a machine time: the number of clock-tick edges passed.
constexpr std::int64_t clock_ticks_at(Periods t) {
    return t / kClockTickPeriods;
}

}  // namespace accessgate
