// A host that wakes late from every sleep, as a loaded real machine does: the lockout's
// tones and the beep's end must fall on the machine times of the simulated machine that
// wakes on time, so that a late wake never costs a clock tick the machine would not lose.
#include <gtest/gtest.h>

#include <vector>

#include "gate/gate.h"
#include "gate/machine.h"
#include "password/hash_password.h"
#include "password/password_verifier.h"
#include "sim/sim_host.h"

namespace accessgate {
namespace {

constexpr Periods kMs = kInputClockHz / 1000;

// Each sleep ends `lateness` after the machine time it would have ended at (a deadline or
// a fast tick); the ticks due meanwhile still run at their own times.
class LateHost : public SimHost {
  public:
    explicit LateHost(Periods lateness) : lateness_(lateness) {}

    void sleep(Periods deadline, WakeOn wake) override {
        SimHost::sleep(deadline, wake);
        const Periods woken = now() + lateness_;
        while (now() < woken) {
            SimHost::sleep(woken, WakeOn{});
        }
    }

  private:
    Periods lateness_;
};

struct LockoutRun {
    explicit LockoutRun(Periods lateness) : host(lateness) {
        machine.random.reset_random();
        machine.sound.reset_sound();
        gate.run_lockout();
    }
    // The machine times at which the tones began.
    std::vector<Periods> tone_starts() const {
        std::vector<Periods> starts;
        for (const SpeakerChange& change : host.speaker_log()) {
            if (change.tone_fast_ticks > 0) {
                starts.push_back(change.at);
            }
        }
        return starts;
    }

    LateHost host;
    Machine machine{
        host, GateSettings{std::make_unique<PasswordVerifier>(hash_password("letmein", 1)), 'q'}};
    Gate gate{machine};
};

TEST(LateWakes, TheLockoutsTonesKeepTheirMachineTimes) {
    const LockoutRun exact(0);
    const std::vector<Periods> want = exact.tone_starts();
    ASSERT_EQ(want.size(), 5u);
    // The countdown's steps are 19 clock ticks apart on time.
    for (std::size_t i = 2; i < want.size(); ++i) {
        EXPECT_EQ(want[i] - want[i - 1], 19 * kClockTickPeriods) << "step " << i;
    }
    for (const Periods lateness : {kMs / 20, 11 * kMs / 10, 5 * kMs, 20 * kMs}) {
        const LockoutRun late(lateness);
        EXPECT_EQ(late.tone_starts(), want) << "waking " << lateness << " periods late";
    }
}

}  // namespace
}  // namespace accessgate
