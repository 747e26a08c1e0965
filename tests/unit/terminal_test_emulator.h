#pragma once
// A small VT/xterm emulator for tests: it interprets the sequences the terminal
// presenter sends (addressing, relative moves, SGR colours, scroll region, index,
// repeat (of 7-bit characters only, as in tmux), erase, automatic margins with the deferred wrap,
// tabs and tab stops)
// so that a test can replay the bytes and compare the result with the model. Sequences it does not
// know are recorded, so a test can insist there are none.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace accessgate::testing {

struct EmulatedColour {
    enum class Kind { default_colour, indexed, rgb };
    Kind kind = Kind::default_colour;
    int index = 0;
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const EmulatedColour&, const EmulatedColour&) = default;
};

struct EmulatedCell {
    char32_t ch = U' ';
    EmulatedColour foreground;
    EmulatedColour background;
    bool bold = false;
    bool blink = false;
};

struct EmulatorOptions {
    int rows = 25;
    int columns = 80;
    bool back_color_erase = true;  // bce
    bool deferred_wrap = true;     // xenl
};

class TerminalEmulator {
  public:
    explicit TerminalEmulator(EmulatorOptions options = {});

    void feed(std::string_view bytes);
    // The window changes size; cells outside are lost, new ones are blank.
    void resize(int rows, int columns);

    const EmulatedCell& cell(int row, int column) const;  // 1-based
    int rows() const { return options_.rows; }
    int columns() const { return options_.columns; }
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }
    bool cursor_visible() const { return cursor_visible_; }
    bool wrap_pending() const { return wrap_pending_; }
    bool auto_wrap() const { return auto_wrap_; }
    int scroll_top() const { return top_; }
    int scroll_bottom() const { return bottom_; }
    // Scrolls of a region that reaches the last row: the real terminal moved.
    int screen_scrolls() const { return screen_scrolls_; }
    int bells() const { return bells_; }
    // The current SGR state is the default one.
    bool attributes_reset() const;
    const std::vector<std::string>& unknown() const { return unknown_; }
    // A row's characters as UTF-8 (for messages).
    std::string row_text(int row) const;

  private:
    void print(char32_t ch);
    void control(std::uint8_t byte);
    void escape(std::string_view sequence);
    void csi(std::string_view sequence);
    void sgr(const std::vector<int>& params);
    void line_feed();
    void reverse_index();
    void tab_forward(int n);
    void tab_back(int n);
    void scroll_up(int top, int bottom, int n);
    void scroll_down(int top, int bottom, int n);
    EmulatedCell blank() const;
    EmulatedCell& at(int row, int column);

    EmulatorOptions options_;
    std::vector<EmulatedCell> cells_;
    int row_ = 1;
    int column_ = 1;
    bool wrap_pending_ = false;
    bool auto_wrap_ = true;
    bool cursor_visible_ = true;
    int top_ = 1;
    int bottom_ = 25;
    // Tab stops at the start: every 5 columns, not a terminal's usual 8, as a user may
    // have set them; a sender that uses tabs must set its own.
    std::vector<bool> tab_stops_;
    EmulatedCell pen_;
    char32_t last_ = U' ';
    int screen_scrolls_ = 0;
    int bells_ = 0;
    std::string pending_;  // an unfinished escape sequence or UTF-8 character
    std::vector<std::string> unknown_;
};

}  // namespace accessgate::testing

#include "terminal/terminal_colours.h"
#include "text_screen/text_screen.h"

namespace accessgate::testing {

// How the emulated terminal must show PC colour `pc` in `mode` (foreground or
// background colours alike; ansi8 foregrounds 8-15 add bold).
EmulatedColour expected_colour(ColourMode mode, int pc);

// Empty when the emulator's top-left 80 x 25 cells show the screen exactly (glyphs,
// colours, blink; blanks, codes 0, 32 and 255, by background only; a full block that
// does not blink either as its glyph or as a blank with the block's colour as
// background); else the first differences.
// `skip_last_cell`: row 25, column 80 is not compared (a terminal that scrolls when
// it is written and has no way around that).
std::string screen_mismatch(const TerminalEmulator& terminal, const TextScreen& screen,
                            ColourMode mode, bool skip_last_cell = false);

}  // namespace accessgate::testing
