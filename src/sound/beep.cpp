// The warning tone and the wait on the clock tick count.
#include "console/waiter.h"
#include "machine/runtime_error.h"
#include "sound/sound.h"

namespace accessgate {

namespace {
constexpr std::uint16_t kBeepDivisor = 1492;   // about 799.7 Hz
constexpr std::uint32_t kBeepFastTicks = 144;  // about 247.2 ms
constexpr int kBeepWaitClockTicks = 8;         // about 439 ms, the tone included
}  // namespace

void Sound::beep() {
    if (!queue_tone(kBeepDivisor, kBeepFastTicks, 0)) {
        raise_error(error_code::kOutOfMemory);
    }
    wait_clock_ticks(kBeepWaitClockTicks);
}

void Sound::wait_clock_ticks(int n) {
    if (n <= 0) {
        return;
    }
    // The count changes only at clock-tick edges, so n changes end at the n-th edge.
    waiter_.wait_until((waiter_.clock_ticks() + n) * kClockTickPeriods);
}

}  // namespace accessgate
