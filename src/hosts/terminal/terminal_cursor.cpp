#include "terminal/terminal_cursor.h"

#include <algorithm>
#include <cstdlib>

namespace accessgate {

namespace {

std::string repeated(const std::string& step, int n) {
    std::string out;
    if (step.empty()) {
        return out;
    }
    out.reserve(step.size() * n);
    for (int i = 0; i < n; ++i) {
        out += step;
    }
    return out;
}

// The shorter of two ways to do the same thing; empty means impossible.
std::string shorter(std::string a, std::string b) {
    if (a.empty()) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    return b.size() < a.size() ? b : a;
}

std::string_view shorter_view(std::string_view a, std::string_view b) {
    if (a.empty()) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    return b.size() < a.size() ? b : a;
}

}  // namespace

CursorMoves::CursorMoves(const TerminalCaps& caps, int rows, int columns)
    : cursor_address_(caps.cursor_address),
      home_(caps.cursor_home),
      carriage_return_(caps.carriage_return),
      rows_(rows),
      columns_(columns) {
    const int steps = std::max(rows, columns + 1);
    down_.resize(steps + 1);
    up_.resize(steps + 1);
    right_.resize(steps + 1);
    left_.resize(steps + 1);
    for (int n = 1; n <= steps; ++n) {
        down_[n] = shorter(repeated(caps.cursor_down, n), expand_cap(caps.parm_down_cursor, n));
        up_[n] = shorter(repeated(caps.cursor_up, n), expand_cap(caps.parm_up_cursor, n));
        right_[n] = shorter(repeated(caps.cursor_right, n), expand_cap(caps.parm_right_cursor, n));
        left_[n] = shorter(repeated(caps.cursor_left, n), expand_cap(caps.parm_left_cursor, n));
    }
    column_address_.resize(columns + 1);
    for (int c = 1; c <= columns; ++c) {
        column_address_[c] = expand_cap(caps.column_address, c - 1);
    }
    row_address_.resize(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        row_address_[r] = expand_cap(caps.row_address, r - 1);
    }
    address_.resize(static_cast<std::size_t>(rows) * columns);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            address_[(r - 1) * columns + (c - 1)] = expand_cap(cursor_address_, r - 1, c - 1);
        }
    }
    if (!home_.empty() && home_.size() < address_[0].size()) {
        address_[0] = home_;
    }
}

std::string CursorMoves::address(int row, int column) const {
    if (row >= 1 && row <= rows_ && column >= 1 && column <= columns_) {
        return address_[(row - 1) * columns_ + (column - 1)];
    }
    return expand_cap(cursor_address_, row - 1, column - 1);
}

std::optional<std::string_view> CursorMoves::vertical(int from_row, int row) const {
    if (from_row == row) {
        return std::string_view();
    }
    const int n = std::abs(row - from_row);
    if (n >= static_cast<int>(down_.size())) {
        return std::nullopt;
    }
    const std::string_view best =
        shorter_view(row > from_row ? down_[n] : up_[n],
                     row <= rows_ ? std::string_view(row_address_[row]) : std::string_view());
    if (best.empty()) {
        return std::nullopt;
    }
    return best;
}

std::optional<std::string_view> CursorMoves::horizontal(int from_column, int column) const {
    if (from_column == column) {
        return std::string_view();
    }
    const int n = std::abs(column - from_column);
    if (n >= static_cast<int>(right_.size())) {
        return std::nullopt;
    }
    const std::string_view best = shorter_view(
        column > from_column ? right_[n] : left_[n],
        column <= columns_ ? std::string_view(column_address_[column]) : std::string_view());
    if (best.empty()) {
        return std::nullopt;
    }
    return best;
}

std::optional<CursorMoves::Way> CursorMoves::relative(std::string_view prefix, int from_row,
                                                      int from_column, int row, int column) const {
    const auto v = vertical(from_row, row);
    const auto h = horizontal(from_column, column);
    if (!v || !h) {
        return std::nullopt;
    }
    return Way{prefix, *v, *h};
}

std::string CursorMoves::move(const TerminalCursor& from, int row, int column,
                              bool printing) const {
    if (from.is_at(row, column)) {
        return {};
    }
    const bool in_table = row >= 1 && row <= rows_ && column >= 1 && column <= columns_;
    const std::string far = in_table ? std::string() : address(row, column);
    Way best{in_table ? std::string_view(address_[(row - 1) * columns_ + (column - 1)])
                      : std::string_view(far),
             {},
             {}};
    const auto consider = [&](const std::optional<Way>& option) {
        if (option && option->size() < best.size()) {
            best = *option;
        }
    };
    const auto from_line_start = [&]() -> std::optional<Way> {
        if (carriage_return_.empty()) {
            return std::nullopt;
        }
        return relative(carriage_return_, from.row, 1, row, column);
    };
    switch (from.kind) {
        case TerminalCursor::Kind::unknown:
            break;
        case TerminalCursor::Kind::wrap_pending:
            // The next glyph wraps to the start of the next row by itself. Any other
            // relative move from here is unreliable across terminals; a carriage
            // return is not.
            if (printing && row == from.row + 1 && column == 1) {
                return {};
            }
            consider(from_line_start());
            break;
        case TerminalCursor::Kind::at:
            consider(relative({}, from.row, from.column, row, column));
            if (column < from.column) {
                consider(from_line_start());
            }
            break;
    }
    std::string out;
    out.reserve(best.size());
    out.append(best.first).append(best.second).append(best.third);
    return out;
}

}  // namespace accessgate
