// The beep and the wait on the clock tick count, on virtual time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sound_test_rig.h"

namespace accessgate {
namespace {

using testing::ElementsAre;
using namespace testing_sound;

TEST(SoundBeepTest, FromTheNormalRate) {
    SoundRig rig;
    rig.run_until(kClock + 12'345);
    const Periods edge = 2 * kClock;  // the install waits for this tick edge
    rig.sound.beep();
    // About 799.7 Hz for 144 fast ticks from one fast tick after the install; the
    // normal rate back at the second clock tick after the tone (47 fast ticks).
    EXPECT_THAT(rig.log(), ElementsAre(pitch(edge, kSilenceDivisor), pitch(edge + kTick, 1492, 144),
                                       pitch(edge + 145 * kTick, kSilenceDivisor),
                                       speaker_off(edge + 192 * kTick)));
    EXPECT_EQ(rig.host.now(), edge + 8 * kClock);
    EXPECT_EQ(rig.waiter.clock_ticks(), edge / kClock + 8);
    EXPECT_EQ(rig.sound.mode(), SoundTimerMode::normal_rate);
    EXPECT_FALSE(rig.host.fast_timer_running());
}

TEST(SoundBeepTest, TwoInARowEachSoundInFull) {
    SoundRig rig;
    rig.sound.beep();
    const Periods first_edge = kClock;
    const Periods first_end = first_edge + 8 * kClock;
    EXPECT_EQ(rig.host.now(), first_end);
    rig.sound.beep();
    // The first returned right at a tick edge, so the second install waits a whole tick.
    const Periods second_edge = first_end + kClock;
    EXPECT_EQ(rig.host.now(), second_edge + 8 * kClock);
    EXPECT_THAT(
        rig.log(),
        ElementsAre(pitch(first_edge, kSilenceDivisor), pitch(first_edge + kTick, 1492, 144),
                    pitch(first_edge + 145 * kTick, kSilenceDivisor),
                    speaker_off(first_edge + 192 * kTick), pitch(second_edge, kSilenceDivisor),
                    pitch(second_edge + kTick, 1492, 144),
                    pitch(second_edge + 145 * kTick, kSilenceDivisor),
                    speaker_off(second_edge + 192 * kTick)));
}

TEST(SoundBeepTest, WhileTheFastTimerRunsStartsAtTheNextFastTick) {
    SoundRig rig;
    ASSERT_TRUE(rig.sound.queue_tone(1000, 3, 0));
    rig.sound.wait_while_playing();  // fast_idle from fast tick 4
    const Periods queued = rig.host.now();
    rig.sound.beep();
    EXPECT_EQ(rig.log()[3], pitch(queued + kTick, 1492, 144));
    // 8 changes of the tick count from mid-tick: between 7 and 8 clock ticks.
    EXPECT_EQ(rig.host.now(), (queued / kClock + 8) * kClock);
    EXPECT_EQ(rig.sound.mode(), SoundTimerMode::normal_rate);
}

TEST(WaiterClockTicksTest, EndsAtTheNthTickEdge) {
    struct Case {
        Periods from;
        int n;
        Periods until;
    };
    for (const Case c :
         {Case{0, 1, kClock}, Case{kClock - 1, 1, kClock}, Case{kClock, 2, 3 * kClock},
          Case{5 * kClock + 7, 3, 8 * kClock}, Case{100, 0, 100}}) {
        SoundRig rig;
        rig.run_until(c.from);
        rig.waiter.wait_clock_ticks(c.n);
        EXPECT_EQ(rig.host.now(), c.until) << "from " << c.from << ", n " << c.n;
        EXPECT_TRUE(rig.log().empty());
    }
}

}  // namespace
}  // namespace accessgate
