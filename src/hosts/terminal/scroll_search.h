#pragma once
// The scroll of rows 1 to 24 that leaves the fewest cells to repaint: the terminal's
// own scrolling moves what it shows up by k rows and erases the k rows it uncovers, in
// the background most of the new screen's blanks there have.
#include <array>

#include "terminal/cell_look.h"

namespace accessgate {

struct ScrollChoice {
    int rows = 0;            // 0 when no scroll beats repainting in place
    int background = 0;      // the uncovered rows' erase colour
    int cells_left = 0;      // cells to repaint after the scroll (or without one)
    int cells_in_place = 0;  // cells to repaint without a scroll
};

// `wanted`: the new screen; `shown`: what the terminal shows; `erased[b]`: what an erase
// in background b leaves in a cell (unknown where the terminal erases in its default
// colour). Row 25 takes no part.
ScrollChoice cheapest_scroll(const LookGrid& wanted, const LookGrid& shown,
                             const std::array<Look, 16>& erased);

}  // namespace accessgate
