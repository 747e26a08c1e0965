// What the presenter sends costs: nothing for an unchanged frame, a few bytes for one
// changed cell, a scroll of the terminal's own region instead of a repaint.
#include <gtest/gtest.h>

#include <string>

#include "terminal/terminal_caps.h"
#include "terminal/terminal_presenter.h"
#include "terminal_test_emulator.h"

namespace accessgate {
namespace {

using testing::EmulatorOptions;
using testing::TerminalEmulator;

class PresenterBytes : public ::testing::Test {
  protected:
    void use(const char* term, const char* colorterm = "") {
        caps_ = load_terminal_caps(term);
        mode_ = choose_colour_mode(caps_.colors, colorterm);
        presenter_.emplace(caps_, mode_, TerminalSize{25, 80});
        terminal_.emplace(
            EmulatorOptions{25, 80, caps_.back_color_erase, caps_.eat_newline_glitch});
    }
    std::string send() {
        std::string bytes = presenter_->frame(screen_);
        terminal_->feed(bytes);
        EXPECT_EQ(testing::screen_mismatch(*terminal_, screen_, mode_), "");
        EXPECT_EQ(terminal_->screen_scrolls(), 0);
        return bytes;
    }
    // Every row different and coloured, as the lockout's flood on a blue background.
    void fill_coloured_rows() {
        screen_.set_attribute(TextAttribute{0x1F});
        screen_.clear_screen();
        for (int row = 1; row <= 24; ++row) {
            screen_.set_attribute(TextAttribute{static_cast<std::uint8_t>(0x10 | (row % 15 + 1))});
            screen_.move_cursor(row, 1);
            screen_.put_text(Text("ACCESS DENIED!!! line " + std::to_string(row) +
                                  std::string(static_cast<std::size_t>(row), '*')));
        }
        screen_.set_attribute(TextAttribute{0x1F});
        screen_.move_cursor(24, 1);
    }

    TerminalCaps caps_;
    ColourMode mode_ = ColourMode::indexed256;
    std::optional<TerminalPresenter> presenter_;
    std::optional<TerminalEmulator> terminal_;
    TextScreen screen_;
};

TEST_F(PresenterBytes, UnchangedFrameSendsNothing) {
    use("xterm-256color");
    fill_coloured_rows();
    EXPECT_FALSE(send().empty());
    EXPECT_EQ(send(), "");
    screen_.set_cursor_visible(true);
    EXPECT_FALSE(send().empty());
    EXPECT_EQ(send(), "");
}

TEST_F(PresenterBytes, OneChangedCellCostsAFewBytes) {
    for (const char* term : {"xterm-256color", "xterm", "linux", "tmux-256color"}) {
        use(term);
        screen_ = TextScreen{};
        fill_coloured_rows();
        send();
        // In the colours drawn last: a move and the glyph, and no attribute reset after.
        screen_.set_attribute(screen_.cell(24, 1).attribute);
        screen_.move_cursor(13, 40);
        screen_.put_text(Text("X"));
        std::string bytes = send();
        EXPECT_LE(bytes.size(), 9u) << term;
        // In other colours: the colour change as well.
        screen_.set_attribute(TextAttribute{0x4E});
        screen_.move_cursor(3, 70);
        screen_.put_text(Text("Y"));
        bytes = send();
        EXPECT_LE(bytes.size(), 30u) << term;
        EXPECT_EQ(bytes.find("\x1b[m"), std::string::npos) << term;
        EXPECT_EQ(bytes.find("\x1b[0m"), std::string::npos) << term;
    }
}

TEST_F(PresenterBytes, ScatteredTextsGoOutInTheOrderOfFewestMoves) {
    // As on the fake crash screen: texts at scattered places, the cursor hidden and left
    // where the last text ended.
    use("xterm-256color");
    screen_.set_cursor_visible(false);
    screen_.set_attribute(TextAttribute{0x0F});
    screen_.clear_screen();
    send();
    screen_.move_cursor(20, 10);
    screen_.put_text(Text("0123456789"));
    send();
    // The rows' order would move up to row 3, then back down to row 20; starting where
    // the cursor is saves the second move.
    screen_.move_cursor(3, 5);
    screen_.put_text(Text("abc"));
    screen_.move_cursor(20, 20);
    screen_.put_text(Text("xyz"));
    const std::string bytes = send();
    EXPECT_EQ(bytes, "xyz\x1b[3;5Habc");
}

TEST_F(PresenterBytes, OneLineScrollUsesTheScrollRegion) {
    struct Case {
        const char* term;
        std::size_t most;
    };
    // With back-colour erase the new row comes blue from the scroll; without it the
    // new row is painted, the other 23 still move with the region.
    for (const Case& c :
         {Case{"xterm-256color", 40}, Case{"linux", 40}, Case{"tmux-256color", 140}}) {
        use(c.term);
        screen_ = TextScreen{};
        fill_coloured_rows();
        send();
        screen_.print_line_end();
        const std::string bytes = send();
        EXPECT_LE(bytes.size(), c.most) << c.term;
    }
}

TEST_F(PresenterBytes, ScrollOfSeveralLinesBetweenFramesIsOneScroll) {
    use("xterm-256color");
    fill_coloured_rows();
    send();
    for (int i = 0; i < 5; ++i) {
        screen_.put_text(Text("ACCESS DENIED!!!"));
        screen_.print_line_end();
    }
    const std::string bytes = send();
    // Five new short lines: far less than a repaint of 23 rows.
    EXPECT_LE(bytes.size(), 150u);
}

TEST_F(PresenterBytes, RunsOfOneGlyphUseRepeatAndBlanksUseErase) {
    // A row of 80 on a black screen: the most it may cost with and without the
    // terminal's repeat (tmux-256color has none, nor back-colour erase), and whether it
    // goes as one repeat where there is one.
    struct Case {
        const char* what;
        int code;
        int foreground;
        std::size_t most_with_repeat, most_without;
        bool repeated;
    };
    const Case cases[] = {
        // The gate's frame: full blocks in blue, painted as blanks on blue.
        {"full blocks", 219, 1, 25, 95, false},
        {"7-bit character", '=', 7, 25, 95, true},
        // Three bytes each in UTF-8: no repeat, which tmux would not carry out.
        {"shade", 0xB1, 7, 260, 260, false},
        {"blinking full blocks keep the glyph", 219, 16 + 1, 260, 260, false},
    };
    for (const char* term : {"xterm-256color", "tmux-256color"}) {
        for (const Case& c : cases) {
            use(term);
            screen_ = TextScreen{};
            screen_.set_attribute(TextAttribute{0x07});
            screen_.clear_screen();
            send();
            screen_.set_colour(c.foreground, 0);
            screen_.move_cursor(1, 1);
            screen_.print_text(repeat_char(80, static_cast<std::uint8_t>(c.code)));
            const std::string bytes = send();
            const bool has_repeat = !caps_.repeat_char.empty();
            EXPECT_LE(bytes.size(), has_repeat ? c.most_with_repeat : c.most_without)
                << term << ": " << c.what;
            EXPECT_EQ(bytes.find("\x1b[79b") != std::string::npos, c.repeated && has_repeat)
                << term << ": " << c.what;
            EXPECT_TRUE(terminal_->unknown().empty()) << term << ": " << terminal_->unknown()[0];
        }
    }
    // A blanked stretch in the middle of a row of text: a repeated blank, or on a
    // terminal without repeat, an erase.
    std::string bytes;
    for (const char* term : {"xterm-256color", "linux"}) {
        use(term);
        screen_.set_colour(7, 0);
        screen_.move_cursor(5, 1);
        screen_.print_text(Text(std::string(80, 'A')));
        send();
        screen_.move_cursor(5, 11);
        screen_.put_text(Text(std::string(40, ' ')));
        bytes = send();
        EXPECT_LE(bytes.size(), 15u) << term;
    }
    EXPECT_NE(bytes.find("\x1b[40X"), std::string::npos);
}

TEST_F(PresenterBytes, FullScreenOfTextStaysNearOneBytePerCell) {
    use("xterm-256color");
    screen_.set_attribute(TextAttribute{0x17});
    screen_.clear_screen();
    for (int row = 1; row <= 25; ++row) {
        screen_.move_cursor(row, 1);
        std::string line;
        for (int column = 1; column <= 80; ++column) {
            line.push_back(static_cast<char>('A' + (row * 7 + column * 3) % 26));
        }
        screen_.print_text(Text(line));
    }
    const std::string bytes = send();
    EXPECT_LE(bytes.size(), 2100u);
}

}  // namespace
}  // namespace accessgate
