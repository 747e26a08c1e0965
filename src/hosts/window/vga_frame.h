#pragma once
// The picture the VGA draws of the text screen: 720 x 400 dots, 80 x 25 cells of
// 9 x 16, each dot one of the 16 palette colours. The 9th column of a cell is its
// background, except for codes C0h to DFh (the line-drawing range), where it repeats
// the 8th so that horizontal lines and blocks join. The cursor is the VGA's underline,
// scan lines 13 and 14 of the cell (0Dh-0Eh, the BIOS's shape for this font), across
// all 9 columns in the cell's foreground colour. A blinking character shows as its
// background while the characters' blink is off.
#include <array>
#include <cstdint>

#include "text_screen/text_screen.h"
#include "window/vga_blink.h"
#include "window/vga_font.h"

namespace accessgate {

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = kGlyphHeight;
inline constexpr int kVgaWidth = kScreenColumns * kCellWidth;  // 720
inline constexpr int kVgaHeight = kScreenRows * kCellHeight;   // 400
inline constexpr int kCursorFirstLine = 13;
inline constexpr int kCursorLastLine = 14;
inline constexpr std::uint8_t kFirstLineDrawingCode = 0xC0;
inline constexpr std::uint8_t kLastLineDrawingCode = 0xDF;

// What the screen model shows: its cells and its cursor.
struct ScreenPicture {
    std::array<Cell, kScreenRows * kScreenColumns> cells{};
    int cursor_row = 1;     // 1-25
    int cursor_column = 1;  // 1-80
    bool cursor_visible = false;

    static ScreenPicture of(const TextScreen& screen);
    const Cell& cell(int row, int column) const {
        return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
    }
    // Whether the blink phases can change what the picture looks like.
    bool blinks() const;
    friend bool operator==(const ScreenPicture&, const ScreenPicture&) = default;
};

// Cells from (first_row, first_column) to (last_row, last_column), 1-based; empty
// when first_row is 0.
struct CellRect {
    int first_row = 0;
    int first_column = 0;
    int last_row = 0;
    int last_column = 0;

    bool empty() const { return first_row == 0; }
    friend bool operator==(const CellRect&, const CellRect&) = default;
};

// What one drawing changed: for each row with changed cells, top to bottom, the spans
// of changed cells, one span across gaps of fewer than kJoinedGap unchanged cells.
// Scattered changes cost their spans, not the rectangle around them all.
class ChangedCells {
  public:
    // Painting a few unchanged cells again costs less than one more span to send.
    static constexpr int kJoinedGap = 8;
    // At most a span for every other cell of a row.
    static constexpr std::size_t kMostSpans = kScreenRows * (kScreenColumns + 1) / 2;

    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    const CellRect* begin() const { return rows_.data(); }
    const CellRect* end() const { return rows_.data() + count_; }
    // Cells come row by row, left to right.
    void add(int row, int column);
    // Rows 1 to 24 of the last drawing moved up this many rows before the changed
    // cells were drawn (0: none): the rows that came in at the bottom are among the
    // changed cells, the rest is the old drawing moved.
    int scrolled_rows() const { return scrolled_rows_; }
    void set_scrolled_rows(int rows) { scrolled_rows_ = rows; }
    // Empty again, for the next drawing.
    void clear() {
        count_ = 0;
        scrolled_rows_ = 0;
    }

  private:
    std::array<CellRect, kMostSpans> rows_{};
    std::size_t count_ = 0;
    int scrolled_rows_ = 0;
};

class VgaFrame {
  public:
    explicit VgaFrame(const VgaFont& font) : font_(font) {}

    // Draws the cells that look different from the last drawing (all of them the first
    // time) and returns where they are, valid until the next drawing. Where rows 1 to 24
    // moved up (the screen scrolled), the last drawing's dots are moved up with them
    // first, and only what differs from that is drawn.
    const ChangedCells& draw(const ScreenPicture& picture, BlinkPhase phase);
    // Forgets what was drawn: the next draw paints every cell.
    void invalidate() { drawn_ = false; }

    // The palette index of the dot at (x, y).
    std::uint8_t dot(int x, int y) const {
        return dots_[static_cast<std::size_t>(y * kVgaWidth + x)];
    }
    const std::uint8_t* line(int y) const {
        return &dots_[static_cast<std::size_t>(y * kVgaWidth)];
    }

  private:
    // The rows 1 to 24 moved up by (1 to 3), when moving the drawing saves redrawing
    // more than a row of cells; 0 otherwise.
    int scroll_of(const ScreenPicture& picture) const;
    void scroll_up(int rows);
    // Whether a row may look different without any of its cells changing: a blink
    // phase changed, or the cursor is or was on it.
    bool row_may_differ_unchanged(const ScreenPicture& picture, BlinkPhase phase, int row) const;
    bool looks_changed(const ScreenPicture& picture, BlinkPhase phase, int row, int column) const;
    void draw_cell(const ScreenPicture& picture, BlinkPhase phase, int row, int column);

    const VgaFont& font_;
    std::array<std::uint8_t, kVgaWidth * kVgaHeight> dots_{};
    ScreenPicture picture_;
    BlinkPhase phase_;
    std::array<bool, kScreenRows> force_row_{};  // rows to draw whatever they hold
    ChangedCells changed_;  // the last drawing's, kept: it is too big to build each frame
    bool drawn_ = false;
};

}  // namespace accessgate
