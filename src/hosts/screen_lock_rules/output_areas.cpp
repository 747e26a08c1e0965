#include "screen_lock_rules/output_areas.h"

#include <algorithm>

namespace accessgate {

namespace {

OutputArea clipped(OutputArea area, int root_width, int root_height) {
    const int left = std::clamp(area.x, 0, root_width);
    const int top = std::clamp(area.y, 0, root_height);
    const int right = std::clamp(area.x + area.width, left, root_width);
    const int bottom = std::clamp(area.y + area.height, top, root_height);
    return {left, top, right - left, bottom - top, area.primary};
}

}  // namespace

OutputArea picture_area(std::span<const OutputArea> outputs, int root_width, int root_height) {
    const OutputArea whole{0, 0, root_width, root_height, true};
    const auto usable = [&](const OutputArea& area) {
        const OutputArea inside = clipped(area, root_width, root_height);
        return inside.width > 0 && inside.height > 0;
    };
    const auto primary = std::find_if(outputs.begin(), outputs.end(), [&](const OutputArea& area) {
        return area.primary && usable(area);
    });
    if (primary != outputs.end()) {
        return clipped(*primary, root_width, root_height);
    }
    const auto first = std::find_if(outputs.begin(), outputs.end(), usable);
    if (first != outputs.end()) {
        return clipped(*first, root_width, root_height);
    }
    return whole;
}

}  // namespace accessgate
