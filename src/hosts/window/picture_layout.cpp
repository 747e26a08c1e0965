#include "window/picture_layout.h"

#include <algorithm>
#include <cstring>

namespace accessgate {

namespace {

// A CRT showed the 400 lines as tall as 3/4 of the 720 dots' width.
constexpr int kCrtHeightFor720 = 540;

// The first of `size` window positions whose source position is at or after `source`,
// when window position p shows source position p * source_size / size.
int first_showing(int source, int source_size, int size) {
    return static_cast<int>((static_cast<std::int64_t>(source) * size + source_size - 1) /
                            source_size);
}

}  // namespace

Scale resolved_scale(Scale asked, bool fullscreen) {
    if (asked != Scale::automatic) {
        return asked;
    }
    return fullscreen ? Scale::fit : Scale::whole;
}

PictureLayout::PictureLayout(int window_width, int window_height, Aspect aspect, Scale scale) {
    const int natural_height = aspect == Aspect::crt_4_3 ? kCrtHeightFor720 : kVgaHeight;
    const int multiple = std::min(window_width / kVgaWidth, window_height / natural_height);
    int width = 0;
    int height = 0;
    if (scale != Scale::fit && multiple >= 1) {
        width = kVgaWidth * multiple;
        height = natural_height * multiple;
    } else {
        // The largest size that keeps the picture's shape: to fill the window, or to
        // shrink into one smaller than the picture.
        width = std::min(window_width, static_cast<int>(static_cast<std::int64_t>(window_height) *
                                                        kVgaWidth / natural_height));
        height = static_cast<int>(static_cast<std::int64_t>(width) * natural_height / kVgaWidth);
        width = std::max(width, 1);
        height = std::max(height, 1);
    }
    picture_ = {(window_width - width) / 2, (window_height - height) / 2, width, height};
    dot_width_ = width % kVgaWidth == 0 ? width / kVgaWidth : 0;
    source_x_.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        source_x_[static_cast<std::size_t>(x)] =
            static_cast<int>(static_cast<std::int64_t>(x) * kVgaWidth / width);
    }
    source_y_.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        source_y_[static_cast<std::size_t>(y)] =
            static_cast<int>(static_cast<std::int64_t>(y) * kVgaHeight / height);
    }
}

PixelRect PictureLayout::covering(const CellRect& cells) const {
    if (cells.empty()) {
        return {};
    }
    const int x0 = first_showing((cells.first_column - 1) * kCellWidth, kVgaWidth, picture_.width);
    const int x1 = first_showing(cells.last_column * kCellWidth, kVgaWidth, picture_.width);
    const int y0 = first_showing((cells.first_row - 1) * kCellHeight, kVgaHeight, picture_.height);
    const int y1 = first_showing(cells.last_row * kCellHeight, kVgaHeight, picture_.height);
    return {picture_.x + x0, picture_.y + y0, x1 - x0, y1 - y0};
}

void PictureLayout::paint(const VgaFrame& frame, const PixelRect& area,
                          const std::uint32_t (&colours)[16], std::uint8_t* pixels,
                          int pitch) const {
    int drawn_source_line = -1;
    for (int y = area.y; y < area.y + area.height; ++y) {
        const int source_line = source_y_[static_cast<std::size_t>(y - picture_.y)];
        auto* out =
            reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
        if (source_line == drawn_source_line) {
            // A dot line shown on more than one window line: a copy of the line above.
            const auto* above = reinterpret_cast<const std::uint32_t*>(
                pixels + static_cast<std::ptrdiff_t>(y - 1) * pitch);
            std::copy(above + area.x, above + area.x + area.width, out + area.x);
            continue;
        }
        paint_line(frame.line(source_line), area, colours, out);
        drawn_source_line = source_line;
    }
}

void PictureLayout::paint_line(const std::uint8_t* dots, const PixelRect& area,
                               const std::uint32_t (&colours)[16], std::uint32_t* out) const {
    const int from = area.x - picture_.x;
    const int to = from + area.width;
    std::uint32_t* pixel = out + area.x;
    // Whole multiples (nearly always): each dot's colour looked up once and written as
    // its run of pixels. An area covers whole cells, so whole dots.
    if (dot_width_ == 1) {
        for (int x = from; x < to; ++x) {
            *pixel++ = colours[dots[x]];
        }
        return;
    }
    if (dot_width_ == 2 && from % 2 == 0 && to % 2 == 0) {
        // A dot's two pixels as one 8-byte store.
        std::uint64_t pairs[16];
        for (int i = 0; i < 16; ++i) {
            pairs[i] = colours[i] | std::uint64_t{colours[i]} << 32;
        }
        for (int dot = from / 2; dot < to / 2; ++dot) {
            std::memcpy(pixel, &pairs[dots[dot]], sizeof pairs[0]);
            pixel += 2;
        }
        return;
    }
    for (int x = from; x < to; ++x) {
        *pixel++ = colours[dots[source_x_[static_cast<std::size_t>(x)]]];
    }
}

bool PictureLayout::move_rows_up(int rows, int last_row, std::uint8_t* pixels, int pitch) const {
    if (picture_.height % kVgaHeight != 0 || rows <= 0 || rows >= last_row) {
        return false;
    }
    const int row_lines = picture_.height / kScreenRows;
    const auto line = [&](int row) {
        return pixels + static_cast<std::ptrdiff_t>(picture_.y + (row - 1) * row_lines) * pitch +
               static_cast<std::ptrdiff_t>(picture_.x) * 4;
    };
    const std::size_t bytes = static_cast<std::size_t>(picture_.width) * 4;
    for (int y = 0; y < (last_row - rows) * row_lines; ++y) {
        std::memmove(line(1) + static_cast<std::ptrdiff_t>(y) * pitch,
                     line(1 + rows) + static_cast<std::ptrdiff_t>(y) * pitch, bytes);
    }
    return true;
}

}  // namespace accessgate
