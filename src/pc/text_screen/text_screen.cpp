/*
 * Keeps the cell grid and cursor in step as text is written. print_text may first start a new row,
 * then hands over to put_text, which stores byte by byte; it and print_line_end both use
 * scroll_window once row 24 is used up. A scroll owed by an earlier text is settled before new
 * bytes are stored. A colour change leaves version_ alone, as it affects only cells filled later.
 */
#include "text_screen/text_screen.h"

#include <algorithm>
#include <string>

#include "core/runtime_error.h"

namespace accessgate {

namespace {
constexpr std::uint8_t kBlank = ' ';
}  // namespace

TextScreen::TextScreen() {
    cells_.fill(Cell{kBlank, TextAttribute{}});
}

void TextScreen::open_screen(int row, int column) {
    cursor_row_ = std::clamp(row, 1, kScreenRows);
    cursor_column_ = std::clamp(column, 1, kScreenColumns);
    attribute_ = TextAttribute{};
    wrap_pending_ = false;
    cursor_visible_ = false;
    // The line end scrolls once and leaves the cursor at row 24, column 1. The attribute is reset
    // beforehand because the new blank row takes it.
    if (cursor_row_ == kScreenRows) {
        print_line_end();
    }
    ++version_;
}

void TextScreen::clear_screen() {
    cells_.fill(Cell{kBlank, attribute_});
    cursor_row_ = 1;
    cursor_column_ = 1;
    wrap_pending_ = false;
    ++version_;
}

void TextScreen::set_colour(std::optional<int> foreground, std::optional<int> background) {
    if (foreground) {
        const int f = *foreground;
        if (f < 0 || f > 31) {
            raise_error(error_code::kOutOfRange);
        }
        // The mask 0x70 keeps the background: foreground 20 over background 1 gives 0x10 | 0x04 |
        // 0x80 = 0x94.
        attribute_.value = static_cast<std::uint8_t>((attribute_.value & 0x70) | (f & 0x0F) |
                                                     (f >= 16 ? 0x80 : 0x00));
    }
    if (background) {
        const int b = *background;
        if (b < 0 || b > 15) {
            raise_error(error_code::kOutOfRange);
        }
        // Blink and foreground survive the mask 0x8F; background 9 is stored as 1.
        attribute_.value = static_cast<std::uint8_t>((attribute_.value & 0x8F) | ((b & 0x07) << 4));
    }
}

void TextScreen::move_cursor(int row, int column) {
    if (row < 1 || row > kScreenRows) {
        raise_error(error_code::kOutOfRange);
    }
    if (column < 1 || column > kScreenColumns) {
        raise_error(error_code::kOutOfRange);
    }
    place_cursor(row, column);
}

void TextScreen::place_cursor(int row, int column) {
    cursor_row_ = row;
    cursor_column_ = column;
    wrap_pending_ = false;
    ++version_;
}

void TextScreen::carry_out_wrap() {
    if (wrap_pending_) {
        scroll_window();
    }
}

void TextScreen::print_text(const Text& text) {
    const auto length = static_cast<int>(text.length());
    const bool fits_in_one_row = length >= 1 && length <= kScreenColumns;
    // From column 75, six bytes end at 75 + 6 - 1 = 80 and stay; seven would reach 81, so they
    // start a new row. With a wrap pending, put_text's own scroll already gives an empty row, and
    // a line end here would add another.
    if (!wrap_pending_ && fits_in_one_row && cursor_column_ + length - 1 > kScreenColumns) {
        print_line_end();
    }
    put_text(text);
}

void TextScreen::put_text(const Text& text) {
    if (text.empty()) {
        return;
    }
    if (wrap_pending_) {
        scroll_window();
    }
    for (std::size_t i = 0; i < text.length(); ++i) {
        store(text[i]);
        if (++cursor_column_ <= kScreenColumns) {
            continue;
        }
        if (cursor_row_ < kScrollWindowRows) {
            ++cursor_row_;
            cursor_column_ = 1;
        } else if (i + 1 < text.length()) {
            // More bytes follow, so this scroll cannot be put off. Text running off row 25 also
            // comes here and goes on in row 24.
            scroll_window();
        } else {
            // The last byte filled column 80 at the foot: owe the scroll, do not make it.
            cursor_row_ = kScrollWindowRows;
            cursor_column_ = kScreenColumns;
            wrap_pending_ = true;
        }
    }
    ++version_;
}

void TextScreen::print_line_end() {
    // The owed scroll comes on top of the line end's own, so a text that filled row 24 ends up in
    // row 22 with row 23 blank.
    if (wrap_pending_) {
        scroll_window();
    }
    if (cursor_row_ < kScrollWindowRows) {
        ++cursor_row_;
        cursor_column_ = 1;
    } else {
        scroll_window();
    }
    ++version_;
}

void TextScreen::set_cursor_visible(bool visible) {
    cursor_visible_ = visible;
    ++version_;
}

void TextScreen::scroll_window() {
    auto first = cells_.begin();
    auto window_end = first + kScrollWindowRows * kScreenColumns;
    // The ranges overlap, which std::copy permits because the destination starts before the
    // source.
    std::copy(first + kScreenColumns, window_end, first);
    std::fill(window_end - kScreenColumns, window_end, Cell{kBlank, attribute_});
    cursor_row_ = kScrollWindowRows;
    cursor_column_ = 1;
    wrap_pending_ = false;
    ++version_;
}

void TextScreen::store(std::uint8_t code) {
    cells_[index(cursor_row_, cursor_column_)] = Cell{code, attribute_};
}

std::string TextScreen::to_string() const {
    std::string out;
    out.reserve(kScreenRows * (kScreenColumns + 1));
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            out.push_back(static_cast<char>(cell(row, column).code));
        }
        out.push_back('\n');
    }
    return out;
}

Text repeat_char(int count, int code) {
    if (code < 0 || code > 255 || count < 0 || count > 32767) {
        raise_error(error_code::kOutOfRange);
    }
    // Negative counts were refused above, before this cast could turn them into huge sizes.
    if (static_cast<std::size_t>(count) > Text::kMaxLength) {
        raise_error(error_code::kTextTooLong);
    }
    return Text(std::string(static_cast<std::size_t>(count), static_cast<char>(code)));
}

Text char_text(int code) {
    if (code < 0 || code > 255) {
        raise_error(error_code::kOutOfRange);
    }
    return Text(std::string(1, static_cast<char>(code)));
}

}  // namespace accessgate
