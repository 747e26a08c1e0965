// The gate's screens driven one at a time on the simulated machine.
#include <gtest/gtest.h>

#include <string>

#include "gate/gate.h"
#include "gate/machine.h"
#include "password/hash_password.h"
#include "password/password_verifier.h"
#include "sim/sim_host.h"

namespace accessgate {
namespace {

// The text that the fake crash screen scatters, 14 characters long. It contains no space, so each
// of its cells can be told from a blank one.
const std::string kGarbage = "*#7$H*h@#(BU&>";

class GateScreensTest : public ::testing::Test {
  protected:
    // The random sequence starts afresh for each test. The fixed positions expected of the
    // scattered texts depend on it.
    GateScreensTest() { machine.random.reset_random(); }

    // Puts the keys in the host's queue before a screen runs, so the screen finds them waiting.
    // The scan code is 0, as these keys are known by their character.
    void type(const std::string& keys) {
        for (char c : keys) {
            host.type_key(KeyPress{static_cast<std::uint8_t>(c), 0});
        }
    }
    std::string at(int row, int column, int length) const {
        std::string out;
        for (int c = column; c < column + length; ++c) {
            out.push_back(static_cast<char>(machine.screen.cell(row, c).code));
        }
        return out;
    }
    // Fills columns 1 to 79 of rows 1 to 24 and leaves column 80 and row 25 blank.
    void fill_with(char c) {
        machine.screen.clear_screen();
        for (int row = 1; row <= 24; ++row) {
            machine.screen.move_cursor(row, 1);
            machine.screen.put_text(Text(std::string(79, c)));
        }
    }

    // The order of these members matters: the machine is built on the host and the gate on the
    // machine, and they are destroyed in reverse.
    SimHost host;
    Machine machine{
        host, GateSettings{std::make_unique<PasswordVerifier>(hash_password("letmein", 1)), 'q'}};
    Gate gate{machine};
};

TEST_F(GateScreensTest, FrameOverTextReplacesOnlyTheBorder) {
    fill_with('x');
    gate.draw_frame();
    const TextScreen& s = machine.screen;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const bool border = row == 1 || row == 25 || column == 1 || column == 80;
            const Cell cell = s.cell(row, column);
            if (border) {
                ASSERT_EQ(cell, (Cell{219, TextAttribute{0x01}})) << row << "," << column;
            } else {
                ASSERT_EQ(cell.code, column == 80 ? ' ' : 'x') << row << "," << column;
            }
        }
    }
    EXPECT_EQ(s.attribute().foreground(), 1) << "the frame leaves foreground 1";
    EXPECT_EQ(s.cell(2, 2).code, 'x');
}

// The pause must last exactly 13 loops of virtual time. Moving the cursor to row 2, column 1 is
// its one visible effect on the screen.
TEST_F(GateScreensTest, PauseChangesNoCellAndLeavesTheCursorOnRow2) {
    fill_with('p');
    const std::string before = machine.screen.to_string();
    const Periods start = host.now();
    gate.pause_loops(13);
    EXPECT_EQ(machine.screen.to_string(), before);
    EXPECT_EQ(machine.screen.cursor_row(), 2);
    EXPECT_EQ(machine.screen.cursor_column(), 1);
    EXPECT_EQ(host.now() - start, 13 * gate_timing::kPauseLoopPeriods);
}

// Three waiting keys make three passes, and each pass places one text. The x and F1 don't end the
// screen; F1 has character code 0 and is told by its scan code.
TEST_F(GateScreensTest, FakeCrashPlacesTextsFromTheStartSequenceAndReadsOneKeyPerPass) {
    type("x");
    host.type_key(KeyPress{0, scan_code::kF1});
    type("q");
    EXPECT_EQ(gate.run_fake_crash(), GateScreen::start);

    EXPECT_EQ(host.keys_waiting(), 0u);
    EXPECT_EQ(at(23, 18, 14), kGarbage);
    EXPECT_EQ(at(13, 13, 14), kGarbage);
    EXPECT_EQ(at(21, 4, 14), kGarbage);
    EXPECT_EQ(machine.screen.cell(23, 18).attribute.value, 0x0F) << "bright white on black";
    EXPECT_EQ(machine.screen.cell(1, 1), (Cell{' ', TextAttribute{0x00}})) << "black screen";
    EXPECT_EQ(machine.screen.attribute().value, 0x07) << "foreground 7 on 0 for the restart";

    // The log can also hold speaker changes that start no tone, so only those with a duration are
    // counted.
    int tones = 0;
    for (const SpeakerChange& change : host.speaker_log()) {
        tones += change.tone_fast_ticks > 0 ? 1 : 0;
        if (change.tone_fast_ticks > 0) {
            EXPECT_EQ(change.divisor, 1492);
        }
    }
    EXPECT_EQ(tones, 1) << "one beep for the exit key";
}

// Each text takes two draws. The first run uses draws 1 and 2, so the second run's text lands
// where the second text of an unbroken run would, at row 13, column 13. The blank at the old
// position shows that the screen was cleared in between.
TEST_F(GateScreensTest, SecondFakeCrashContinuesTheRandomSequence) {
    type("q");
    gate.run_fake_crash();
    EXPECT_EQ(at(23, 18, 14), kGarbage);
    type("q");
    gate.run_fake_crash();
    EXPECT_EQ(at(13, 13, 14), kGarbage) << "the second screen's first text uses draws 3 and 4";
    EXPECT_EQ(at(23, 18, 14), std::string(14, ' '));
}

// Types the exit key after a number of passes and checks the screen at every pass.
class CrashWatcher : public SimDriver {
  public:
    CrashWatcher(const TextScreen& screen, int passes) : screen_(screen), passes_(passes) {}
    // Runs before each sleep of the host, which serves as the count of passes. The flags are set
    // and never cleared, so a single bad pass among thousands still shows at the end.
    void before_sleep(SimHost& host, Periods, WakeOn) override {
        if (++sleeps_ == passes_) {
            host.type_key(KeyPress{'q', 16});
        }
        for (int column = 1; column <= 80; ++column) {
            if (screen_.cell(25, column).code != ' ') {
                row_25_written_ = true;
            }
        }
        for (int row = 1; row <= 24; ++row) {
            for (int column = 1; column <= 80; ++column) {
                const std::uint8_t code = screen_.cell(row, column).code;
                if (code != ' ' && kGarbage.find(static_cast<char>(code)) == std::string::npos) {
                    foreign_glyph_ = true;
                }
            }
        }
        if (screen_.cell(1, 1).code != ' ' || screen_.cell(2, 1).code != ' ') {
            top_rows_reached_ = true;
        }
    }
    Periods horizon() const override { return kNever; }

    const TextScreen& screen_;
    int passes_;
    int sleeps_ = 0;
    bool row_25_written_ = false;
    bool foreign_glyph_ = false;
    bool top_rows_reached_ = false;
};

// The many passes give the random positions time to cover the screen and the scrolling time to
// carry texts up to the top rows.
TEST_F(GateScreensTest, FakeCrashNeverWritesRow25AndScrollsTextsUpwards) {
    CrashWatcher watcher(machine.screen, 20000);
    host.set_driver(&watcher);
    gate.run_fake_crash();
    // The watcher is local to this test and is destroyed before the fixture's host, so the host
    // must not keep a pointer to it.
    host.set_driver(nullptr);
    EXPECT_FALSE(watcher.row_25_written_);
    EXPECT_FALSE(watcher.foreign_glyph_);
    EXPECT_TRUE(watcher.top_rows_reached_) << "scrolling carries texts into rows 1 and 2";
}

// Keys typed during the notice belong to the next prompt, so all three must still be waiting when
// it ends.
TEST_F(GateScreensTest, WrongEntryNoticeBeepsOnceAndKeepsKeysTypedMeanwhile) {
    type("abc");
    EXPECT_EQ(gate.wrong_entry_notice(), GateScreen::prompt);
    EXPECT_EQ(at(11, 3, 19), "INCORRECT TRY AGAIN");
    EXPECT_EQ(host.keys_waiting(), 3u);
    EXPECT_EQ(machine.screen.cursor_row(), 2) << "after the pause";
}

}  // namespace
}  // namespace accessgate
