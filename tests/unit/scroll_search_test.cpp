// The search for the terminal scroll that leaves the fewest cells to repaint.
#include "terminal/scroll_search.h"

#include <gtest/gtest.h>

#include <string>

namespace accessgate {
namespace {

constexpr std::uint8_t kGrey = 0x07;

// A screen whose row r shows `text(r)` across, blanks in `blank_background`.
template <typename RowText>
LookGrid screen(RowText text, int blank_background = 0) {
    // Builds the whole grid from one character per row, so a vertical move shows as whole rows
    // that match or differ.
    LookGrid grid;
    for (int row = 1; row <= kScreenRows; ++row) {
        const char c = text(row);
        for (int column = 1; column <= kScreenColumns; ++column) {
            // A blank carries a background but no glyph, so it goes through Look::blank() and can
            // equal what an erase leaves; other characters get the grey attribute.
            grid[cell_index(row, column)] = c == ' ' ? Look::blank(blank_background)
                                                     : Look{static_cast<std::uint8_t>(c), kGrey};
        }
    }
    return grid;
}

// Rows 1 to 24 lettered A to X, row 25 a status line.
char lettered(int row) {
    return row == kScreenRows ? '=' : static_cast<char>('A' + row - 1);
}

// The lettered screen moved up by k, its last k rows of the window blank.
auto moved_up(int k) {
    return [k](int row) {
        if (row == kScreenRows) {
            return '=';
        }
        // With k = 3, row 21 shows row 24's X and rows 22 to 24 are blank.
        return row + k <= kScrollWindowRows ? lettered(row + k) : ' ';
    };
}

// Entry b tells how an uncovered cell looks after a scroll with background b: here a blank in that
// same colour, as on a terminal that erases in the current background.
std::array<Look, 16> erase_in_background() {
    std::array<Look, 16> erased;
    for (int b = 0; b < 16; ++b) {
        erased[b] = Look::blank(b);
    }
    return erased;
}

// For a terminal without that ability the uncovered cells count as unknown, which matches nothing
// wanted, so they have to be repainted.
std::array<Look, 16> erase_in_default_colour() {
    std::array<Look, 16> erased;
    erased.fill(Look::unknown());
    return erased;
}

TEST(ScrollSearch, FindsTheScrollThatLeavesTheFewestCells) {
    constexpr int kRow = kScreenColumns;
    // The expected values are rows, background, cells left after the scroll, and cells to repaint
    // without one. Moved up by one, all 24 window rows differ in place, 24 * 80 = 1920 cells,
    // while the scroll leaves none, or 80 if the uncovered row can't be erased to a known blank.
    const struct Case {
        const char* name;
        LookGrid wanted;
        std::array<Look, 16> erased;
        ScrollChoice expected;
    } cases[] = {
        {"nothing changed", screen(lettered), erase_in_background(), {0, 0, 0, 0}},
        {"one row up, uncovered row erased blank",
         screen(moved_up(1)),
         erase_in_background(),
         {1, 0, 0, 24 * kRow}},
        {"three rows up", screen(moved_up(3)), erase_in_background(), {3, 0, 0, 24 * kRow}},
        {"uncovered rows erased in the blanks' colour",
         screen(moved_up(2), 1),
         erase_in_background(),
         {2, 1, 0, 24 * kRow}},
        {"no background erase: the uncovered row is repainted",
         screen(moved_up(1)),
         erase_in_default_colour(),
         {1, 0, kRow, 24 * kRow}},
        {"row 25 takes no part",
         screen([](int row) { return row == kScreenRows ? '#' : lettered(row); }),
         erase_in_background(),
         {0, 0, 0, 0}},
        {"a row changed in place is no scroll",
         screen([](int row) { return row == 5 ? 'z' : lettered(row); }),
         erase_in_background(),
         {0, 0, kRow, kRow}},
    };
    // All the cases start from this same shown screen; only the wanted one and the erase behaviour
    // vary.
    const LookGrid shown = screen(lettered);
    for (const Case& c : cases) {
        const ScrollChoice got = cheapest_scroll(c.wanted, shown, c.erased);
        EXPECT_EQ(got.rows, c.expected.rows) << c.name;
        EXPECT_EQ(got.background, c.expected.background) << c.name;
        EXPECT_EQ(got.cells_left, c.expected.cells_left) << c.name;
        EXPECT_EQ(got.cells_in_place, c.expected.cells_in_place) << c.name;
    }
}

// Unknown cells stay unknown when moved and the uncovered ones are unknown too, so every scroll
// would leave the same 1920 cells.
TEST(ScrollSearch, AnUnknownCellIsRepaintedWhateverItShouldShow) {
    LookGrid shown;
    shown.fill(Look::unknown());
    const LookGrid wanted = screen([](int) { return ' '; });
    const ScrollChoice got = cheapest_scroll(wanted, shown, erase_in_default_colour());
    // On such a tie the search must choose not to scroll.
    EXPECT_EQ(got.rows, 0);
    EXPECT_EQ(got.cells_in_place, kScrollWindowRows * kScreenColumns);
}

}  // namespace
}  // namespace accessgate
