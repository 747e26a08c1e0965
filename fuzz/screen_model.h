/*
 * Keeps an 80 by 25 array of cells, a 1-based cursor, a current attribute and a flag for a
 * deferred wrap, and replays screen operations on them. Text and line ends settle an owed wrap
 * before they act. Rows 1 to 24 scroll as a window and row 25 stays out of it. The flag is cleared
 * in place_cursor, so whatever goes through there, a scroll included, cancels the wrap. The
 * comparison looks at cursor, attribute and cells in that order and words the first mismatch.
 */
#pragma once
// The text screen written down once more, plainly, from the rules of its output: the
// fuzz targets run it beside the real TextScreen and compare the two after every step.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "text_screen/text_screen.h"

namespace accessgate::fuzz {

class ScreenModel {
  public:
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;
    static constexpr int kFoot = 24;  // the last row that scrolls

    ScreenModel() { cells_.fill(Cell{' ', TextAttribute{}}); }

    void put_text(std::string_view text) {
        // Must come before the wrap is settled: an empty text leaves an owed wrap owed.
        if (text.empty()) {
            return;
        }
        carry_out_wrap();
        for (std::size_t i = 0; i < text.size(); ++i) {
            at(row_, column_) = Cell{static_cast<std::uint8_t>(text[i]), attribute_};
            if (++column_ <= kColumns) {
                continue;
            }
            // Column 80 has just been filled. Two bytes written from 24,80 show the scroll: the
            // first lands there and moves up to row 23, the second goes to 24,1 and the cursor
            // ends at 24,2.
            if (row_ < kFoot) {
                ++row_;
                column_ = 1;
            } else if (i + 1 < text.size()) {
                scroll();
            } else {
                // The last byte filled the row, so the scroll is put off until more output comes.
                // A text that ends at 25,80 also leaves the cursor at 24,80.
                row_ = kFoot;
                column_ = kColumns;
                wrap_ = true;
            }
        }
    }
    void print_text(std::string_view text) {
        const auto n = static_cast<int>(text.size());
        // A text that would cross column 80 but fits on one row starts on a new line: 5 bytes at
        // column 77 would end at 81 and move, at column 76 they end at 80 and stay. With a wrap
        // owed, put_text already starts a fresh row, and a line end here would scroll twice.
        if (!wrap_ && n >= 1 && n <= kColumns && column_ + n - 1 > kColumns) {
            print_line_end();
        }
        put_text(text);
    }
    void print_line_end() {
        carry_out_wrap();
        if (row_ < kFoot) {
            ++row_;
            column_ = 1;
        } else {
            scroll();
        }
    }
    void clear_screen() {
        cells_.fill(Cell{' ', attribute_});
        place_cursor(1, 1);
    }
    // Unchecked: the caller has validated the position.
    void place_cursor(int row, int column) {
        row_ = row;
        column_ = column;
        wrap_ = false;
    }
    void carry_out_wrap() {
        if (wrap_) {
            scroll();
        }
    }
    void open_screen(int row, int column) {
        place_cursor(std::clamp(row, 1, kRows), std::clamp(column, 1, kColumns));
        attribute_ = TextAttribute{};
        // The attribute is reset before this, so the row blanked by the scroll gets the default
        // one.
        if (row_ == kRows) {
            print_line_end();
        }
    }
    void set_attribute(std::uint8_t value) { attribute_.value = value; }

    int row() const { return row_; }
    int column() const { return column_; }
    bool wrap_pending() const { return wrap_; }
    std::uint8_t attribute() const { return attribute_.value; }

    // Where `screen` differs from the model, or nothing.
    std::optional<std::string> difference(const TextScreen& screen) const {
        if (screen.cursor_row() != row_ || screen.cursor_column() != column_ ||
            screen.wrap_pending() != wrap_) {
            return "cursor " + std::to_string(screen.cursor_row()) + "," +
                   std::to_string(screen.cursor_column()) + (screen.wrap_pending() ? "+wrap" : "") +
                   ", model " + std::to_string(row_) + "," + std::to_string(column_) +
                   (wrap_ ? "+wrap" : "");
        }
        if (screen.attribute() != attribute_) {
            return "attribute " + std::to_string(screen.attribute().value) + ", model " +
                   std::to_string(attribute_.value);
        }
        // One comparison of the whole block keeps the usual case cheap; it needs the screen's
        // cells to lie row after row from cell 1,1. The loops below only find the cell to name.
        if (std::memcmp(&screen.cell(1, 1), cells_.data(), sizeof(cells_)) == 0) {
            return std::nullopt;
        }
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 1; c <= kColumns; ++c) {
                const Cell mine = at(r, c);
                const Cell theirs = screen.cell(r, c);
                if (!(mine == theirs)) {
                    return "cell " + std::to_string(r) + "," + std::to_string(c) + " holds " +
                           std::to_string(theirs.code) + "/" +
                           std::to_string(theirs.attribute.value) + ", model " +
                           std::to_string(mine.code) + "/" + std::to_string(mine.attribute.value);
                }
            }
        }
        return std::nullopt;
    }

  private:
    Cell& at(int row, int column) {
        return cells_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
    }
    Cell at(int row, int column) const {
        return cells_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
    }
    void scroll() {
        // Rows 2 to 24 up by one, as one block; then a blank row 24.
        std::memmove(&at(1, 1), &at(2, 1), sizeof(Cell) * kColumns * (kFoot - 1));
        std::fill_n(&at(kFoot, 1), kColumns, Cell{' ', attribute_});
        place_cursor(kFoot, 1);
    }

    std::array<Cell, kRows * kColumns> cells_{};
    int row_ = 1;
    int column_ = 1;
    bool wrap_ = false;
    TextAttribute attribute_{};
};

}  // namespace accessgate::fuzz
