#pragma once
// The PC text screen: 25 rows of 80 cells, a current attribute, a cursor and the
// deferred-wrap flag. Rows 1 to 24 scroll; row 25 lies below the scroll window and
// never scrolls. Output interprets no control characters. The model knows nothing
// of terminals: presenters read its cells.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/text.h"

namespace accessgate {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScrollWindowRows = 24;  // rows 1 to 24 scroll

// The attribute byte of a cell: bits 0-3 foreground, 4-6 background, 7 blink.
struct TextAttribute {
    std::uint8_t value = 0x07;

    int foreground() const { return value & 0x0F; }
    int background() const { return (value >> 4) & 0x07; }
    bool blink() const { return (value & 0x80) != 0; }
    friend bool operator==(TextAttribute, TextAttribute) = default;
};

struct Cell {
    std::uint8_t code = ' ';
    TextAttribute attribute;
    friend bool operator==(Cell, Cell) = default;
};

class TextScreen {
  public:
    TextScreen();

    // Takes the display over as found: the cursor at (row, column). A cursor on row 25
    // gets a line end, as on the PC, so that output starts inside the scroll window.
    void open_screen(int row = 1, int column = 1);

    void clear_screen();
    // Either argument may be omitted. Foreground 0-31 (16-31 blink), background 0-15
    // (taken modulo 8); anything else raises error 5 after the foreground is applied.
    void set_colour(std::optional<int> foreground, std::optional<int> background = std::nullopt);
    // Row 1-25 and column 1-80, else error 5 with the cursor left where it was.
    void move_cursor(int row, int column);
    // The fit rule, then put_text.
    void print_text(const Text& text);
    // Writes the bytes from the cursor under the wrap and scroll rules.
    void put_text(const Text& text);
    void print_line_end();
    void set_cursor_visible(bool visible);
    // Sets the whole attribute byte (the error report's light grey on black).
    void set_attribute(TextAttribute attribute) { attribute_ = attribute; }

    // Cursor placement for line input's steps back: as move_cursor, unchecked.
    void place_cursor(int row, int column);
    // Carries out a deferred wrap now, as the next output would: the window scrolls.
    void carry_out_wrap();

    const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
    int cursor_row() const { return cursor_row_; }
    int cursor_column() const { return cursor_column_; }
    bool wrap_pending() const { return wrap_pending_; }
    TextAttribute attribute() const { return attribute_; }
    bool cursor_visible() const { return cursor_visible_; }

    // Counts every change of a cell, the cursor or its visibility; presenters skip
    // frames in which it did not move.
    std::uint64_t version() const { return version_; }

    // The screen as 25 lines of 80 code page 437 bytes (for tests and diagnostics).
    std::string to_string() const;

  private:
    static int index(int row, int column) { return (row - 1) * kScreenColumns + (column - 1); }
    void scroll_window();
    void store(std::uint8_t code);

    std::array<Cell, kScreenRows * kScreenColumns> cells_{};
    int cursor_row_ = 1;
    int cursor_column_ = 1;
    // A byte went into column 80 of row 24 or 25 as the last of its text: the scroll
    // it owes waits for the next output, and a cursor move or a clear cancels it.
    bool wrap_pending_ = false;
    TextAttribute attribute_{};
    bool cursor_visible_ = false;
    std::uint64_t version_ = 0;
};

// A text of `count` bytes of `code`: code 0-255 and count 0-32767, else error 5;
// count above 32750 is error 15.
Text repeat_char(int count, int code);
// The one-byte text of `code` 0-255, else error 5.
Text char_text(int code);

}  // namespace accessgate
