#pragma once
// All waiting of the statement side goes through here. A wait first presents the
// screen (paced on the machine clock), then sleeps in the host until its condition
// may have changed or its deadline passed. So nothing spins, and on the simulated
// machine virtual time moves exactly when the program waits.
#include <cstdint>
#include <functional>

#include "machine/host.h"
#include "machine/machine_time.h"

namespace accessgate {

class TextScreen;

// At most about 60 frames a second.
inline constexpr Periods kFramePeriods = kInputClockHz / 60;

class Waiter {
  public:
    // The screen as it stands now is no frame: nothing is presented before the program
    // has drawn.
    Waiter(Host& host, const TextScreen& screen);

    Periods now() const { return host_.now(); }
    // The clock tick count: advances every 65,536 periods, fast timer or not.
    std::int64_t clock_ticks() const { return clock_ticks_at(now()); }

    // Returns once `done()` holds or the deadline has passed. `wake` says what can
    // make `done()` change.
    void wait_until(const std::function<bool()>& done, Periods deadline, WakeOn wake);
    void wait_until(Periods deadline) { wait_until(nullptr, deadline, WakeOn{}); }

    // Sends a frame now if the screen changed since the last one; whether it did.
    bool present_now();

    // Before a clear: a screen that no frame has shown yet is presented and held for
    // one frame, as the PC's display shows its text memory for at least one scan.
    void show_before_clear();

  private:
    void present_paced(Periods deadline);

    Host& host_;
    const TextScreen& screen_;
    Periods last_frame_at_ = -kFramePeriods;
    std::uint64_t last_frame_version_;
};

}  // namespace accessgate
