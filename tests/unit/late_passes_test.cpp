// The short passes of the flood and the fake crash screen on a host that wakes once a
// frame, as the real ones do: the machine times, the keys each pass sees and the screen
// must be those of the simulated machine that wakes for every pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/stamped_key_queue.h"
#include "gate/gate.h"
#include "gate/machine.h"
#include "input/key_source.h"
#include "password/hash_password.h"
#include "password/password_verifier.h"
#include "sim/sim_host.h"
#include "text_screen/text_screen.h"
#include "text_screen/waiter.h"

namespace accessgate {
namespace {

// The simulated machine with keys that arrive at set machine times, as a typist's do.
// Waking late, a short pass's sleep goes on to `latest` as on the real hosts.
class TypistHost : public SimHost {
  public:
    explicit TypistHost(bool wakes_late) : wakes_late_(wakes_late) {}

    void arrive(KeyPress key, Periods at) { arrivals_.push(key, at); }
    int late_sleeps() const { return late_sleeps_; }

    void sleep_late(Periods deadline, Periods latest) override {
        ++late_sleeps_;
        sleep(wakes_late_ ? latest : deadline, WakeOn{});
    }
    std::optional<KeyPress> take_key(Periods at) override {
        return arrivals_.take(std::min(at, now()));
    }

  private:
    bool wakes_late_;
    int late_sleeps_ = 0;
    StampedKeyQueue arrivals_;
};

struct GateRun {
    explicit GateRun(bool wakes_late) : host(wakes_late) {
        machine.random.reset_random();
        host.record_frames(true);
    }
    std::string screen() const {
        std::string out;
        for (int row = 1; row <= kScreenRows; ++row) {
            for (int column = 1; column <= kScreenColumns; ++column) {
                out.push_back(static_cast<char>(machine.screen.cell(row, column).code));
            }
            out.push_back('\n');
        }
        return out;
    }

    TypistHost host;
    Machine machine{
        host, GateSettings{std::make_unique<PasswordVerifier>(hash_password("letmein", 1)), 'q'}};
    Gate gate{machine};
};

constexpr Periods kPass = gate_timing::kCrashPassPeriods;
constexpr Periods kSecond = kInputClockHz;
const KeyPress kExitKey{'q', 16};
const KeyPress kOtherKey{'x', 45};

// Wake-ups allowed for `periods` of short passes: one a frame.
int frame_budget(Periods periods) {
    return static_cast<int>(periods / kFramePeriods) + 2;
}

TEST(LatePasses, FakeCrashKeysAreSeenByThePassesOfTheirMachineTimes) {
    // When the fake crash screen's first pass polls on the simulated machine: the run
    // with no key until after the first pass shows it.
    GateRun probe(false);
    probe.host.arrive(kExitKey, 1);
    probe.gate.run_fake_crash();
    const Periods first_poll = probe.host.frames().front().at;

    struct Case {
        const char* what;
        Periods other_at;  // 0: no other key
        Periods exit_at;
    };
    const Case cases[] = {
        {"typed before the screen", 0, 0},
        {"at a pass's time", 0, first_poll + 40 * kPass},
        {"one period after a pass's time", 0, first_poll + 40 * kPass + 1},
        {"one period before a pass's time", 0, first_poll + 40 * kPass - 1},
        {"half a second in", 0, first_poll + kSecond / 2},
        {"another key first, in the same pass", first_poll + 10 * kPass,
         first_poll + 10 * kPass + 1},
        {"another key one pass before", first_poll + 99 * kPass, first_poll + 100 * kPass},
    };
    for (const Case& c : cases) {
        GateRun exact(false);
        GateRun late(true);
        for (GateRun* run : {&exact, &late}) {
            if (c.other_at > 0) {
                run->host.arrive(kOtherKey, c.other_at);
            }
            run->host.arrive(kExitKey, c.exit_at);
            run->gate.run_fake_crash();
        }
        // Each pass draws from the random sequence: the same seed, the same passes.
        EXPECT_EQ(late.machine.random.seed(), exact.machine.random.seed()) << c.what;
        EXPECT_EQ(late.screen(), exact.screen()) << c.what;
        EXPECT_LE(late.host.late_sleeps(), frame_budget(c.exit_at - first_poll)) << c.what;
    }
}

TEST(LatePasses, FloodWakesOnceAFrameAndEndsAsOnTheSimulatedMachine) {
    GateRun exact(false);
    GateRun late(true);
    for (GateRun* run : {&exact, &late}) {
        run->gate.run_lockout();
    }
    EXPECT_EQ(late.screen(), exact.screen());
    EXPECT_EQ(late.host.now(), exact.host.now()) << "the pauses after the flood catch up";
    constexpr Periods kFlood = 1000 * gate_timing::kFloodLinePeriods;
    EXPECT_EQ(exact.host.late_sleeps(), 1000);
    EXPECT_LE(late.host.late_sleeps(), frame_budget(kFlood));

    // Through the flood, never two frames within a frame period.
    const std::vector<SimFrame>& frames = late.host.frames();
    for (std::size_t i = 1; i < frames.size() && frames[i].at < kFlood; ++i) {
        EXPECT_GE(frames[i].at - frames[i - 1].at, kFramePeriods) << "frame " << i;
    }
}

// The pass loop on its own: the machine times are exact multiples of the pass, a poll
// sees a key from the machine time it arrived on, and the host sleeps once a frame.
TEST(LatePasses, PassTimesAreExactAndKeysShowAtTheirArrival) {
    TypistHost host(true);
    TextScreen screen;
    Waiter waiter(host, screen);
    KeySource keys(host, waiter);
    constexpr Periods kArrival = 12'345'678;
    host.sleep(kArrival - 10 * kSecond / 7, WakeOn{});
    host.arrive(kOtherKey, kArrival);

    const Periods start = host.now();
    int pass = 0;
    while (!keys.take()) {
        EXPECT_LT(waiter.machine_now(), kArrival) << "pass " << pass << " saw nothing";
        screen.put_text(Text("*"));
        waiter.wait_pass(kPass);
        ++pass;
        ASSERT_EQ(waiter.machine_now(), start + pass * kPass);
        ASSERT_LE(host.now() - waiter.machine_now(), 2 * kFramePeriods);
    }
    EXPECT_GE(waiter.machine_now(), kArrival);
    EXPECT_LT(waiter.machine_now() - kPass, kArrival) << "seen by the first pass after it";
    EXPECT_LE(host.late_sleeps(), frame_budget(kArrival - start));
    EXPECT_LE(host.frames_presented(), static_cast<std::size_t>(host.late_sleeps()));
}

}  // namespace
}  // namespace accessgate
