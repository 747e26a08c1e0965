// The order of a frame's strokes: the cheapest of all where every order is tried, never
// dearer than the rows' own order where it is not, and always each stroke once.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "terminal/stroke_order.h"

namespace accessgate {
namespace {

StrokeCosts random_costs(std::size_t n, std::mt19937& rng) {
    StrokeCosts costs;
    costs.count = n;
    // Moves of 0 to 9 bytes, as between texts on a screen; some strokes need no move.
    const auto bytes = [&] { return static_cast<std::size_t>(rng() % 10); };
    for (std::size_t i = 0; i < n; ++i) {
        costs.start.push_back(bytes());
        costs.finish.push_back(rng() % 2 == 0 ? 0 : bytes());
    }
    for (std::size_t i = 0; i < n * n; ++i) {
        costs.between.push_back(bytes());
    }
    return costs;
}

bool is_each_once(std::vector<std::size_t> order, std::size_t n) {
    std::sort(order.begin(), order.end());
    std::vector<std::size_t> all(n);
    std::iota(all.begin(), all.end(), 0);
    return order == all;
}

TEST(StrokeOrder, UpToEightStrokesTheOrderIsTheCheapestOfAll) {
    std::mt19937 rng(3);
    for (std::size_t n = 1; n <= 8; ++n) {
        for (int round = 0; round < 20; ++round) {
            const StrokeCosts costs = random_costs(n, rng);
            const std::vector<std::size_t> order = cheapest_order(costs);
            ASSERT_TRUE(is_each_once(order, n));
            std::vector<std::size_t> every(n);
            std::iota(every.begin(), every.end(), 0);
            std::size_t best = order_bytes(costs, every);
            while (std::next_permutation(every.begin(), every.end())) {
                best = std::min(best, order_bytes(costs, every));
            }
            EXPECT_EQ(order_bytes(costs, order), best) << n << " strokes, round " << round;
        }
    }
}

TEST(StrokeOrder, MoreStrokesNeverCostMoreThanTheRowsOrder) {
    std::mt19937 rng(5);
    for (std::size_t n : {9u, 12u, 24u, 25u, 60u}) {
        for (int round = 0; round < 10; ++round) {
            const StrokeCosts costs = random_costs(n, rng);
            const std::vector<std::size_t> order = cheapest_order(costs);
            ASSERT_TRUE(is_each_once(order, n)) << n;
            std::vector<std::size_t> rows(n);
            std::iota(rows.begin(), rows.end(), 0);
            EXPECT_LE(order_bytes(costs, order), order_bytes(costs, rows)) << n;
        }
    }
}

}  // namespace
}  // namespace accessgate
