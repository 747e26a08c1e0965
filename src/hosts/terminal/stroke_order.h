#pragma once
// The order to paint a frame's strokes in for the fewest bytes: the strokes are the
// places of a path, and what it costs to reach each from where the one before left the
// cursor and the pen is given.
#include <cstddef>
#include <vector>

namespace accessgate {

struct StrokeCosts {
    std::size_t count = 0;
    std::vector<std::size_t> start;    // [j]: stroke j first
    std::vector<std::size_t> between;  // [i * count + j]: stroke j right after stroke i
    std::vector<std::size_t> finish;   // [i]: after stroke i, the last (to the cursor's place)
};

// The bytes of painting in `order`.
std::size_t order_bytes(const StrokeCosts& costs, const std::vector<std::size_t>& order);

// An order of 0 .. count - 1: the cheapest of all up to 8 strokes (every subset once);
// up to 24, the nearest stroke next or the given order, whichever costs less, then each
// stroke moved to where it costs least while that helps; beyond 24, the given order
// (0, 1, 2, ...), which is never beaten by what this returns.
std::vector<std::size_t> cheapest_order(const StrokeCosts& costs);

}  // namespace accessgate
