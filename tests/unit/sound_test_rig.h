#pragma once
// A simulated machine with its sound for the sound tests: virtual time on the
// SimHost, which moves only while the sound waits.
#include <ostream>
#include <vector>

#include "sim/sim_host.h"
#include "speaker/sound.h"
#include "text_screen/text_screen.h"
#include "text_screen/waiter.h"

namespace accessgate::testing_sound {

inline constexpr Periods kTick = kFastTickPeriods;
inline constexpr Periods kClock = kClockTickPeriods;

struct SoundRig {
    SimHost host;
    TextScreen screen;
    Waiter waiter{host, screen};
    Sound sound{host, waiter};

    // Lets virtual time (and the clock side) run up to `t`.
    void run_until(Periods t) { waiter.wait_until(t); }
    const std::vector<SpeakerChange>& log() const { return host.speaker_log(); }
};

inline SpeakerChange pitch(Periods at, std::uint16_t divisor, std::uint32_t length = 0) {
    return SpeakerChange{at, true, divisor, length};
}
inline SpeakerChange speaker_off(Periods at) {
    return SpeakerChange{at, false, 0, 0};
}

}  // namespace accessgate::testing_sound

namespace accessgate {
inline bool operator==(const SpeakerChange& a, const SpeakerChange& b) {
    return a.at == b.at && a.on == b.on && a.divisor == b.divisor &&
           a.tone_fast_ticks == b.tone_fast_ticks;
}
inline void PrintTo(const SpeakerChange& c, std::ostream* os) {
    *os << "{at " << c.at << " (fast tick " << c.at / kFastTickPeriods << "), "
        << (c.on ? "on" : "off") << ", divisor " << c.divisor << ", length " << c.tone_fast_ticks
        << "}";
}
}  // namespace accessgate
