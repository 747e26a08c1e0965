#pragma once
// Where the terminal's cursor is, as far as the presenter knows, and the cheapest
// string that moves it: an absolute address, or a row part and a column part, each the
// shortest path over its moves (line feeds and reverse index, single and counted steps,
// row and column addresses, carriage return), whichever is shortest. Tabs are not used:
// where the stops are is the user's setting, which a program can neither read back nor
// set without losing it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal_caps.h"

namespace accessgate {

struct TerminalCursor {
    enum class Kind {
        unknown,
        at,            // at (row, column)
        wrap_pending,  // just wrote the last column of `row`; the wrap waits for the next glyph
    };
    Kind kind = Kind::unknown;
    int row = 0;  // 1-based
    int column = 0;

    static TerminalCursor at_cell(int row, int column) { return {Kind::at, row, column}; }
    bool is_at(int r, int c) const { return kind == Kind::at && row == r && column == c; }
};

class CursorMoves {
  public:
    // Tables for targets within `rows` x `columns` cells, sources up to one column further.
    CursorMoves(const TerminalCaps& caps, int rows, int columns);

    // The shortest string from `from` to (row, column). `printing`: a glyph is written
    // next, so a pending wrap can carry the cursor to the start of the next row for free.
    std::string move(const TerminalCursor& from, int row, int column, bool printing) const;
    // The absolute address alone (always possible: terminals without cup are refused).
    std::string address(int row, int column) const;

  private:
    // A way to move, in up to three pieces of the tables; built into a string only
    // once it is the shortest.
    struct Way {
        std::string_view first, second, third;
        std::size_t size() const { return first.size() + second.size() + third.size(); }
    };
    std::optional<Way> relative(std::string_view prefix, int from_row, int from_column, int row,
                                int column) const;
    // Empty when the cursor is already there; no value when impossible.
    std::optional<std::string_view> vertical(int from_row, int row) const;
    std::optional<std::string_view> horizontal(int from_column, int column) const;
    void build_column_moves(const TerminalCaps& caps);
    void build_row_moves(const TerminalCaps& caps);

    std::string cursor_address_;
    std::string home_;
    std::string carriage_return_;
    int rows_;
    int columns_;
    std::vector<std::string> address_;  // (row - 1) * columns + (column - 1)
    // The shortest path from one column (1 to columns + 1) to another (1 to columns),
    // and from one row to another: index from * (count + 2) + to. A move that cannot
    // be made has no path; `column_reachable_` and `row_reachable_` say which.
    std::vector<std::string> column_moves_, row_moves_;
    std::vector<bool> column_reachable_, row_reachable_;
};

}  // namespace accessgate
