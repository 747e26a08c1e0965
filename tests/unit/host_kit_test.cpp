// What the hosts share: the stamped-key queue, the speaker's outputs and their end.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/stamped_key_queue.h"
#include "host_kit/host_kit.h"
#include "host_kit/output_opened_beside.h"
#include "terminal/tone_bell.h"

namespace accessgate {
namespace {

// The three keys differ in both character and scan code, so a key handed out in the wrong order
// fails the comparison.
const KeyPress kA{'a', 30};
const KeyPress kB{'b', 48};
const KeyPress kC{'c', 46};

// A key is handed out once the time asked about has reached its stamp. The second and third keys
// share the stamp 200, so the order of pushing decides between them.
TEST(StampedKeyQueue, HandsOutKeysInOrderAndOnlyOnceTheyHadArrived) {
    StampedKeyQueue keys;
    keys.push(kA, 100);
    keys.push(kB, 200);
    keys.push(kC, 200);
    struct Take {
        Periods at;
        std::optional<KeyPress> key;
    };
    const Take takes[] = {
        {99, std::nullopt},  // a pass from before the first arrival sees nothing
        {150, kA},          {150, std::nullopt},  // the next key came after this pass's time
        {200, kB},          {200, kC},           {kNever, std::nullopt},
    };
    // The rows share one queue and depend on those before them: the first take at 150 removes the
    // key stamped 100, and the second finds the next one stamped 200.
    for (const Take& take : takes) {
        EXPECT_EQ(keys.take(take.at), take.key) << "at " << take.at;
    }
    EXPECT_TRUE(keys.empty());
}

// A push to a full queue returns false and loses the new key, not the oldest. The refused key has
// to be pushed again once a take has made room, and then goes in behind the key still waiting.
TEST(StampedKeyQueue, AFullQueueRefusesAKeyAndKeepsTheOnesItHas) {
    StampedKeyQueue keys(2);
    EXPECT_TRUE(keys.push(kA, 1));
    EXPECT_FALSE(keys.full());
    EXPECT_TRUE(keys.push(kB, 2));
    EXPECT_TRUE(keys.full());
    EXPECT_FALSE(keys.push(kC, 3));
    EXPECT_EQ(keys.size(), 2u);

    EXPECT_EQ(keys.take(kNever), kA);
    EXPECT_FALSE(keys.full()) << "taking a key makes room";
    EXPECT_TRUE(keys.push(kC, 3));
    EXPECT_EQ(keys.take(kNever), kB);
    EXPECT_EQ(keys.take(kNever), kC);
}

// With a spacing of 10, a key counts at its own stamp or 10 periods after the previous key
// counted, whichever is later. Three keys stamped 100 count at 100, 110 and 120, while one stamped
// 500 is not held back.
TEST(StampedKeyQueue, APacedQueueCountsKeysNoSoonerThanTheSpacingApart) {
    StampedKeyQueue keys(StampedKeyQueue::kUnbounded, 10);
    EXPECT_EQ(keys.next_arrival(), std::nullopt);
    keys.push(kA, 100);  // a burst: three keys read at once
    keys.push(kB, 100);
    keys.push(kC, 100);
    EXPECT_EQ(keys.next_arrival(), Periods{100});
    EXPECT_EQ(keys.take(105), kA);
    // The spacing runs from 100, when the first key counted, and not from 105, when it was taken;
    // otherwise this would be 115.
    EXPECT_EQ(keys.next_arrival(), Periods{110});
    EXPECT_EQ(keys.take(109), std::nullopt) << "the second counts 10 periods after the first";
    EXPECT_EQ(keys.take(110), kB);
    EXPECT_EQ(keys.take(119), std::nullopt);
    EXPECT_EQ(keys.take(120), kC);
    keys.push(kA, 500);  // a key long after the burst comes at its own time
    EXPECT_EQ(keys.take(500), kA);
}

// Records what it is handed, into a log that outlives it.
class LoggingOutput : public SpeakerOutput {
  public:
    LoggingOutput(std::string name, std::vector<std::string>& log)
        : name_(std::move(name)), log_(log) {}
    void speaker(const SpeakerChange& change) override {
        log_.push_back(name_ + (change.on ? " on" : " off"));
    }
    void close() override { log_.push_back(name_ + " closed"); }

  private:
    std::string name_;
    std::vector<std::string>& log_;
};

TEST(HostKit, EveryOutputGetsEachChangeAndIsClosedOnce) {
    std::vector<std::string> log;
    {
        // The inner scope destroys the kit before the log is compared, so a second close from the
        // destructor would show in it.
        HostKit kit;
        kit.add_speaker_output(std::make_unique<LoggingOutput>("audio", log));
        kit.add_speaker_output(std::make_unique<LoggingOutput>("bell", log));
        kit.speaker({.at = 0, .on = true, .divisor = 1193, .tone_fast_ticks = 5});
        kit.speaker({.at = 2048, .on = false});
        kit.shut_down();
        kit.shut_down();
    }  // the destructor closes nothing again
    EXPECT_EQ(log, (std::vector<std::string>{"audio on", "bell on", "audio off", "bell off",
                                             "audio closed", "bell closed"}));
}

// An output opened beside the first frame: the changes from before the opening ended
// reach what opened (or the fallback) first and in order, the later ones after them.
TEST(OutputOpenedBeside, KeepsTheChangesUntilTheOpeningEndsThenHandsThemOn) {
    struct Case {
        const char* what;
        bool opens;
        bool fallback;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"the device opens", true, true, {"audio on", "audio off", "audio on", "audio closed"}},
        {"no device: the bell", false, true, {"bell on", "bell off", "bell on", "bell closed"}},
        {"no device and nothing else", false, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        std::promise<void> opening_may_end;
        std::shared_future<void> may_end = opening_may_end.get_future().share();
        std::unique_ptr<SpeakerOutput> fallback;
        if (c.fallback) {
            fallback = std::make_unique<LoggingOutput>("bell", log);
        }
        OutputOpenedBeside output(
            [&log, may_end, opens = c.opens]() -> std::unique_ptr<SpeakerOutput> {
                may_end.wait();
                if (!opens) {
                    return nullptr;
                }
                return std::make_unique<LoggingOutput>("audio", log);
            },
            std::move(fallback));
        output.speaker({.at = 0, .on = true, .divisor = 1193, .tone_fast_ticks = 5});
        output.speaker({.at = 2048, .on = false});
        EXPECT_TRUE(log.empty()) << c.what << ": nothing is handed on while the opening runs";
        opening_may_end.set_value();
        EXPECT_EQ(output.wait_opened(), c.opens) << c.what;
        output.speaker({.at = 4096, .on = true, .divisor = 1193, .tone_fast_ticks = 5});
        output.close();
        output.close();
        EXPECT_EQ(log, c.log) << c.what;
    }
}

TEST(OutputOpenedBeside, ClosingWaitsForAnOpeningStillUnderWay) {
    std::vector<std::string> log;
    std::promise<void> opening_may_end;
    std::shared_future<void> may_end = opening_may_end.get_future().share();
    auto output = std::make_unique<OutputOpenedBeside>(
        [&log, may_end]() -> std::unique_ptr<SpeakerOutput> {
            may_end.wait();
            return std::make_unique<LoggingOutput>("audio", log);
        },
        nullptr);
    output->speaker({.at = 0, .on = false});
    // The program ends before the device has opened: the end waits for it and closes it.
    std::thread ender([&output] { output.reset(); });
    opening_may_end.set_value();
    ender.join();
    EXPECT_EQ(log, (std::vector<std::string>{"audio off", "audio closed"}));
}

TEST(OutputOpenedBeside, KeepsOnlyTheLatestChangesWhenTheOpeningTakesLong) {
    std::vector<std::string> log;
    std::promise<void> opening_may_end;
    std::shared_future<void> may_end = opening_may_end.get_future().share();
    OutputOpenedBeside output(
        [&log, may_end]() -> std::unique_ptr<SpeakerOutput> {
            may_end.wait();
            return std::make_unique<LoggingOutput>("audio", log);
        },
        nullptr);
    // One "on" that falls out, then a full store of "off".
    output.speaker({.at = 0, .on = true, .divisor = 1193, .tone_fast_ticks = 5});
    for (std::size_t i = 0; i < OutputOpenedBeside::kKeptChanges; ++i) {
        output.speaker({.at = static_cast<Periods>(i + 1), .on = false});
    }
    opening_may_end.set_value();
    output.close();
    ASSERT_EQ(log.size(), OutputOpenedBeside::kKeptChanges + 1);
    EXPECT_EQ(log.front(), "audio off");
    EXPECT_EQ(log.back(), "audio closed");
}

// A change that is on and has a tone length above zero asks for a ring. The request is a flag and
// not a count, and taking the ring clears it.
TEST(ToneBell, RingsOnceForEachQueuedToneThatStarts) {
    ToneBell bell;
    bell.speaker({.on = false});
    bell.speaker({.on = true, .divisor = 1193, .tone_fast_ticks = 0});  // no queued tone
    EXPECT_FALSE(bell.take_ring());
    bell.speaker({.on = true, .divisor = 1193, .tone_fast_ticks = 3});
    bell.speaker({.on = true, .divisor = 900, .tone_fast_ticks = 3});
    EXPECT_TRUE(bell.pending());
    EXPECT_TRUE(bell.take_ring()) << "two tones before a write ring once";
    EXPECT_FALSE(bell.take_ring());
}

}  // namespace
}  // namespace accessgate
