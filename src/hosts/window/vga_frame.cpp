#include "window/vga_frame.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace accessgate {

namespace {

bool cursor_shows(const ScreenPicture& picture, BlinkPhase phase, int row, int column) {
    return picture.cursor_visible && phase.cursor_on && picture.cursor_row == row &&
           picture.cursor_column == column;
}

bool glyph_shows(Cell cell, BlinkPhase phase) {
    return !cell.attribute.blink() || phase.characters_on;
}

constexpr std::uint64_t kEveryByte = 0x0101'0101'0101'0101;

// For each row of a glyph's 8 bits (the leftmost dot the highest bit), the 8 dots in
// memory order with 0xFF where the bit is set.
constexpr std::array<std::uint64_t, 256> dot_masks() {
    std::array<std::uint64_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int x = 0; x < kGlyphWidth; ++x) {
            if ((bits & (0x80 >> x)) != 0) {
                const int byte = std::endian::native == std::endian::little ? x : 7 - x;
                masks[static_cast<std::size_t>(bits)] |= std::uint64_t{0xFF} << (8 * byte);
            }
        }
    }
    return masks;
}
constexpr std::array<std::uint64_t, 256> kDotMasks = dot_masks();

}  // namespace

ScreenPicture ScreenPicture::of(const TextScreen& screen) {
    ScreenPicture picture;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            picture.cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)] =
                screen.cell(row, column);
        }
    }
    picture.cursor_row = std::clamp(screen.cursor_row(), 1, kScreenRows);
    picture.cursor_column = std::clamp(screen.cursor_column(), 1, kScreenColumns);
    picture.cursor_visible = screen.cursor_visible();
    return picture;
}

bool ScreenPicture::blinks() const {
    return cursor_visible ||
           std::any_of(cells.begin(), cells.end(), [](Cell c) { return c.attribute.blink(); });
}

void ChangedCells::add(int row, int column) {
    if (count_ > 0 && rows_[count_ - 1].first_row == row &&
        column - rows_[count_ - 1].last_column <= kJoinedGap) {
        rows_[count_ - 1].last_column = column;
        return;
    }
    rows_[count_++] = {row, column, row, column};
}

const ChangedCells& VgaFrame::draw(const ScreenPicture& picture, BlinkPhase phase) {
    ChangedCells& changed = changed_;
    changed.clear();
    if (drawn_ && phase == phase_) {
        const int scrolled = scroll_of(picture);
        if (scrolled > 0) {
            scroll_up(scrolled);
            changed.set_scrolled_rows(scrolled);
        }
    }
    for (int row = 1; row <= kScreenRows; ++row) {
        const bool forced = !drawn_ || force_row_[static_cast<std::size_t>(row - 1)];
        const bool cells_alone = !forced && !row_may_differ_unchanged(picture, phase, row);
        const Cell* now = &picture.cell(row, 1);
        const Cell* before = &picture_.cell(row, 1);
        if (cells_alone && std::equal(now, now + kScreenColumns, before)) {
            continue;  // most rows of most frames
        }
        for (int column = 1; column <= kScreenColumns; ++column) {
            const bool changed_cell = cells_alone
                                          ? now[column - 1] != before[column - 1]
                                          : forced || looks_changed(picture, phase, row, column);
            if (changed_cell) {
                draw_cell(picture, phase, row, column);
                changed.add(row, column);
            }
        }
    }
    picture_ = picture;
    phase_ = phase;
    drawn_ = true;
    force_row_.fill(false);
    return changed;
}

int VgaFrame::scroll_of(const ScreenPicture& picture) const {
    constexpr int kLargestScroll = 3;
    const auto matching = [&](int by) {
        int same = 0;
        for (int row = 1; row + by <= kScrollWindowRows; ++row) {
            for (int column = 1; column <= kScreenColumns; ++column) {
                same += picture.cell(row, column) == picture_.cell(row + by, column);
            }
        }
        return same;
    };
    int best = 0;
    int best_same = matching(0) + kScreenColumns;
    if (best_same >= (kScrollWindowRows - 1) * kScreenColumns) {
        return 0;  // no move can match more than the rows as they stand
    }
    for (int by = 1; by <= kLargestScroll; ++by) {
        const int same = matching(by);
        if (same > best_same) {
            best = by;
            best_same = same;
        }
    }
    return best;
}

void VgaFrame::scroll_up(int rows) {
    const int kept_rows = kScrollWindowRows - rows;
    const auto line_of_row = [](int row) {
        return static_cast<std::ptrdiff_t>((row - 1) * kCellHeight) * kVgaWidth;
    };
    std::copy(dots_.begin() + line_of_row(1 + rows),
              dots_.begin() + line_of_row(kScrollWindowRows + 1), dots_.begin());
    std::copy(picture_.cells.begin() + rows * kScreenColumns,
              picture_.cells.begin() + kScrollWindowRows * kScreenColumns, picture_.cells.begin());
    // The rows that came in are drawn whatever they hold.
    for (int row = kept_rows + 1; row <= kScrollWindowRows; ++row) {
        force_row_[static_cast<std::size_t>(row - 1)] = true;
    }
    // A cursor drawn in the moved rows moved with them.
    if (picture_.cursor_visible && picture_.cursor_row <= kScrollWindowRows) {
        picture_.cursor_row -= rows;
        if (picture_.cursor_row < 1) {
            picture_.cursor_visible = false;
        }
    }
}

bool VgaFrame::row_may_differ_unchanged(const ScreenPicture& picture, BlinkPhase phase,
                                        int row) const {
    return phase != phase_ || (picture.cursor_visible && picture.cursor_row == row) ||
           (picture_.cursor_visible && picture_.cursor_row == row);
}

bool VgaFrame::looks_changed(const ScreenPicture& picture, BlinkPhase phase, int row,
                             int column) const {
    const Cell now = picture.cell(row, column);
    const Cell before = picture_.cell(row, column);
    return now != before || glyph_shows(now, phase) != glyph_shows(before, phase_) ||
           cursor_shows(picture, phase, row, column) != cursor_shows(picture_, phase_, row, column);
}

void VgaFrame::draw_cell(const ScreenPicture& picture, BlinkPhase phase, int row, int column) {
    const Cell cell = picture.cell(row, column);
    const auto foreground = static_cast<std::uint8_t>(cell.attribute.foreground());
    const auto background = static_cast<std::uint8_t>(cell.attribute.background());
    const bool line_drawing =
        cell.code >= kFirstLineDrawingCode && cell.code <= kLastLineDrawingCode;
    const bool glyph = glyph_shows(cell, phase);
    const bool cursor = cursor_shows(picture, phase, row, column);
    const int left = (column - 1) * kCellWidth;
    const std::uint64_t fore_bytes = foreground * kEveryByte;
    const std::uint64_t back_bytes = background * kEveryByte;
    for (int line = 0; line < kCellHeight; ++line) {
        std::uint8_t* out =
            &dots_[static_cast<std::size_t>(((row - 1) * kCellHeight + line) * kVgaWidth + left)];
        if (cursor && line >= kCursorFirstLine && line <= kCursorLastLine) {
            std::fill(out, out + kCellWidth, foreground);
            continue;
        }
        const std::uint8_t bits = glyph ? font_.row_bits(cell.code, line) : 0;
        // The glyph's 8 dots as one 8-byte store, each dot's byte picked by its bit.
        const std::uint64_t mask = kDotMasks[bits];
        const std::uint64_t dots = (mask & fore_bytes) | (~mask & back_bytes);
        std::memcpy(out, &dots, sizeof dots);
        out[kGlyphWidth] = line_drawing && (bits & 0x01) != 0 ? foreground : background;
    }
}

}  // namespace accessgate
