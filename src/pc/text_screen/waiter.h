#pragma once
// All waiting of the statement side goes through here. A wait first presents the
// screen (paced on the machine clock), then sleeps in the host until its condition
// may have changed or its deadline passed. So nothing spins, and on the simulated
// machine virtual time moves exactly when the program waits.
#include <cstdint>
#include <functional>
#include <optional>

#include "core/host.h"
#include "core/machine_time.h"

namespace accessgate {

class TextScreen;

// At most about 60 frames a second.
inline constexpr Periods kFramePeriods = kInputClockHz / 60;

class Waiter {
  public:
    // The screen as it stands now is no frame: nothing is presented before the program
    // has drawn.
    Waiter(Host& host, const TextScreen& screen);

    // The machine time of the statement running now (see machine_now).
    Periods now() const { return machine_now(); }
    // The clock tick count: advances every 65,536 periods, fast timer or not.
    std::int64_t clock_ticks() const { return clock_ticks_at(now()); }
    // Returns after the clock tick count has changed n times.
    void wait_clock_ticks(int n);

    // Returns once `done()` holds or the deadline has passed. `wake` says what can
    // make `done()` change.
    void wait_until(const std::function<bool()>& done, Periods deadline, WakeOn wake);
    void wait_until(Periods deadline) { wait_until(nullptr, deadline, WakeOn{}); }

    // One pass of a loop that waits `periods` on the machine clock (a pause, the
    // pacing of the flood and of the fake crash screen). Each pass's machine time is
    // `periods` after the one before, as if it had slept to it. Short passes do not wake
    // the host each: it sleeps about a frame, and the passes that fell due meanwhile run
    // back to back; their key polls see the keys typed before their machine times and
    // no later ones. Passes that fall more than a few frames behind drop the backlog.
    void wait_pass(Periods periods);
    // The machine time of the statement running now: after a wait that ended by its
    // deadline (a pass, a pause, the beep's clock ticks) that deadline, however late the
    // host woke, so that a late wake costs no clock tick the machine would not lose; the
    // host's time otherwise, and once the host is more than a few frames ahead (after a
    // stop). Key polls and the clock tick count look here.
    Periods machine_now() const;
    // Right after a wait that the clock side ended (a tone's end): the machine goes on
    // from the time of the fast tick that ended it, `at`, rather than from the host's
    // wake-up.
    void continue_from(Periods at);

    // Sends a frame now if the screen changed since the last one; whether it did.
    bool present_now();

    // Before a clear: a screen that no frame has shown yet is presented and held for
    // one frame, as the PC's display shows its text memory for at least one scan. The
    // machine does not wait for it: the frame after it waits instead, so the display
    // lags the machine by at most that frame.
    void show_before_clear();

  private:
    // Presents the screen at machine time `t` if a frame is due or a long wait follows;
    // during a hold, a long wait's frame is deferred to the hold's end.
    void present_paced(Periods t, Periods deadline);
    // The deferred frame, once the hold is over.
    void present_after_hold();

    Host& host_;
    const TextScreen& screen_;
    Periods last_frame_at_ = -kFramePeriods;
    // Until when the frame shown before a clear stays on the display, and whether a
    // frame waits for that.
    Periods held_until_ = -kFramePeriods;
    bool frame_deferred_ = false;
    // The machine time reached by the last wait that ended by its deadline (or that
    // continue_from named), while the statements after it run.
    std::optional<Periods> pass_time_;
    std::uint64_t last_frame_version_;
};

}  // namespace accessgate
