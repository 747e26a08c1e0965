// What the hosts share: the stamped-key queue, the speaker's outputs and their end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host_kit/host_kit.h"
#include "machine/stamped_key_queue.h"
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
