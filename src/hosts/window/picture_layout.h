#pragma once
// Where the VGA's 720 x 400 picture goes in a window: scaled by the largest whole
// multiple that fits, dot for dot (nearest neighbour), centred, the rest black; or, to
// fill the window as a monitor filled its tube, by the largest size that keeps the
// picture's shape (nearest neighbour too). With the aspect correction the picture has
// the 4:3 shape a CRT gave it: for whole multiples the width a multiple of 720, the
// height 3/4 of it, each of the 400 lines drawn as the nearest window lines. A window
// smaller than the picture gets it shrunk to fit.
#include <array>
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

// Window lines `to` to `to + count - 1` of the picture's width take the pixels of lines
// `from` on.
struct LineMove {
    int to = 0;
    int from = 0;
    int count = 0;
    friend bool operator==(LineMove, LineMove) = default;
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

    // The copies of window lines, top to bottom, that move the lines of cell rows
    // (1 + rows) to `last_row` up to row 1, as the picture's dots moved when the screen
    // scrolled; none where the picture is shrunk to fewer window lines than dot lines.
    std::vector<LineMove> row_moves(int rows, int last_row) const;
    // Makes those copies in `pixels`; false (nothing moved) where there are none.
    bool move_rows_up(int rows, int last_row, std::uint8_t* pixels, int pitch) const;

  private:
    // For each two dots (the first in the low 4 bits), their two pixels.
    using ColourPairs = std::array<std::uint64_t, 256>;

    // Paints one window line of `area` from dot line `dots`; `pairs` serves a picture
    // as wide as the VGA's.
    void paint_line(const std::uint8_t* dots, const PixelRect& area,
                    const std::uint32_t (&colours)[16], const ColourPairs& pairs,
                    std::uint32_t* out) const;

    // Paints dots first_dot to end_dot - 1 of a line from `pixel` on, each as its run of
    // pixels, none wider than kWidestRun (and each that wide where kWhole).
    template <int kWidestRun, bool kWhole>
    void paint_runs(const std::uint8_t* dots, int first_dot, int end_dot,
                    const std::uint32_t (&colours)[16], std::uint32_t* pixel) const;

    PixelRect picture_;
    // Window pixels per dot across, where each dot is that many pixels wide (a whole
    // multiple); 0 otherwise.
    int dot_width_ = 0;
    std::vector<int> source_x_;  // for each column of the picture, its dot's x
    // For a picture at least as wide as the VGA's, each dot's pixels across, and the
    // most of them; 0 for a narrower one.
    std::vector<std::uint8_t> dot_runs_;
    int widest_run_ = 0;
    std::vector<int> source_y_;  // for each line of the picture, its dot's y
};

}  // namespace accessgate
