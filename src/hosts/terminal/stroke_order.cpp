#include "terminal/stroke_order.h"

#include <cstdint>
#include <limits>
#include <numeric>

namespace accessgate {

namespace {

constexpr std::size_t kExactOrder = 8;
constexpr std::size_t kNearestOrder = 24;

std::vector<std::size_t> exact_order(const StrokeCosts& costs) {
    // cost[mask * n + j]: the fewest bytes to paint the strokes of mask, ending with j.
    const std::size_t n = costs.count;
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    const std::size_t subsets = std::size_t{1} << n;
    std::vector<std::size_t> cost(subsets * n, kNone);
    std::vector<std::uint8_t> came_from(subsets * n, 0);
    for (std::size_t j = 0; j < n; ++j) {
        cost[(std::size_t{1} << j) * n + j] = costs.start[j];
    }
    for (std::size_t mask = 1; mask < subsets; ++mask) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t here = cost[mask * n + i];
            if (here == kNone) {
                continue;
            }
            for (std::size_t j = 0; j < n; ++j) {
                const std::size_t bit = std::size_t{1} << j;
                const std::size_t there = here + costs.between[i * n + j];
                if ((mask & bit) == 0 && there < cost[(mask | bit) * n + j]) {
                    cost[(mask | bit) * n + j] = there;
                    came_from[(mask | bit) * n + j] = static_cast<std::uint8_t>(i);
                }
            }
        }
    }
    const std::size_t all = subsets - 1;
    std::size_t last = 0;
    for (std::size_t j = 1; j < n; ++j) {
        if (cost[all * n + j] + costs.finish[j] < cost[all * n + last] + costs.finish[last]) {
            last = j;
        }
    }
    std::vector<std::size_t> order(n);
    for (std::size_t mask = all, k = n; k-- > 0;) {
        order[k] = last;
        const std::size_t before = came_from[mask * n + last];
        mask &= ~(std::size_t{1} << last);
        last = before;
    }
    return order;
}

std::vector<std::size_t> nearest_first(const StrokeCosts& costs) {
    const std::size_t n = costs.count;
    std::vector<bool> done(n, false);
    std::size_t at = 0;
    for (std::size_t j = 1; j < n; ++j) {
        if (costs.start[j] < costs.start[at]) {
            at = j;
        }
    }
    std::vector<std::size_t> order{at};
    done[at] = true;
    while (order.size() < n) {
        std::size_t next = n;
        for (std::size_t j = 0; j < n; ++j) {
            if (!done[j] &&
                (next == n || costs.between[at * n + j] < costs.between[at * n + next])) {
                next = j;
            }
        }
        order.push_back(next);
        done[next] = true;
        at = next;
    }
    return order;
}

// Moves single strokes to where they cost least, while that helps.
void improve(const StrokeCosts& costs, std::vector<std::size_t>& order) {
    const std::size_t n = costs.count;
    std::size_t bytes = order_bytes(costs, order);
    for (bool better = true; better;) {
        better = false;
        for (std::size_t from = 0; from < n; ++from) {
            for (std::size_t to = 0; to < n; ++to) {
                if (to == from) {
                    continue;
                }
                std::vector<std::size_t> trial = order;
                const std::size_t stroke = trial[from];
                trial.erase(trial.begin() + static_cast<std::ptrdiff_t>(from));
                trial.insert(trial.begin() + static_cast<std::ptrdiff_t>(to), stroke);
                const std::size_t trial_bytes = order_bytes(costs, trial);
                if (trial_bytes < bytes) {
                    order = std::move(trial);
                    bytes = trial_bytes;
                    better = true;
                }
            }
        }
    }
}

}  // namespace

std::size_t order_bytes(const StrokeCosts& costs, const std::vector<std::size_t>& order) {
    if (order.empty()) {
        return 0;
    }
    std::size_t bytes = costs.start[order.front()] + costs.finish[order.back()];
    for (std::size_t k = 1; k < order.size(); ++k) {
        bytes += costs.between[order[k - 1] * costs.count + order[k]];
    }
    return bytes;
}

std::vector<std::size_t> cheapest_order(const StrokeCosts& costs) {
    const std::size_t n = costs.count;
    std::vector<std::size_t> given(n);
    std::iota(given.begin(), given.end(), std::size_t{0});
    if (n < 2 || n > kNearestOrder) {
        return given;
    }
    if (n <= kExactOrder) {
        return exact_order(costs);
    }
    std::vector<std::size_t> order = nearest_first(costs);
    if (order_bytes(costs, given) <= order_bytes(costs, order)) {
        order = given;
    }
    improve(costs, order);
    return order;
}

}  // namespace accessgate
