// A check that waits on the system runs beside the statements: the statement side waits
// through the Waiter on the host's clock, so the screen is presented, time goes on and
// keys typed meanwhile stay in the type-ahead; the check's verdict or failure comes back
// as if it had run on the statement side. A check that does not wait runs in place and
// takes no machine time, so the simulated machine stays deterministic.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "gate/entry_check.h"
#include "sim/sim_host.h"
#include "text_screen/text_screen.h"
#include "text_screen/waiter.h"

namespace accessgate {
namespace {

enum class Outcome { match, differs, fails };

// A check whose verdict comes only when the test's driver releases it.
class ReleasedCheck : public PasswordCheck {
  public:
    ReleasedCheck(Outcome outcome, bool waits) : outcome_(outcome), waits_(waits) {}
    bool matches(const Text& entry) const override {
        seen_ = std::string(entry.bytes());
        if (waits_) {
            release_.get_future().wait();
        }
        if (outcome_ == Outcome::fails) {
            throw std::runtime_error("the service failed");
        }
        return outcome_ == Outcome::match;
    }
    bool waits_outside() const override { return waits_; }
    void release() { release_.set_value(); }
    const std::string& seen() const { return seen_; }

  private:
    Outcome outcome_;
    bool waits_;
    mutable std::promise<void> release_;
    mutable std::string seen_;
};

// Types a key at `key_at` and releases the check at `release_at`, on virtual time.
class Driver : public SimDriver {
  public:
    Driver(ReleasedCheck& check, Periods key_at, Periods release_at)
        : check_(check), key_at_(key_at), release_at_(release_at) {}
    void before_sleep(SimHost& host, Periods, WakeOn) override {
        if (!typed_ && host.now() >= key_at_) {
            host.type_key(KeyPress{'a', 0});
            typed_ = true;
        }
        if (!released_ && host.now() >= release_at_) {
            check_.release();
            released_ = true;
        }
    }
    Periods horizon() const override { return typed_ ? release_at_ : key_at_; }

  private:
    ReleasedCheck& check_;
    Periods key_at_;
    Periods release_at_;
    bool typed_ = false;
    bool released_ = false;
};

// About PAM's 2 s delay after a wrong password.
constexpr Periods kDelay = 2 * kInputClockHz;

TEST(EntryCheck, AWaitingCheckRunsBesideTheStatementsAndItsOutcomeComesBack) {
    for (const Outcome outcome : {Outcome::match, Outcome::differs, Outcome::fails}) {
        SimHost host;
        TextScreen screen;
        Waiter waiter(host, screen);
        ReleasedCheck check(outcome, /*waits=*/true);
        Driver driver(check, kDelay / 2, kDelay);
        host.set_driver(&driver);
        screen.put_text(Text("********"));  // the echo, not yet shown

        const auto run = [&] { return check_entry(check, Text("secret 1"), waiter, host); };
        if (outcome == Outcome::fails) {
            EXPECT_THROW(run(), std::runtime_error);
        } else {
            EXPECT_EQ(run(), outcome == Outcome::match);
        }
        EXPECT_EQ(check.seen(), "secret 1");
        // The statement side slept in the host until the verdict (how many polls late
        // depends on when the check's thread is scheduled).
        EXPECT_GE(host.now(), kDelay);
        EXPECT_GE(host.frames_presented(), 1u) << "the screen was not presented meanwhile";
        EXPECT_EQ(host.keys_waiting(), 1u) << "the key typed meanwhile is not type-ahead";
        host.set_driver(nullptr);
    }
}

TEST(EntryCheck, ACheckThatDoesNotWaitRunsInPlaceAndTakesNoTime) {
    SimHost host;
    TextScreen screen;
    Waiter waiter(host, screen);
    ReleasedCheck check(Outcome::match, /*waits=*/false);
    EXPECT_TRUE(check_entry(check, Text("letmein"), waiter, host));
    EXPECT_EQ(host.now(), 0);
    EXPECT_EQ(host.frames_presented(), 0u);
}

}  // namespace
}  // namespace accessgate
