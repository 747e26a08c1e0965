/*
 * Finds the shortest string that takes the cursor from one place to another. The constructor does
 * the costly work once: it expands the address of every cell and builds two tables of shortest
 * paths, one between columns and one between rows. move() then compares the absolute address with
 * a row path followed by a column path, working on views into those tables, and builds a string
 * only for the winner. Positions are 1-based throughout, and 1 is subtracted where a capability
 * wants a 0-based number.
 */
#include "terminal/terminal_cursor.h"

#include <algorithm>
#include <cstdlib>

namespace accessgate {

// `rows` and `columns` must be at least 1, since address_[0] is read below. Both are stored before
// the table builders run, because those size their tables by the members.
CursorMoves::CursorMoves(const TerminalCaps& caps, int rows, int columns)
    : cursor_address_(caps.cursor_address),
      home_(caps.cursor_home),
      carriage_return_(caps.carriage_return),
      rows_(rows),
      columns_(columns) {
    build_column_moves(caps);
    build_row_moves(caps);
    address_.resize(static_cast<std::size_t>(rows) * columns);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            address_[(r - 1) * columns + (c - 1)] = expand_cap(cursor_address_, r - 1, c - 1);
        }
    }
    // Home can stand in for the address of the top left cell alone: typically "ESC [ H", 3 bytes,
    // against "ESC [ 1 ; 1 H", 6 bytes.
    if (!home_.empty() && home_.size() < address_[0].size()) {
        address_[0] = home_;
    }
}

namespace {

// Shortest paths over a few nodes (1 to count) whose edges are strings: `edges[from *
// (count + 1) + to]` is the shortest single move, null when there is none. Paths pass
// only through the nodes of `via`. Returns the paths as strings, and which exist.
struct ShortestMoves {
    std::vector<std::string> paths;
    std::vector<bool> reachable;
};

using Edges = std::vector<const std::string*>;

// The Floyd-Warshall method, with byte counts as lengths. Index 0 of each side stays unused, so
// that nodes keep their 1-based numbers. The result holds copies, so the strings behind `edges`
// need to live only until this returns.
ShortestMoves shortest_moves(const Edges& edges, int count, const std::vector<int>& via_nodes) {
    const int width = count + 1;
    // Larger than any real path, yet small enough that the sum of two of them fits an int. A sum
    // that includes kNone is never below kNone, so a missing second leg cannot pass for a path.
    constexpr int kNone = 1 << 20;
    std::vector<int> length(static_cast<std::size_t>(width) * width, kNone);
    std::vector<int> next(length.size(), -1);  // the first hop of the path
    for (int from = 1; from <= count; ++from) {
        length[from * width + from] = 0;
        for (int to = 1; to <= count; ++to) {
            const std::string* edge = edges[from * width + to];
            if (from != to && edge != nullptr) {
                length[from * width + to] = static_cast<int>(edge->size());
                next[from * width + to] = to;
            }
        }
    }
    for (int via : via_nodes) {
        for (int from = 1; from <= count; ++from) {
            const int first = length[from * width + via];
            if (first == kNone) {
                continue;
            }
            for (int to = 1; to <= count; ++to) {
                const int through = first + length[via * width + to];
                if (through < length[from * width + to]) {
                    length[from * width + to] = through;
                    // The path now starts the way the path to `via` starts. With 3 bytes from 1 to
                    // 2, 1 byte from 2 to 3 and 5 bytes from 1 to 3, going through 2 costs 4, so
                    // the first hop from 1 to 3 becomes 2.
                    next[from * width + to] = next[from * width + via];
                }
            }
        }
    }
    ShortestMoves out;
    out.paths.resize(length.size());
    out.reachable.resize(length.size(), false);
    for (int from = 1; from <= count; ++from) {
        for (int to = 1; to <= count; ++to) {
            const std::size_t i = static_cast<std::size_t>(from) * width + to;
            out.reachable[i] = length[i] != kNone;
            // Follows the first hops until `to` is reached, adding the string of each edge. A
            // node's path to itself is reachable and empty.
            for (int at = from; out.reachable[i] && at != to;) {
                const int hop = next[at * width + to];
                out.paths[i] += *edges[at * width + hop];
                at = hop;
            }
        }
    }
    return out;
}

// Keeps the shorter of two strings. An empty one means that the terminal lacks the move, so it
// never replaces anything; on a tie the one offered first stays.
void offer(std::string& edge, std::string way) {
    if (!way.empty() && (edge.empty() || way.size() < edge.size())) {
        edge = std::move(way);
    }
}

// The same choice without copying: the edge keeps the address of `way`, so `way` must be a string
// that outlives the table, not a temporary.
void offer(const std::string*& edge, const std::string& way) {
    if (!way.empty() && (edge == nullptr || way.size() < edge->size())) {
        edge = &way;
    }
}

}  // namespace

// Fills the column table, where a path is one edge or two edges that meet in column 1. The right,
// left and address strings are shared by all edges of the same distance or target, and these
// vectors must not be resized once edges point into them.
void CursorMoves::build_column_moves(const TerminalCaps& caps) {
    // Sources reach one column past the screen (after its last cell on a wider terminal).
    const int count = columns_ + 1;
    const int width = count + 1;
    // Each counted step and address expanded once: the table's edges are made of them.
    std::vector<std::string> right(count + 1), left(count + 1), address(count + 1);
    std::string rights, lefts;  // n single steps
    for (int n = 1; n <= count; ++n) {
        rights += caps.cursor_right;
        lefts += caps.cursor_left;
        // Repeated single steps compete with one counted step. Where a step left is a 1-byte
        // backspace and the counted form is "ESC [ n D", backspaces win up to n = 4 (a tie at 4
        // bytes) and the counted form wins from 5 on.
        offer(right[n], caps.cursor_right.empty() ? std::string() : rights);
        offer(right[n], expand_cap(caps.parm_right_cursor, n));
        offer(left[n], caps.cursor_left.empty() ? std::string() : lefts);
        offer(left[n], expand_cap(caps.parm_left_cursor, n));
        // The column past the screen has no address; it can be reached only by steps.
        if (n <= columns_) {
            address[n] = expand_cap(caps.column_address, n - 1);
        }
    }
    // A carriage return reaches column 1 from any column, so it competes with the address of that
    // column.
    offer(address[1], caps.carriage_return);
    Edges edges(static_cast<std::size_t>(width) * width, nullptr);
    for (int from = 1; from <= count; ++from) {
        for (int to = 1; to <= count; ++to) {
            if (from != to) {
                const std::string*& edge = edges[from * width + to];
                // Both arms are elements of the vectors, so this picks one by reference and makes
                // no temporary that the edge would be left pointing to.
                offer(edge, to > from ? right[to - from] : left[from - to]);
                offer(edge, address[to]);
            }
        }
    }
    // Single and counted steps in one edge leave only the first column for a path to
    // pass through: a step into another column and one out of it is never shorter than
    // the one step between their ends.
    const std::vector<int> via{1};
    ShortestMoves moves = shortest_moves(edges, count, via);
    column_moves_ = std::move(moves.paths);
    column_reachable_ = std::move(moves.reachable);
}

// Fills the row table. Unlike the columns, single steps are offered for a distance of 1 only, and
// every row may be passed through, so the path search itself finds repeated steps: three 1-byte
// line feeds beat a 4-byte "ESC [ 3 B".
void CursorMoves::build_row_moves(const TerminalCaps& caps) {
    const int count = rows_;
    const int width = count + 1;
    std::vector<std::string> down(count + 1), up(count + 1), address(count + 1);
    for (int n = 1; n <= count; ++n) {
        offer(down[n], n == 1 ? caps.cursor_down : std::string());
        offer(down[n], expand_cap(caps.parm_down_cursor, n));
        offer(up[n], n == 1 ? caps.cursor_up : std::string());
        // Reverse index scrolls only at the top margin, which a move up never starts from.
        offer(up[n], n == 1 ? caps.scroll_reverse : std::string());
        offer(up[n], expand_cap(caps.parm_up_cursor, n));
        address[n] = expand_cap(caps.row_address, n - 1);
    }
    Edges edges(static_cast<std::size_t>(width) * width, nullptr);
    for (int from = 1; from <= count; ++from) {
        for (int to = 1; to <= count; ++to) {
            if (from != to) {
                const std::string*& edge = edges[from * width + to];
                offer(edge, to > from ? down[to - from] : up[from - to]);
                offer(edge, address[to]);
            }
        }
    }
    std::vector<int> via(count);
    for (int row = 1; row <= count; ++row) {
        via[row - 1] = row;
    }
    ShortestMoves moves = shortest_moves(edges, count, via);
    row_moves_ = std::move(moves.paths);
    row_reachable_ = std::move(moves.reachable);
}

// Cells outside the table are expanded on the spot instead of being refused.
std::string CursorMoves::address(int row, int column) const {
    if (row >= 1 && row <= rows_ && column >= 1 && column <= columns_) {
        return address_[(row - 1) * columns_ + (column - 1)];
    }
    return expand_cap(cursor_address_, row - 1, column - 1);
}

// The returned view points into row_moves_, so it is valid only as long as this object. Equal rows
// are settled before the range check, so staying in a row outside the table still counts as
// possible.
std::optional<std::string_view> CursorMoves::vertical(int from_row, int row) const {
    if (from_row == row) {
        return std::string_view();
    }
    if (from_row < 1 || from_row > rows_ || row < 1 || row > rows_) {
        return std::nullopt;
    }
    const std::size_t i = static_cast<std::size_t>(from_row) * (rows_ + 1) + row;
    if (!row_reachable_[i]) {
        return std::nullopt;
    }
    return std::string_view(row_moves_[i]);
}

std::optional<std::string_view> CursorMoves::horizontal(int from_column, int column) const {
    if (from_column == column) {
        return std::string_view();
    }
    if (from_column < 1 || from_column > columns_ + 1 || column < 1 || column > columns_ + 1) {
        return std::nullopt;
    }
    // The row length is columns_ + 2, because the table has columns_ + 1 nodes and an unused index
    // 0; it must match `width` in build_column_moves().
    const std::size_t i = static_cast<std::size_t>(from_column) * (columns_ + 2) + column;
    if (!column_reachable_[i]) {
        return std::nullopt;
    }
    return std::string_view(column_moves_[i]);
}

// Joins the two parts in the order prefix, row, column. They are looked up separately, so this
// relies on row moves leaving the column as it was. If either part is impossible, so is the whole.
std::optional<CursorMoves::Way> CursorMoves::relative(std::string_view prefix, int from_row,
                                                      int from_column, int row, int column) const {
    const auto v = vertical(from_row, row);
    const auto h = horizontal(from_column, column);
    if (!v || !h) {
        return std::nullopt;
    }
    return Way{prefix, *v, *h};
}

// Starts from the absolute address and replaces it only with something strictly shorter, so the
// address wins ties. From (5, 10) to (5, 11), a 3-byte "ESC [ C" beats the 7-byte "ESC [ 5 ; 11
// H".
std::string CursorMoves::move(const TerminalCursor& from, int row, int column,
                              bool printing) const {
    if (from.is_at(row, column)) {
        return {};
    }
    const bool in_table = row >= 1 && row <= rows_ && column >= 1 && column <= columns_;
    // Owns the text that `best` may view, so it has to live until the result is built.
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
    // After the carriage return the cursor is in column 1 of the same row, so the rest is looked
    // up from there, whatever the column was before.
    const auto from_line_start = [&]() -> std::optional<Way> {
        if (carriage_return_.empty()) {
            return std::nullopt;
        }
        return relative(carriage_return_, from.row, 1, row, column);
    };
    switch (from.kind) {
        case TerminalCursor::Kind::unknown:
            // With no known starting place, only the absolute address is sure to arrive.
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
            // Within the table, horizontal() already counts a carriage return as a way to column
            // 1; this adds a way when the source column lies beyond the table and horizontal() has
            // no value.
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
