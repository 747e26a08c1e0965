// Music strings on virtual time: what each string queues, its errors, and the
// foreground wait.
#include "speaker/music_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/runtime_error.h"
#include "sound_test_rig.h"

namespace accessgate {
namespace {

using namespace testing_sound;

// The expected lengths below follow from 1165 fast ticks for a whole note: L8 gives 1165 / 8 = 145
// rounded down, of which an eighth, 18, is rest and 127 sound. Divisors are halved once per
// octave, so C in octave 3 is 18078 >> 3 = 2259.
struct Note {
    std::uint16_t divisor;
    std::uint32_t sound;
    Periods rest;  // fast ticks until the next change after the sound part
    friend bool operator==(const Note&, const Note&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Note& n) {
        return os << "{" << n.divisor << ", " << n.sound << " + " << n.rest << "}";
    }
};

// The notes in a speaker log: every queued entry's start, its length, and the
// silence that follows its sound part (notes always have a rest).
std::vector<Note> notes_in(const std::vector<SpeakerChange>& log) {
    std::vector<Note> notes;
    // A note needs the two changes after it, the end of its sound and the next change, so one not
    // yet finished is left out. The test is written as i + 2 because size() - 2 would wrap on an
    // empty log.
    for (std::size_t i = 0; i + 2 < log.size(); ++i) {
        if (log[i].tone_fast_ticks != 0) {
            notes.push_back({log[i].divisor, log[i].tone_fast_ticks,
                             (log[i + 2].at - log[i + 1].at) / kFastTickPeriods});
        }
    }
    return notes;
}

// Gives nullopt when f returns normally. Only RuntimeError is caught; other exceptions go on and
// fail the test.
std::optional<int> error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.code();
    }
    return std::nullopt;
}

Text bytes(std::string_view s) {
    return Text(s);
}

class MusicTest : public testing::Test {
  protected:
    MusicTest() { music.reset_music(); }

    // Plays every string, then lets the sound finish.
    std::vector<Note> play(std::initializer_list<Text> strings) {
        for (const Text& s : strings) {
            music.play_music(s);
        }
        // play_music returns before the last note has ended; without this the log would lack the
        // changes notes_in needs to measure it.
        rig.sound.finish_sound();
        return notes_in(rig.log());
    }

    SoundRig rig;
    // Must stay below rig: members are built in declaration order, and this one is given rig's
    // sound and waiter.
    MusicPlayer music{rig.sound, rig.waiter};
    Text note_variable;
};

TEST_F(MusicTest, CountdownTonesThroughAReference) {
    struct Case {
        const char* length;
        const char* note;
        Note expected;
    };
    for (const Case& c :
         {Case{"L50", "A", Note{1355, 21, 2}}, Case{"L30", "f", Note{1694, 34, 4}}}) {
        // This rig and player hide the fixture's, so each case starts with an empty log and
        // default settings.
        SoundRig rig;
        MusicPlayer music(rig.sound, rig.waiter);
        music.reset_music();
        Text variable(c.note);
        music.play_music(Text(c.length));
        music.play_music(Text("O 3"));
        EXPECT_TRUE(rig.log().empty()) << "settings alone queue nothing";
        music.play_music(join_text(Text("X"), music.variable_reference(variable)));
        // The call returns with 10 fast ticks of the sound part still to play.
        ASSERT_EQ(rig.log().size(), 2u);
        const Periods started = rig.log()[1].at;
        // For the A of 21 ticks the call returns 11 ticks after the note starts, for the f of 34
        // ticks after 24.
        EXPECT_EQ(rig.host.now(), started + (c.expected.sound - 10) * kTick) << c.note;
        rig.sound.finish_sound();
        EXPECT_THAT(notes_in(rig.log()), testing::ElementsAre(c.expected)) << c.note;
        EXPECT_EQ(music.depth(), 0);
    }
}

TEST_F(MusicTest, ReadsCommandsInEitherCaseAndSkipsBlanks) {
    struct Case {
        const char* music;
        Note expected;
    };
    const Case cases[] = {
        {"O3C", {18078 >> 3, 255, 36}},  // default length 4: 291 fast ticks
        {"o 3 c", {18078 >> 3, 255, 36}}, {"O\t3\nL 64 B", {9642 >> 3, 16, 2}},
        {" l64o0g ", {12052, 16, 2}},     {"L1O6D", {16070 >> 6, 1020, 145}},
        {"L8E", {14463 >> 4, 127, 18}},  // default octave 4
    };
    for (const Case& c : cases) {
        SoundRig rig;
        MusicPlayer music(rig.sound, rig.waiter);
        music.reset_music();
        music.play_music(Text(c.music));
        rig.sound.finish_sound();
        EXPECT_THAT(notes_in(rig.log()), testing::ElementsAre(c.expected)) << '"' << c.music << '"';
    }
}

TEST_F(MusicTest, SettingsPersistFromOneCallToTheNext) {
    // CD is played with the length and octave that the two strings before it left, and E still has
    // length 16.
    EXPECT_THAT(play({"L16", "O2", "CD", "O1E"}),
                testing::ElementsAre(Note{18078 >> 2, 63, 9}, Note{16070 >> 2, 63, 9},
                                     Note{14463 >> 1, 63, 9}));
    EXPECT_EQ(music.octave(), 1);
    EXPECT_EQ(music.note_length(), 16);
}

TEST_F(MusicTest, EmptyOrBlankStringPlaysNothingAndReturnsAtOnce) {
    for (const char* s : {"", " ", " \t\n "}) {
        music.play_music(Text(s));
        // Virtual time has not moved, so nothing was waited for.
        EXPECT_EQ(rig.host.now(), 0) << '"' << s << '"';
    }
    EXPECT_TRUE(rig.log().empty());
}

TEST_F(MusicTest, BadCommandsAreError5) {
    note_variable = Text("C");
    const Text good_reference = music.variable_reference(note_variable);
    const std::string reference(good_reference.bytes());
    // Only the leading code 3 is replaced and the rest still comes from a good reference, so the
    // error can come from that byte alone.
    const std::string bad_code = "\x01" + reference.substr(1);
    // L0, L65 and O7 lie just outside the ranges 1 to 64 and 0 to 6. The last two strings are an X
    // with five reference characters that name no variable; their length is given because a plain
    // literal would end at its first zero byte.
    const std::string cases[] = {"L0",
                                 "L65",
                                 "L",
                                 "L x",
                                 "Lz",
                                 "L70000",
                                 "O7",
                                 "O",
                                 "O-1",
                                 "H",
                                 "#",
                                 "T120",
                                 "P4",
                                 "C+",
                                 "X",
                                 "X\x03\x00\x00",
                                 "X" + bad_code,
                                 std::string("X\x03\xFF\xFF\x00\x00", 6),
                                 std::string("X\x03\x00\x00\x00\x01", 6)};
    for (const std::string& s : cases) {
        EXPECT_EQ(error_of([&] { music.play_music(bytes(s)); }), error_code::kOutOfRange)
            << "\"" << s << "\"";
        EXPECT_EQ(music.depth(), 0);
    }
    // A failed L or O leaves the setting as it was.
    EXPECT_EQ(music.note_length(), 4);
    EXPECT_EQ(music.octave(), 4);
}

TEST_F(MusicTest, NotesBeforeABadCommandStillSound) {
    // The error does not take back what was queued: C and D play, Z raises, E is not reached.
    EXPECT_EQ(error_of([&] { music.play_music(Text("L64CDZE")); }), error_code::kOutOfRange);
    rig.sound.finish_sound();
    EXPECT_THAT(notes_in(rig.log()),
                testing::ElementsAre(Note{18078 >> 4, 16, 2}, Note{16070 >> 4, 16, 2}));
}

TEST_F(MusicTest, ReferenceReadsTheVariableAsItIsWhenReached) {
    note_variable = Text("A");
    const Text x = join_text(Text("L64 X"), music.variable_reference(note_variable));
    // The reference stands for the variable, not for the text it had when x was built, so the new
    // text C is what plays.
    note_variable = Text("C");
    EXPECT_EQ(music.variable_reference(note_variable).bytes(),
              music.variable_reference(note_variable).bytes());
    EXPECT_THAT(play({x}), testing::ElementsAre(Note{18078 >> 4, 16, 2}));
}

TEST_F(MusicTest, ReferenceIsFiveCharactersStartingWithCode3) {
    const Text reference = music.variable_reference(note_variable);
    ASSERT_EQ(reference.length(), 5u);
    EXPECT_EQ(reference[0], 3);
}

// The nesting is two deep: outer plays C, enters inner for D, which enters the empty text, and
// then has to come back to outer for E. The L64 set at the top holds inside as well.
TEST_F(MusicTest, InterpretingGoesOnBehindAReference) {
    Text empty;
    Text inner("D X");
    const Text inner_reference = music.variable_reference(empty);
    inner = join_text(inner, inner_reference);  // "D X" + reference to the empty text
    const Text outer =
        join_text(join_text(Text("L64 C X"), music.variable_reference(inner)), Text(" E"));
    EXPECT_THAT(play({outer}),
                testing::ElementsAre(Note{18078 >> 4, 16, 2}, Note{16070 >> 4, 16, 2},
                                     Note{14463 >> 4, 16, 2}));
    EXPECT_EQ(music.depth(), 0);
}

TEST_F(MusicTest, SelfReferenceEndsInError5) {
    // The variable's text now refers to the variable itself, so interpreting it enters the same X
    // again and again without playing a note. It has to end as an ordinary error, with the depth
    // back at 0.
    note_variable = join_text(Text("X"), music.variable_reference(note_variable));
    EXPECT_EQ(error_of([&] { music.play_music(note_variable); }), error_code::kOutOfRange);
    EXPECT_EQ(music.depth(), 0);
    EXPECT_TRUE(rig.log().empty());
}

TEST_F(MusicTest, NoQueueStorageIsError7) {
    // The factory for the queue's storage returns null. A setting needs no storage, so L8 passes;
    // the first note needs it and raises the error.
    Sound sound(rig.host, rig.waiter, [] { return std::unique_ptr<ToneQueue::Storage>(); });
    MusicPlayer player(sound, rig.waiter);
    player.reset_music();
    EXPECT_EQ(error_of([&] { player.play_music(Text("L8")); }), std::nullopt);
    EXPECT_EQ(error_of([&] { player.play_music(Text("C")); }), error_code::kOutOfMemory);
    EXPECT_EQ(player.depth(), 0);
}

}  // namespace
}  // namespace accessgate
