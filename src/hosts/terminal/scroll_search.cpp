#include "terminal/scroll_search.h"

#include <algorithm>

namespace accessgate {

namespace {

constexpr int kWindowRows = kScrollWindowRows;

// Cells of `wanted_row` that differ from `shown_row` of the terminal.
int row_difference(const LookGrid& wanted, int wanted_row, const LookGrid& shown, int shown_row) {
    const Look* want = &wanted[cell_index(wanted_row, 1)];
    const Look* show = &shown[cell_index(shown_row, 1)];
    int count = 0;
    for (int column = 0; column < kScreenColumns; ++column) {
        count += want[column] != show[column] ? 1 : 0;
    }
    return count;
}

// Cells of `wanted_row` that differ from a row erased to `fill`.
int fill_difference(const LookGrid& wanted, int wanted_row, Look fill) {
    const Look* want = &wanted[cell_index(wanted_row, 1)];
    int count = 0;
    for (int column = 0; column < kScreenColumns; ++column) {
        count += want[column] != fill ? 1 : 0;
    }
    return count;
}

void count_blank_backgrounds(const LookGrid& wanted, int row, std::array<int, 16>& counts) {
    for (int column = 1; column <= kScreenColumns; ++column) {
        const Look look = wanted[cell_index(row, column)];
        if (look.is_blank()) {
            ++counts[look.background()];
        }
    }
}

int most_common(const std::array<int, 16>& counts) {
    return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

}  // namespace

ScrollChoice cheapest_scroll(const LookGrid& wanted, const LookGrid& shown,
                             const std::array<Look, 16>& erased) {
    ScrollChoice best;
    for (int row = 1; row <= kWindowRows; ++row) {
        best.cells_in_place += row_difference(wanted, row, shown, row);
    }
    best.cells_left = best.cells_in_place;
    if (best.cells_in_place == 0) {
        return best;
    }
    // The uncovered rows' backgrounds are counted row by row as far as a k needs them,
    // and each count stops once it can't win: most k fail on the rows they shift already.
    std::array<int, 16> blank_backgrounds{};
    int counted_rows = 0;
    for (int k = 1; k < kWindowRows; ++k) {
        int cost = 0;
        for (int row = 1; row <= kWindowRows - k && cost < best.cells_left; ++row) {
            cost += row_difference(wanted, row, shown, row + k);
        }
        if (cost >= best.cells_left) {
            continue;
        }
        for (; counted_rows < k; ++counted_rows) {
            count_blank_backgrounds(wanted, kWindowRows - counted_rows, blank_backgrounds);
        }
        const int background = most_common(blank_backgrounds);
        for (int row = kWindowRows - k + 1; row <= kWindowRows && cost < best.cells_left; ++row) {
            cost += fill_difference(wanted, row, erased[background]);
        }
        if (cost < best.cells_left) {
            best.rows = k;
            best.background = background;
            best.cells_left = cost;
        }
    }
    return best;
}

}  // namespace accessgate
