// How the presenter shows colours, the cursor, a terminal that is too small, and how
// it hands the terminal back.
#include <gtest/gtest.h>

#include <string>

#include "terminal/terminal_caps.h"
#include "terminal/terminal_presenter.h"
#include "terminal_test_emulator.h"

namespace accessgate {
namespace {

using testing::EmulatedColour;
using testing::EmulatorOptions;
using testing::TerminalEmulator;

// A palette colour; the members after the index keep their defaults.
EmulatedColour indexed(int n) {
    return {EmulatedColour::Kind::indexed, n};
}
// The index stays 0 for a direct colour. The casts are needed because braces refuse to narrow an
// int.
EmulatedColour rgb(int r, int g, int b) {
    return {EmulatedColour::Kind::rgb, 0, static_cast<std::uint8_t>(r),
            static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

// What the terminal shows after the presenter's frame of an "A" at row 1, column 1 in
// the given PC colours.
TerminalEmulator shown_letter(TerminalPresenter& presenter, int foreground, int background) {
    // The screen is new on each call, and the callers here pass a new presenter too, so the frame
    // holds a full first paint and not a difference from an earlier one.
    TextScreen screen;
    screen.set_colour(foreground, background);
    screen.move_cursor(1, 1);
    screen.put_text(Text("A"));
    TerminalEmulator terminal;
    terminal.feed(presenter.frame(screen));
    return terminal;
}

// Takes a real entry and lowers just its colour count, so that choose_colour_mode settles on 16
// colours while the other capabilities stay those of xterm-256color.
TerminalCaps sixteen_colour_caps() {
    TerminalCaps caps = load_terminal_caps("xterm-256color");
    caps.colors = 16;
    return caps;
}

// The PC counts blue as 1 and red as 4, the terminal's palette the other way round, so indexed
// colours must swap those two bits: PC 6 (brown, 110) becomes 3 (011), and PC 12 (8 + 4) becomes 9
// (8 + 1).
TEST(PresenterColours, EachModeShowsThePcColoursAsThePcDoes) {
    struct Case {
        const char* name;
        TerminalCaps caps;
        const char* colorterm;
        int foreground, background;
        EmulatedColour want_foreground, want_background;
        // With eight colours there is no bright half of the palette, so the PC's intensity bit has
        // to become bold: 14 is 8 + 6, shown as bold 3.
        bool want_bold;
    };
    const TerminalCaps xterm256 = load_terminal_caps("xterm-256color");
    const TerminalCaps xterm8 = load_terminal_caps("xterm");
    // The 256-colour numbers lie in the 6x6x6 cube, 16 + 36r + 6g + b, or in the grey ramp from
    // 232. Brown AA5500 is nearest to r 3, g 1, b 0, so 16 + 108 + 6 = 130; light grey goes to the
    // ramp's 248.
    const Case cases[] = {
        {"direct colour brown on blue", xterm256, "truecolor", 6, 1, rgb(0xAA, 0x55, 0x00),
         rgb(0, 0, 0xAA), false},
        {"direct colour light grey on black", xterm256, "24bit", 7, 0, rgb(0xAA, 0xAA, 0xAA),
         rgb(0, 0, 0), false},
        {"256 brown on blue", xterm256, "", 6, 1, indexed(130), indexed(19), false},
        {"256 light grey on black", xterm256, "", 7, 0, indexed(248), indexed(16), false},
        {"256 white on red", xterm256, "", 15, 4, indexed(231), indexed(124), false},
        {"16 blue on brown", sixteen_colour_caps(), "", 1, 6, indexed(4), indexed(3), false},
        {"16 light red on cyan", sixteen_colour_caps(), "", 12, 3, indexed(9), indexed(6), false},
        {"8 yellow is bold brown", xterm8, "", 14, 1, indexed(3), indexed(4), true},
        {"8 light blue on black", xterm8, "", 9, 0, indexed(4), indexed(0), true},
        {"8 magenta on green", xterm8, "", 5, 2, indexed(5), indexed(2), false},
    };
    for (const Case& c : cases) {
        // COLORTERM outranks the colour count here: the same 256-colour entry gives direct colour
        // with "truecolor" or "24bit" and the indexed palette without them.
        const ColourMode mode = choose_colour_mode(c.caps.colors, c.colorterm);
        TerminalPresenter presenter(c.caps, mode, TerminalSize{});
        const TerminalEmulator terminal = shown_letter(presenter, c.foreground, c.background);
        EXPECT_EQ(terminal.cell(1, 1).foreground, c.want_foreground) << c.name;
        EXPECT_EQ(terminal.cell(1, 1).background, c.want_background) << c.name;
        EXPECT_EQ(terminal.cell(1, 1).bold, c.want_bold) << c.name;
        // The blank cells next to it carry the screen's own black, never the default.
        EXPECT_EQ(terminal.cell(1, 2).background, testing::expected_colour(mode, 0)) << c.name;
    }
}

// With the automatic choice, a known COLORTERM value or the entry's direct flag gives direct
// colour, whatever the count; after that the count decides. "yes" is no known value, so that row
// falls back to its 256 colours.
TEST(PresenterColours, ModeComesFromTheChoiceThenTheTerminal) {
    struct Case {
        ColourChoice choice;
        int colors;
        const char* colorterm;
        bool terminfo_direct;
        ColourMode want;
    };
    const Case cases[] = {
        {ColourChoice::automatic, 256, "truecolor", false, ColourMode::direct},
        {ColourChoice::automatic, 8, "24bit", false, ColourMode::direct},
        {ColourChoice::automatic, 256, "", true, ColourMode::direct},  // RGB or Tc
        {ColourChoice::automatic, 256, "yes", false, ColourMode::indexed256},
        {ColourChoice::automatic, 16, "", false, ColourMode::ansi16},
        {ColourChoice::automatic, 8, "", false, ColourMode::ansi8},
        {ColourChoice::automatic, 0, "", false, ColourMode::none},
        // A forced choice wins over what the terminal says, either way.
        {ColourChoice::direct, 8, "", false, ColourMode::direct},
        {ColourChoice::indexed256, 8, "truecolor", true, ColourMode::indexed256},
        {ColourChoice::ansi16, 256, "", false, ColourMode::ansi16},
        {ColourChoice::ansi8, 256, "truecolor", false, ColourMode::ansi8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_colour_mode(c.choice, c.colors, c.colorterm, c.terminfo_direct), c.want)
            << static_cast<int>(c.choice) << " " << c.colors << " '" << c.colorterm << "' "
            << c.terminfo_direct;
    }
    // Ties the flag set by hand in the table to the loader, which has to derive it from the
    // terminal's entry.
    EXPECT_TRUE(load_terminal_caps("xterm-direct").direct_colour);
    EXPECT_FALSE(load_terminal_caps("xterm-256color").direct_colour);
}

// The mode goes straight to the presenter, past choose_colour_mode, so that it can disagree with
// the entry: xterm declares 8 colours, yet palette entry 130 must arrive.
TEST(PresenterColours, ForcedModesUseStandardSequencesWhereTheEntryFallsShort) {
    // The entry's setaf would give garbage for colours past its count, or an RGB value
    // for an entry that takes RGB: the standard SGR forms instead.
    struct Case {
        const char* term;
        ColourMode mode;
        int foreground, background;
        EmulatedColour want_foreground, want_background;
    };
    const Case cases[] = {
        {"xterm", ColourMode::indexed256, 6, 1, indexed(130), indexed(19)},
        {"xterm", ColourMode::ansi16, 12, 3, indexed(9), indexed(6)},
        {"xterm-direct", ColourMode::indexed256, 15, 4, indexed(231), indexed(124)},
        {"xterm-direct", ColourMode::ansi8, 5, 2, indexed(5), indexed(2)},
        {"xterm-direct", ColourMode::direct, 6, 1, rgb(0xAA, 0x55, 0), rgb(0, 0, 0xAA)},
        {"vt100", ColourMode::ansi16, 1, 6, indexed(4), indexed(3)},
    };
    for (const Case& c : cases) {
        TerminalPresenter presenter(load_terminal_caps(c.term), c.mode, TerminalSize{});
        const TerminalEmulator terminal = shown_letter(presenter, c.foreground, c.background);
        EXPECT_EQ(terminal.cell(1, 1).foreground, c.want_foreground) << c.term;
        EXPECT_EQ(terminal.cell(1, 1).background, c.want_background) << c.term;
        // The message is evaluated on failure alone, when the list has an element; indexing it on
        // success would read past an empty list.
        EXPECT_TRUE(terminal.unknown().empty()) << c.term << ": " << terminal.unknown()[0];
    }
}

// A full block fills its cell with the foreground, so a blank on a background of that colour looks
// the same and is a single byte. The glyph must stay where the mode lacks such a background, and
// where it blinks, since a blank has no foreground to blink.
TEST(PresenterColours, FullBlocksArePaintedWhereTheBackgroundCanShowTheirColour) {
    struct Case {
        const char* what;
        const char* term;
        ColourMode mode;
        int foreground;  // 16-31 blink
        bool painted;
    };
    const Case cases[] = {
        {"256 blue", "xterm-256color", ColourMode::indexed256, 1, true},
        {"256 white", "xterm-256color", ColourMode::indexed256, 15, true},
        {"direct yellow", "xterm-256color", ColourMode::direct, 14, true},
        {"16 light blue", "xterm-256color", ColourMode::ansi16, 9, true},
        {"8 blue", "xterm", ColourMode::ansi8, 1, true},
        // No background 9 among 8 colours: the glyph, bold blue.
        {"8 light blue", "xterm", ColourMode::ansi8, 9, false},
        {"blinking blue", "xterm-256color", ColourMode::indexed256, 16 + 1, false},
        {"no colours", "vt100", ColourMode::none, 1, false},
    };
    for (const Case& c : cases) {
        TerminalPresenter presenter(load_terminal_caps(c.term), c.mode, TerminalSize{});
        TerminalEmulator terminal;
        TextScreen screen;
        screen.set_colour(c.foreground, 0);
        screen.move_cursor(3, 1);
        // 219 is the full block in code page 437, U+2588 on the terminal.
        screen.put_text(repeat_char(3, 219));
        const std::string bytes = presenter.frame(screen);
        terminal.feed(bytes);
        // Drops the blink flag, 16, and leaves the colour: 17 gives 1.
        const int colour = c.foreground & 0x0F;
        // Searches the whole frame, which works because the other cells of this screen are blank
        // and cannot bring in the glyph themselves.
        EXPECT_EQ(bytes.find("\u2588") == std::string::npos, c.painted) << c.what;
        for (int column = 1; column <= 3; ++column) {
            const testing::EmulatedCell& cell = terminal.cell(3, column);
            if (c.painted) {
                EXPECT_EQ(cell.ch, U' ') << c.what;
                EXPECT_EQ(cell.background, testing::expected_colour(c.mode, colour)) << c.what;
            } else {
                EXPECT_EQ(cell.ch, U'\u2588') << c.what;
                EXPECT_EQ(cell.blink, c.foreground >= 16) << c.what;
            }
        }
        // The model still holds code 219 in both cases, so the comparison has to accept a painted
        // blank as a full block.
        EXPECT_EQ(testing::screen_mismatch(terminal, screen, c.mode), "") << c.what;
    }
}

// Users' themes commonly redefine entries 0 to 15, while the cube and the grey ramp above them
// normally keep their standard values.
TEST(PresenterColours, TwoFiftySixColoursAvoidTheThemedSixteen) {
    for (int pc = 0; pc < 16; ++pc) {
        EXPECT_GE(xterm256_index(pc), 16) << pc;
    }
}

TEST(PresenterColours, BlinkIsTheTerminalsBlink) {
    TerminalPresenter presenter(load_terminal_caps("xterm-256color"), ColourMode::indexed256,
                                TerminalSize{});
    TerminalEmulator terminal;
    TextScreen screen;
    screen.set_colour(16 + 15, 1);  // blinking white on blue
    screen.move_cursor(2, 2);
    screen.put_text(Text("B"));
    // Same colours, no blink: the two neighbours differ in that attribute alone, so the presenter
    // must switch blink off between them.
    screen.set_colour(15, 1);
    screen.put_text(Text("C"));
    terminal.feed(presenter.frame(screen));
    EXPECT_TRUE(terminal.cell(2, 2).blink);
    EXPECT_FALSE(terminal.cell(2, 3).blink);
}

// Pairs one presenter with one emulated terminal for a whole test. The presenter sends differences
// from what it believes is on the terminal, so bytes it returns must reach terminal_, or the two
// drift apart.
class PresenterTerminal : public ::testing::Test {
  protected:
    PresenterTerminal()
        : caps_(load_terminal_caps("xterm-256color")),
          presenter_(caps_, ColourMode::indexed256, TerminalSize{}) {}
    void send() { terminal_.feed(presenter_.frame(screen_)); }

    // Has to stay declared above presenter_: members are initialised in declaration order, and
    // presenter_ is built from caps_.
    TerminalCaps caps_;
    TerminalPresenter presenter_;
    TerminalEmulator terminal_;
    TextScreen screen_;
};

TEST_F(PresenterTerminal, CursorShowsOnlyWhileTheModelShowsIt) {
    // Moves the model's cursor while it is hidden; the position matters once it becomes visible
    // below.
    screen_.move_cursor(10, 41);
    send();
    EXPECT_FALSE(terminal_.cursor_visible());
    screen_.set_cursor_visible(true);
    send();
    EXPECT_TRUE(terminal_.cursor_visible());
    EXPECT_EQ(terminal_.cursor_row(), 10);
    EXPECT_EQ(terminal_.cursor_column(), 41);
    // A deferred wrap shows the cursor in the last cell of row 24.
    screen_.move_cursor(24, 80);
    // Fills column 80. The wrap waits for the next character, so the cursor must not show up at
    // the start of row 25.
    screen_.put_text(Text("*"));
    send();
    EXPECT_EQ(terminal_.cursor_row(), 24);
    EXPECT_EQ(terminal_.cursor_column(), 80);
    screen_.set_cursor_visible(false);
    send();
    EXPECT_FALSE(terminal_.cursor_visible());
}

TEST_F(PresenterTerminal, SmallTerminalShowsTheNoticeAndRepaintsOnceBigEnough) {
    // The presenter and the emulator each have to be told the new size; neither learns it from the
    // other. 20 by 70 is too small both ways for the 25 by 80 screen.
    presenter_.resize(TerminalSize{20, 70});
    terminal_.resize(20, 70);
    screen_.set_colour(1, 0);
    screen_.clear_screen();
    screen_.print_text(repeat_char(80, 219));
    send();
    // The notice is centred: row 10 of 20 here, row 5 of 10 after the next resize, where 30
    // columns get the short wording.
    EXPECT_NE(terminal_.row_text(10).find(kTerminalTooSmallNotice), std::string::npos)
        << terminal_.row_text(10);
    EXPECT_FALSE(terminal_.cursor_visible());
    // The program goes on; nothing is drawn until the terminal grows.
    screen_.move_cursor(5, 5);
    screen_.print_text(Text("still running"));
    // Calls frame directly to see its bytes. The notice already stands, so nothing is sent, but
    // the presenter must still remember this screen, because refresh takes no argument and has to
    // show "still running" later.
    EXPECT_EQ(presenter_.frame(screen_), "");
    // Still too small, another size: the notice again, centred anew.
    presenter_.resize(TerminalSize{10, 30});
    terminal_.resize(10, 30);
    terminal_.feed(presenter_.refresh());
    EXPECT_NE(terminal_.row_text(5).find(kTerminalTooSmallShort), std::string::npos)
        << terminal_.row_text(5);
    presenter_.resize(TerminalSize{25, 80});
    terminal_.resize(25, 80);
    terminal_.feed(presenter_.refresh());
    // Compares with the model as it is now, including what was drawn while the terminal was too
    // small.
    EXPECT_EQ(testing::screen_mismatch(terminal_, screen_, ColourMode::indexed256), "");
    // Painting the last cell of the bottom row must not make the terminal scroll.
    EXPECT_EQ(terminal_.screen_scrolls(), 0);
}

TEST_F(PresenterTerminal, InvalidatedTerminalIsRepaintedFully) {
    screen_.set_colour(15, 1);
    screen_.clear_screen();
    screen_.print_text(Text("PASSWORD CORRECT"));
    send();
    // Another program drew over the terminal while this one was stopped.
    terminal_.feed("\x1b[m\x1b[H\x1b[2Jshell output");
    // The model has not changed, so without this the presenter would find nothing to send and the
    // other program's output would stay.
    presenter_.invalidate();
    terminal_.feed(presenter_.refresh());
    EXPECT_EQ(testing::screen_mismatch(terminal_, screen_, ColourMode::indexed256), "");
}

TEST_F(PresenterTerminal, CloseSendsTheLastFrameAndHandsTheTerminalBack) {
    screen_.set_colour(7, 0);
    screen_.clear_screen();
    screen_.move_cursor(10, 25);
    screen_.print_text(Text("ENTER PASSWORD? "));
    send();
    // Drawn after the last send, so close itself has to deliver it.
    screen_.set_colour(15, 4);
    screen_.print_text(Text("last"));
    const std::string bytes = presenter_.close(screen_);
    terminal_.feed(bytes);
    EXPECT_EQ(testing::screen_mismatch(terminal_, screen_, ColourMode::indexed256), "");
    EXPECT_TRUE(terminal_.attributes_reset());
    EXPECT_EQ(terminal_.scroll_top(), 1);
    EXPECT_EQ(terminal_.scroll_bottom(), 25);
    // The model's cursor was never made visible in this test; close shows the terminal's cursor
    // regardless, for whatever runs next.
    EXPECT_TRUE(terminal_.cursor_visible());
    EXPECT_EQ(terminal_.cursor_row(), 10);
    // The prompt starts in column 25 and is 16 characters long, so "last" begins in 41 and the
    // cursor ends in 45.
    EXPECT_EQ(terminal_.cursor_column(), 45);
    // Nothing cleared on the way out.
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b[J"), std::string::npos);
}

// The access-granted end leaves every cell blank and black: the terminal gets its own
// blank back, erased in its default colours (which may be white or grey), with the
// cursor at row 1, column 1. A blank screen of another colour stays that colour.
TEST(PresenterHandBack, BlankBlackScreenBecomesTheTerminalsOwnBlank) {
    struct Case {
        int background;  // of the last clear
        bool own_blank;
    };
    const TerminalCaps caps = load_terminal_caps("xterm-256color");
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        // A terminal larger than the screen: the cells beside it are erased too.
        TerminalPresenter presenter(caps, ColourMode::indexed256, TerminalSize{30, 100});
        TerminalEmulator terminal(EmulatorOptions{.rows = 30, .columns = 100});
        TextScreen screen;
        screen.set_colour(15, 1);
        screen.clear_screen();
        screen.move_cursor(10, 3);
        screen.print_text(Text("PASSWORD CORRECT"));
        // Puts visible text on the terminal first, so that close has something to erase in both
        // cases.
        terminal.feed(presenter.frame(screen));
        screen.set_colour(0, c.background);
        screen.clear_screen();
        terminal.feed(presenter.close(screen));
        EXPECT_TRUE(terminal.attributes_reset());
        EXPECT_TRUE(terminal.cursor_visible());
        EXPECT_EQ(terminal.cursor_row(), 1);
        EXPECT_EQ(terminal.cursor_column(), 1);
        EXPECT_TRUE(terminal.unknown().empty());
        // A default-constructed colour stands for the terminal's own default, which differs from
        // the palette's black that an ordinary black cell gets.
        const auto expected_background =
            c.own_blank ? testing::EmulatedColour{}
                        : testing::expected_colour(ColourMode::indexed256, c.background);
        // Counts the bad cells of the 30 by 100 terminal, so a failure gives one message and not
        // up to 3,000.
        int wrong = 0;
        for (int row = 1; row <= 30; ++row) {
            for (int column = 1; column <= 100; ++column) {
                const bool on_screen = row <= kScreenRows && column <= kScreenColumns;
                const testing::EmulatedCell& cell = terminal.cell(row, column);
                // Every cell must be blank. The background is checked on the 25 by 80 screen, and
                // beyond it just for the terminal's own blank; with a blue screen the cells beside
                // it may have any background.
                wrong += cell.ch != U' ' ||
                         ((on_screen || c.own_blank) && cell.background != expected_background);
            }
        }
        EXPECT_EQ(wrong, 0) << "background " << c.background;
    }
}

TEST_F(PresenterTerminal, EmergencyRestoreResetsAttributesAndShowsTheCursor) {
    screen_.set_colour(15, 4);
    screen_.print_text(Text("x"));
    send();
    // Unlike close, this takes no screen, so the test checks the terminal's state and not its
    // contents.
    terminal_.feed(presenter_.emergency_restore());
    EXPECT_TRUE(terminal_.attributes_reset());
    EXPECT_TRUE(terminal_.cursor_visible());
    EXPECT_EQ(terminal_.scroll_bottom(), 25);
    EXPECT_TRUE(terminal_.unknown().empty());
}

// Needs the terminfo entries of these five terminals on the machine that runs the test; a missing
// one makes load_terminal_caps throw.
TEST(TerminalCaps, LoadsEveryTerminalTheProgramMeets) {
    for (const char* term :
         {"xterm-256color", "xterm", "linux", "screen-256color", "tmux-256color"}) {
        const TerminalCaps caps = load_terminal_caps(term);
        EXPECT_FALSE(caps.cursor_address.empty()) << term;
        EXPECT_GE(caps.colors, 8) << term;
        // The arguments count from 0 and the sequence from 1, so 4 and 9 come out as row 5, column
        // 10.
        EXPECT_EQ(expand_cap(caps.cursor_address, 4, 9), "\x1b[5;10H") << term;
    }
    EXPECT_THROW(load_terminal_caps("no-such-terminal-type"), TerminalCapsError);
    EXPECT_THROW(load_terminal_caps(""), TerminalCapsError);
}

TEST(TerminalCaps, PaddingIsRemoved) {
    // A terminfo delay is written $<n>, optionally with * or / after the number. One marker sits
    // between two sequences and one ends the string; both must go and the sequences stay whole.
    EXPECT_EQ(strip_padding("\x1b[H$<5>\x1b[2J$<50/*>"), "\x1b[H\x1b[2J");
    // The usual vt100 entry has a delay in its cursor movement, so an exact match shows that it is
    // gone by the time the capability is expanded.
    EXPECT_EQ(expand_cap(load_terminal_caps("vt100").cursor_address, 0, 0), "\x1b[1;1H");
}

}  // namespace
}  // namespace accessgate
