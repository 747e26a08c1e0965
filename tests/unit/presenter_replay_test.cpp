// Replays the presenter's bytes through a small terminal emulator and checks that the
// terminal then shows exactly the model, for random screens, scrolls and clears, on
// every terminal type the program meets.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "terminal/terminal_caps.h"
#include "terminal/terminal_presenter.h"
#include "terminal_test_emulator.h"

namespace accessgate {
namespace {

using testing::EmulatorOptions;
using testing::TerminalEmulator;

// One terminal type per test run: `term` picks the entry to load, `colorterm` only influences the
// colour mode, and `name` ends up in the test's name and failure messages. The two flags default
// to false, so the plain cases can leave them out.
struct TerminalSetup {
    const char* name;
    const char* term;
    const char* colorterm;
    // Variations of the entry, for terminals that lack the deferred wrap.
    bool drop_deferred_wrap = false;
    bool drop_margins_off = false;
};

void PrintTo(const TerminalSetup& setup, std::ostream* os) {
    *os << setup.name;
}

// Starts from the real entry and then takes abilities away, so one installed entry can also stand
// for a poorer terminal. Whatever is dropped here must reach both the presenter and the emulator,
// which is why the tests build both from the returned value.
TerminalCaps caps_for(const TerminalSetup& setup) {
    TerminalCaps caps = load_terminal_caps(setup.term);
    if (setup.drop_deferred_wrap) {
        caps.eat_newline_glitch = false;
    }
    if (setup.drop_margins_off) {
        // last_cell_drawable() looks at the exit string alone; the enter string is cleared with it
        // so that the entry describes a terminal with no margin control at all.
        caps.exit_am_mode.clear();
        caps.enter_am_mode.clear();
    }
    return caps;
}

// Where the margin cannot be handled the terminal's last cell stays unwritten.
bool last_cell_drawable(const TerminalCaps& caps) {
    // Either ability is enough. With the deferred wrap gone but the margin switch kept the last
    // cell must still be right; only with both gone does this give false.
    return caps.eat_newline_glitch || !caps.exit_am_mode.empty();
}

// Gives 1 to 120 characters, so some texts are longer than a row of 80 cells.
Text random_text(std::mt19937& rng) {
    static constexpr std::string_view kWords = "ACCESS DENIED!!! ";
    const int length = 1 + static_cast<int>(rng() % 120);
    std::string bytes;
    // The kind is drawn once for the whole text, which gives long uniform runs of blocks or blanks
    // as well as mixed text.
    const int kind = static_cast<int>(rng() % 4);
    for (int i = 0; i < length; ++i) {
        switch (kind) {
            case 0:
                // The phrase has 17 characters and starts again at i = 17, so its words fall on
                // different columns from row to row.
                bytes.push_back(kWords[i % kWords.size()]);
                break;
            case 1:
                bytes.push_back(static_cast<char>(219));  // full block
                break;
            case 2:
                bytes.push_back(' ');
                break;
            default:
                // Any byte value may come up, control codes included, so the presenter can't count
                // on printable input.
                bytes.push_back(static_cast<char>(rng() % 256));
        }
    }
    return Text(bytes);
}

TextAttribute random_attribute(std::mt19937& rng) {
    // A few attributes, so that runs and reuse of the pen happen, and some random ones.
    static constexpr std::uint8_t kCommon[] = {0x07, 0x01, 0x0F, 0x00, 0x1F, 0x4E, 0x70, 0x8C};
    // One text in four gets any of the 256 attributes; the others share the eight common ones.
    if (rng() % 4 == 0) {
        return TextAttribute{static_cast<std::uint8_t>(rng() % 256)};
    }
    return TextAttribute{kCommon[rng() % std::size(kCommon)]};
}

// Makes one change to the model per step. Of the ten draws, four write a text, two print a flood,
// one clears, one sets the cursor's visibility and two change a single character.
void mutate(TextScreen& screen, std::mt19937& rng) {
    switch (rng() % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
            screen.set_attribute(random_attribute(rng));
            screen.move_cursor(1 + static_cast<int>(rng() % 25), 1 + static_cast<int>(rng() % 80));
            screen.put_text(random_text(rng));
            break;
        case 4:
        case 5: {
            // The lockout's flood: lines printed at the foot of the window.
            const int lines = 1 + static_cast<int>(rng() % 6);
            screen.set_attribute(random_attribute(rng));
            // Row 24 is the last row of the scrolling window, so each line end printed from here
            // moves rows 1 to 24 up while row 25 stays.
            screen.move_cursor(24, 1);
            for (int i = 0; i < lines; ++i) {
                screen.print_text(random_text(rng));
                screen.print_line_end();
            }
            break;
        }
        case 6:
            screen.set_attribute(random_attribute(rng));
            screen.clear_screen();
            break;
        case 7:
            // The drawn state may equal the present one, so a step without any visible change is
            // covered too.
            screen.set_cursor_visible(rng() % 2 == 0);
            break;
        default:
            screen.set_attribute(random_attribute(rng));
            screen.move_cursor(1 + static_cast<int>(rng() % 25), 1 + static_cast<int>(rng() % 80));
            screen.put_text(Text(std::string(1, static_cast<char>(rng() % 256))));
    }
}

// Holds no state of its own; it exists to hand each test its TerminalSetup.
class PresenterReplay : public ::testing::TestWithParam<TerminalSetup> {};

TEST_P(PresenterReplay, RandomScreensReplayExactly) {
    const TerminalSetup setup = GetParam();
    const TerminalCaps caps = caps_for(setup);
    const ColourMode mode = choose_colour_mode(caps.colors, setup.colorterm);
    for (unsigned seed = 1; seed <= 4; ++seed) {
        // The seeds are fixed, so the seed and step in a failure message lead back to the same
        // run. Presenter, emulator and model start afresh together, because the presenter sends
        // differences from what it has already sent.
        std::mt19937 rng(seed);
        TerminalPresenter presenter(caps, mode, TerminalSize{25, 80});
        TerminalEmulator terminal(
            EmulatorOptions{25, 80, caps.back_color_erase, caps.eat_newline_glitch});
        TextScreen screen;
        for (int step = 0; step < 150; ++step) {
            mutate(screen, rng);
            // The emulator is never reset within a seed, so a wrong byte in one frame stays
            // visible to the checks of later steps.
            terminal.feed(presenter.frame(screen));
            const std::string where = std::string(setup.name) + " seed " + std::to_string(seed) +
                                      " step " + std::to_string(step);
            ASSERT_EQ(testing::screen_mismatch(terminal, screen, mode, !last_cell_drawable(caps)),
                      "")
                << where;
            // The message reads element 0 only when the assertion has failed, and then the list is
            // not empty.
            ASSERT_TRUE(terminal.unknown().empty()) << where << ": " << terminal.unknown()[0];
            // The flood moves only the window's rows. A scroll of the whole terminal would push
            // out row 1 and move row 25.
            ASSERT_EQ(terminal.screen_scrolls(), 0) << where;
            ASSERT_EQ(terminal.cursor_visible(), screen.cursor_visible()) << where;
            if (screen.cursor_visible()) {
                // While a wrap is pending the model's own position is not used: the terminal's
                // cursor is expected at row 24, column 80, the same place the closing check of
                // FullLastRowNeverScrollsTheTerminal expects.
                const int row = screen.wrap_pending() ? 24 : screen.cursor_row();
                const int column = screen.wrap_pending() ? 80 : screen.cursor_column();
                ASSERT_EQ(terminal.cursor_row(), row) << where;
                ASSERT_EQ(terminal.cursor_column(), column) << where;
            }
            // Works only if the first call recorded everything it sent, cursor included.
            ASSERT_EQ(presenter.frame(screen), "") << where << ": an unchanged frame sends nothing";
        }
    }
}

TEST_P(PresenterReplay, WiderAndTallerTerminalKeepsTheScreenTopLeft) {
    const TerminalSetup setup = GetParam();
    const TerminalCaps caps = caps_for(setup);
    const ColourMode mode = choose_colour_mode(caps.colors, setup.colorterm);
    std::mt19937 rng(7);
    TerminalPresenter presenter(caps, mode, TerminalSize{40, 132});
    TerminalEmulator terminal(
        EmulatorOptions{40, 132, caps.back_color_erase, caps.eat_newline_glitch});
    TextScreen screen;
    for (int step = 0; step < 100; ++step) {
        mutate(screen, rng);
        terminal.feed(presenter.frame(screen));
        // No allowance for the last cell here, even without margin control: on 40 by 132 the
        // model's cell (25, 80) lies well inside the terminal's margins.
        ASSERT_EQ(testing::screen_mismatch(terminal, screen, mode), "") << "step " << step;
        ASSERT_EQ(terminal.screen_scrolls(), 0) << "step " << step;
        ASSERT_TRUE(terminal.unknown().empty());
    }
}

TEST_P(PresenterReplay, FullLastRowNeverScrollsTheTerminal) {
    const TerminalSetup setup = GetParam();
    const TerminalCaps caps = caps_for(setup);
    const ColourMode mode = choose_colour_mode(caps.colors, setup.colorterm);
    TerminalPresenter presenter(caps, mode, TerminalSize{25, 80});
    TerminalEmulator terminal(
        EmulatorOptions{25, 80, caps.back_color_erase, caps.eat_newline_glitch});
    TextScreen screen;
    screen.set_attribute(TextAttribute{0x01});
    screen.move_cursor(1, 1);
    screen.put_text(Text("TOP"));
    screen.move_cursor(25, 1);
    // Eighty blocks from column 1 end exactly in the bottom right cell, where a terminal that
    // wraps at once would scroll.
    screen.print_text(repeat_char(80, 219));
    screen.set_cursor_visible(true);
    terminal.feed(presenter.frame(screen));
    EXPECT_EQ(terminal.screen_scrolls(), 0);
    // A scroll of the terminal would have carried this text off row 1.
    EXPECT_EQ(terminal.row_text(1).substr(0, 3), "TOP");
    EXPECT_EQ(testing::screen_mismatch(terminal, screen, mode, !last_cell_drawable(caps)), "");
    // The blocks are painted: blanks on the frame's blue, up to the cell before the last.
    EXPECT_EQ(terminal.cell(25, 79).ch, U' ');
    // Attribute 0x01 is colour 1 on colour 0. A full block hides its background, so the painted
    // blank must carry the foreground, 1, as its background.
    EXPECT_EQ(terminal.cell(25, 79).background, testing::expected_colour(mode, 1));
    // Closing puts the cursor where the deferred wrap left it, still without a scroll.
    terminal.feed(presenter.close(screen));
    EXPECT_EQ(terminal.screen_scrolls(), 0);
    // Drawing the last cell may have switched automatic wrap off; closing must leave it on for
    // whatever uses the terminal next.
    EXPECT_TRUE(terminal.auto_wrap());
    EXPECT_EQ(terminal.cursor_row(), 24);
    EXPECT_EQ(terminal.cursor_column(), 80);
}

// The last two setups use the flags: "no_deferred_wrap" loses only the deferred wrap and must
// still draw the last cell, "no_margin_control" loses both ways of doing it.
INSTANTIATE_TEST_SUITE_P(
    Terminals, PresenterReplay,
    ::testing::Values(TerminalSetup{"xterm256", "xterm-256color", ""},
                      TerminalSetup{"xterm256_truecolor", "xterm-256color", "truecolor"},
                      TerminalSetup{"xterm8", "xterm", ""}, TerminalSetup{"linux", "linux", ""},
                      TerminalSetup{"screen256", "screen-256color", ""},
                      TerminalSetup{"tmux256", "tmux-256color", "24bit"},
                      TerminalSetup{"tmux256_indexed", "tmux-256color", ""},
                      TerminalSetup{"no_deferred_wrap", "xterm-256color", "", true, false},
                      TerminalSetup{"no_margin_control", "xterm", "", true, true}),
    [](const ::testing::TestParamInfo<TerminalSetup>& info) {
        // GoogleTest builds the test names from these, so each must be unique and hold only
        // letters, digits and underscores.
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace accessgate
