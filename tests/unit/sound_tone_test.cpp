// The tone queue, the player on the clock side and the timer modes, on virtual time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "core/runtime_error.h"
#include "sound_test_rig.h"

namespace accessgate {
namespace {

using testing::ElementsAre;
using namespace testing_sound;

TEST(SoundTimerModeTest, NamesEveryMode) {
    EXPECT_STREQ(to_string(SoundTimerMode::normal_rate), "normal_rate");
    EXPECT_STREQ(to_string(SoundTimerMode::fast_idle), "fast_idle");
    EXPECT_STREQ(to_string(SoundTimerMode::playing), "playing");
}

TEST(SoundResetTest, WaitsForTheNextTickThenSwitchesTheSpeakerOff) {
    SoundRig rig;
    rig.run_until(1000);
    rig.sound.reset_sound();
    EXPECT_EQ(rig.host.now(), kClock);
    EXPECT_THAT(rig.log(), ElementsAre(speaker_off(kClock)));
    EXPECT_EQ(rig.sound.mode(), SoundTimerMode::normal_rate);
    EXPECT_FALSE(rig.host.fast_timer_running());
}

TEST(SoundQueueTest, FirstToneInstallsAtATickEdgeAndStartsOneFastTickLater) {
    SoundRig rig;
    rig.run_until(kClock + 5000);
    const Periods edge = 2 * kClock;
    ASSERT_TRUE(rig.sound.queue_tone(1000, 10, 3));
    EXPECT_EQ(rig.host.now(), edge);
    EXPECT_EQ(rig.sound.mode(), SoundTimerMode::playing);
    EXPECT_TRUE(rig.host.fast_timer_running());
    rig.sound.finish_sound();
    // The queue runs empty at fast tick 14; the idle counter restores the normal
    // rate at the second clock tick from there (fast tick 64), which finish_sound's
    // own wait for the next edge (fast tick 32) comes before.
    EXPECT_THAT(rig.log(),
                ElementsAre(pitch(edge, kSilenceDivisor), pitch(edge + kTick, 1000, 10),
                            pitch(edge + 11 * kTick, kSilenceDivisor),
                            pitch(edge + 14 * kTick, kSilenceDivisor), speaker_off(edge + kClock)));
    EXPECT_EQ(rig.sound.mode(), SoundTimerMode::normal_rate);
    EXPECT_FALSE(rig.host.fast_timer_running());
}

TEST(SoundQueueTest, ToneQueuedWhileAnotherSoundsWaitsForItsSoundAndRest) {
    SoundRig rig;
    ASSERT_TRUE(rig.sound.queue_tone(1000, 10, 3));
    const Periods edge = kClock;
    rig.run_until(edge + 5 * kTick);
    ASSERT_TRUE(rig.sound.queue_tone(2000, 5, 0));
    EXPECT_EQ(rig.host.now(), edge + 5 * kTick);  // appended, no waiting
    rig.sound.wait_while_playing();
    EXPECT_EQ(rig.host.now(), edge + 19 * kTick);
    EXPECT_EQ(rig.sound.mode(), SoundTimerMode::fast_idle);
    EXPECT_THAT(rig.log(), ElementsAre(pitch(edge, kSilenceDivisor), pitch(edge + kTick, 1000, 10),
                                       pitch(edge + 11 * kTick, kSilenceDivisor),
                                       pitch(edge + 14 * kTick, 2000, 5),
                                       pitch(edge + 19 * kTick, kSilenceDivisor)));
}

TEST(SoundQueueTest, NormalRateReturnsAtTheSecondClockTickAfterTheQueueRanEmpty) {
    struct Case {
        std::uint32_t length;
        int restore_fast_tick;  // counted from the install
    };
    // The queue runs empty at fast tick length + 1.
    // On the tick that ends the tone the sub-tick still counts in the playing mode.
    for (const Case c : {Case{30, 64}, Case{31, 96}, Case{32, 96}, Case{62, 96}, Case{63, 128}}) {
        SoundRig rig;
        ASSERT_TRUE(rig.sound.queue_tone(1000, c.length, 0));
        rig.run_until(10 * kClock);
        ASSERT_FALSE(rig.log().empty());
        const int ended = static_cast<int>(c.length) + 1;
        EXPECT_EQ(rig.log().back(), speaker_off(kClock + c.restore_fast_tick * kTick))
            << "length " << c.length;
        EXPECT_GE(c.restore_fast_tick - ended, 33);
        EXPECT_LE(c.restore_fast_tick - ended, 64);
        EXPECT_EQ(rig.sound.mode(), SoundTimerMode::normal_rate);
    }
}

TEST(SoundQueueTest, FullQueueBlocksUntilTheSoundingEntryFinishedAndTheNextWasTaken) {
    SoundRig rig;
    const Periods edge = kClock;
    for (int i = 0; i < ToneQueue::kCapacity; ++i) {
        ASSERT_TRUE(rig.sound.queue_tone(static_cast<std::uint16_t>(1000 + i), 5, 0));
    }
    EXPECT_EQ(rig.host.now(), edge);
    EXPECT_EQ(rig.sound.queued_count(), 32);
    // The 33rd waits for the first fast tick, which takes the first entry.
    ASSERT_TRUE(rig.sound.queue_tone(2000, 5, 0));
    EXPECT_EQ(rig.host.now(), edge + kTick);
    // Now 32 wait and one sounds: the 34th waits until that one has finished.
    ASSERT_TRUE(rig.sound.queue_tone(2001, 5, 0));
    EXPECT_EQ(rig.host.now(), edge + 6 * kTick);
    EXPECT_EQ(rig.log().back(), pitch(edge + 6 * kTick, 1001, 5));
    rig.sound.finish_sound();
    // All 34 played in order, each 5 fast ticks, none cut.
    std::vector<std::uint16_t> played;
    for (std::size_t i = 0; i < rig.log().size(); ++i) {
        const SpeakerChange& c = rig.log()[i];
        if (c.tone_fast_ticks == 0) {
            continue;
        }
        EXPECT_EQ(c.at, edge + (1 + 5 * static_cast<Periods>(played.size())) * kTick);
        played.push_back(c.divisor);
    }
    ASSERT_EQ(played.size(), 34u);
    EXPECT_EQ(played[31], 1031);
    EXPECT_EQ(played[32], 2000);
    EXPECT_EQ(played[33], 2001);
}

TEST(SoundQueueTest, DivisorsOf36AndBelowSoundAsSilence) {
    for (const std::uint16_t divisor : {0, 1, 36}) {
        SoundRig rig;
        ASSERT_TRUE(rig.sound.queue_tone(divisor, 7, 0));
        rig.sound.wait_while_playing();
        EXPECT_THAT(rig.log(),
                    ElementsAre(pitch(kClock, kSilenceDivisor), pitch(kClock + kTick, 36, 7),
                                pitch(kClock + 8 * kTick, kSilenceDivisor)))
            << "divisor " << divisor;
    }
}

TEST(SoundQueueTest, HighWordAddsWholeRunsOf65536FastTicks) {
    SoundRig rig;
    ASSERT_TRUE(rig.sound.queue_tone(500, 65'536 + 10, 2));
    rig.sound.wait_while_playing();
    EXPECT_THAT(rig.log(),
                ElementsAre(pitch(kClock, kSilenceDivisor), pitch(kClock + kTick, 500, 65'546),
                            pitch(kClock + (1 + 65'546) * kTick, kSilenceDivisor),
                            pitch(kClock + (1 + 65'548) * kTick, kSilenceDivisor)));
    // The clock tick count kept its pace through the fast operation.
    EXPECT_EQ(rig.waiter.clock_ticks(), (kClock + (1 + 65'548) * kTick) / kClock);
}

TEST(SoundQueueTest, ToneQueuedInFastIdleRestartsTheQueueWithoutANewInstall) {
    SoundRig rig;
    ASSERT_TRUE(rig.sound.queue_tone(1000, 4, 0));
    rig.sound.wait_while_playing();
    EXPECT_EQ(rig.sound.mode(), SoundTimerMode::fast_idle);
    const Periods t = rig.host.now();
    ASSERT_TRUE(rig.sound.queue_tone(3000, 4, 0));
    EXPECT_EQ(rig.host.now(), t);
    rig.sound.wait_while_playing();
    EXPECT_EQ(rig.log()[3], pitch(t + kTick, 3000, 4));
    EXPECT_EQ(rig.log()[4], pitch(t + 5 * kTick, kSilenceDivisor));
}

TEST(SoundQueueTest, FinishSoundWaitsForEveryQueuedToneAndRest) {
    SoundRig rig;
    ASSERT_TRUE(rig.sound.queue_tone(1000, 20, 30));
    ASSERT_TRUE(rig.sound.queue_tone(1100, 20, 30));
    ASSERT_TRUE(rig.sound.queue_tone(1200, 20, 30));
    rig.sound.finish_sound();
    const Periods queue_empty = kClock + (1 + 150) * kTick;
    const Periods next_edge = (queue_empty / kClock + 1) * kClock;
    EXPECT_EQ(rig.log()[rig.log().size() - 2], pitch(queue_empty, kSilenceDivisor));
    EXPECT_EQ(rig.log().back(), speaker_off(next_edge));
    EXPECT_EQ(rig.host.now(), next_edge);
    EXPECT_EQ(rig.sound.mode(), SoundTimerMode::normal_rate);
    EXPECT_FALSE(rig.host.fast_timer_running());
}

TEST(SoundQueueTest, ForegroundDoneWithTenFastTicksOfTheLastPartLeft) {
    SoundRig rig;
    EXPECT_TRUE(rig.sound.foreground_done());  // nothing playing
    ASSERT_TRUE(rig.sound.queue_tone(1000, 21, 2));
    EXPECT_FALSE(rig.sound.foreground_done());
    rig.waiter.wait_until([&] { return rig.sound.foreground_done(); }, kNever,
                          WakeOn{.tick = true});
    EXPECT_EQ(rig.host.now(), kClock + (1 + 11) * kTick);
    EXPECT_EQ(rig.sound.mode(), SoundTimerMode::playing);
}

TEST(SoundQueueTest, ForegroundNotDoneWhileAnEntryWaitsOrAHighWordIsLeft) {
    SoundRig rig;
    ASSERT_TRUE(rig.sound.queue_tone(1000, 3, 0));
    ASSERT_TRUE(rig.sound.queue_tone(1000, 65'536 + 3, 0));
    rig.run_until(kClock + 2 * kTick);  // first entry sounding, 2 ticks left, one waiting
    EXPECT_FALSE(rig.sound.foreground_done());
    rig.run_until(kClock + 10 * kTick);  // second sounding, its high word still to run
    EXPECT_FALSE(rig.sound.foreground_done());
}

TEST(SoundQueueTest, NoQueueStorageFailsWithoutChangingAnything) {
    SoundRig rig;
    Sound sound(rig.host, rig.waiter, [] { return std::unique_ptr<ToneQueue::Storage>(); });
    rig.run_until(100);
    EXPECT_FALSE(sound.queue_tone(1000, 10, 0));
    EXPECT_EQ(rig.host.now(), 100);
    EXPECT_TRUE(rig.log().empty());
    EXPECT_EQ(sound.mode(), SoundTimerMode::normal_rate);
    std::optional<int> code;
    try {
        sound.beep();
    } catch (const RuntimeError& e) {
        code = e.code();
    }
    EXPECT_EQ(code, error_code::kOutOfMemory);
    EXPECT_TRUE(rig.log().empty());
}

TEST(SoundClockSideTest, IgnoresStaleTicks) {
    SoundRig rig;
    rig.sound.fast_tick(0);  // normal rate: nothing installed
    EXPECT_TRUE(rig.log().empty());
    ASSERT_TRUE(rig.sound.queue_tone(1000, 5, 0));
    rig.run_until(kClock + 2 * kTick);
    // A tick the timer took before a stop and delivered after the restart.
    rig.sound.fast_tick(kClock + kTick);
    rig.sound.fast_tick(kClock - 7 * kTick);
    rig.sound.wait_while_playing();
    EXPECT_EQ(rig.log().back(), pitch(kClock + 6 * kTick, kSilenceDivisor));
}

// A host whose clock side the test drives by hand, to deliver ticks with gaps.
class HandDrivenHost : public SimHost {
  public:
    void sleep(Periods deadline, WakeOn) override { time_ = std::max(time_, deadline); }
    Periods now() const override { return time_; }
    void start_fast_timer(Periods first_tick, ClockSide&) override { first_tick_ = first_tick; }
    void stop_fast_timer() override { first_tick_ = kNever; }
    Periods first_tick_ = kNever;
    Periods time_ = 0;
};

TEST(SoundClockSideTest, LostTicksDelayTheToneAndKeepTheClockPhase) {
    HandDrivenHost host;
    TextScreen screen;
    Waiter waiter(host, screen);
    Sound sound(host, waiter);
    ASSERT_TRUE(sound.queue_tone(1000, 10, 0));
    const Periods edge = kClock;
    ASSERT_EQ(host.first_tick_, edge + kTick);
    sound.fast_tick(edge + kTick);       // the tone starts: 10 to go
    sound.fast_tick(edge + 2 * kTick);   // 9
    sound.fast_tick(edge + 40 * kTick);  // ticks 3 to 39 lost: 8
    for (int n = 41; n <= 48; ++n) {
        sound.fast_tick(edge + n * kTick);
    }
    EXPECT_EQ(host.speaker_log().back(), pitch(edge + 48 * kTick, kSilenceDivisor));
    EXPECT_EQ(sound.mode(), SoundTimerMode::fast_idle);
    // Clock ticks pass at fast ticks 64 and 96; a gap over both ends fast_idle.
    sound.fast_tick(edge + 200 * kTick);
    EXPECT_EQ(host.speaker_log().back(), speaker_off(edge + 200 * kTick));
    EXPECT_EQ(sound.mode(), SoundTimerMode::normal_rate);
    EXPECT_EQ(host.first_tick_, kNever);
}

TEST(SoundClockSideTest, LostTicksInFastIdleCountTheClockTicksThatPassed) {
    HandDrivenHost host;
    TextScreen screen;
    Waiter waiter(host, screen);
    Sound sound(host, waiter);
    ASSERT_TRUE(sound.queue_tone(1000, 1, 0));
    const Periods edge = kClock;
    sound.fast_tick(edge + kTick);
    sound.fast_tick(edge + 2 * kTick);  // queue empty: fast_idle
    ASSERT_EQ(sound.mode(), SoundTimerMode::fast_idle);
    sound.fast_tick(edge + 40 * kTick);  // one clock tick (at 32) passed meanwhile
    EXPECT_EQ(sound.mode(), SoundTimerMode::fast_idle);
    for (int n = 41; n < 64; ++n) {
        sound.fast_tick(edge + n * kTick);
    }
    EXPECT_EQ(sound.mode(), SoundTimerMode::fast_idle);
    sound.fast_tick(edge + 64 * kTick);  // the second clock tick on the grid
    EXPECT_EQ(sound.mode(), SoundTimerMode::normal_rate);
    EXPECT_EQ(host.speaker_log().back(), speaker_off(edge + 64 * kTick));
}

}  // namespace
}  // namespace accessgate
