#pragma once
// The monitors of the locked screen, as rectangles of the root window: the cover
// spans the whole root (every monitor and the dead space between them), the gate's
// picture goes on the primary one.
#include <span>

namespace accessgate {

struct OutputArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool primary = false;

    bool operator==(const OutputArea&) const = default;
};

// The output the picture goes on: the primary one, else the first; the whole root
// when none is known. Clipped to the root, so that a monitor reported partly outside
// it (a stale RandR layout) still gives a window that fits.
OutputArea picture_area(std::span<const OutputArea> outputs, int root_width, int root_height);

}  // namespace accessgate
