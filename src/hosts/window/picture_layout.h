#pragma once
// Where the VGA's 720 x 400 picture goes in a window: scaled by the largest whole
// multiple that fits, dot for dot (nearest neighbour), centred, the rest black; or, to
// fill the window as a monitor filled its tube, by the largest size that keeps the
// picture's shape (nearest neighbour too). With the aspect correction the picture has
// the 4:3 shape a CRT gave it: for whole multiples the width a multiple of 720, the
// height 3/4 of it, each of the 400 lines drawn as the nearest window lines. A window
// smaller than the picture gets it shrunk to fit.
#include <cstdint>
#include <vector>

#include "core/host_choices.h"
#include "window/vga_frame.h"

namespace accessgate {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(PixelRect, PixelRect) = default;
};

// The scale a picture takes: the one asked for, or for `automatic` the whole screen
// filled as a monitor filled its tube, and a window (the screen locker's picture too) in
// whole multiples of the picture, dot for dot.
Scale resolved_scale(Scale asked, bool fullscreen);

class PictureLayout {
  public:
    // `scale` as the window host resolved it: `fit`, or whole multiples otherwise.
    PictureLayout(int window_width, int window_height, Aspect aspect, Scale scale = Scale::whole);

    const PixelRect& picture() const { return picture_; }
    // The window rectangle that shows these cells.
    PixelRect covering(const CellRect& cells) const;
    // Paints the picture's dots within `area` (a rectangle of covering()) into 32-bit
    // pixels, `pitch` bytes a line, with the 16 colours as the pixel values given.
    void paint(const VgaFrame& frame, const PixelRect& area, const std::uint32_t (&colours)[16],
               std::uint8_t* pixels, int pitch) const;

    // Moves the window lines of cell rows (1 + rows) to `last_row` up to row 1, as the
    // picture's dots moved when the screen scrolled; false (nothing moved) where the
    // rows are not each the same whole number of window lines.
    bool move_rows_up(int rows, int last_row, std::uint8_t* pixels, int pitch) const;

  private:
    // Paints one window line of `area` from dot line `dots`.
    void paint_line(const std::uint8_t* dots, const PixelRect& area,
                    const std::uint32_t (&colours)[16], std::uint32_t* out) const;

    PixelRect picture_;
    // Window pixels per dot across, where each dot is that many pixels wide (a whole
    // multiple); 0 otherwise.
    int dot_width_ = 0;
    std::vector<int> source_x_;  // for each column of the picture, its dot's x
    std::vector<int> source_y_;  // for each line of the picture, its dot's y
};

}  // namespace accessgate
