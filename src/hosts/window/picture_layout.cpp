#include "window/picture_layout.h"

#include <algorithm>
#include <bit>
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
    if (width >= kVgaWidth) {
        // Each dot's run of pixels; the runs differ by one at most.
        dot_runs_.resize(kVgaWidth);
        for (int dot = 0; dot < kVgaWidth; ++dot) {
            dot_runs_[static_cast<std::size_t>(dot)] = static_cast<std::uint8_t>(
                first_showing(dot + 1, kVgaWidth, width) - first_showing(dot, kVgaWidth, width));
        }
        widest_run_ = *std::max_element(dot_runs_.begin(), dot_runs_.end());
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
    // At the VGA's own width, two dots a look-up: each pair of colours, in the pixels'
    // memory order, as one 8-byte store.
    ColourPairs pairs;
    if (widest_run_ == 1) {
        for (unsigned first = 0; first < 16; ++first) {
            for (unsigned second = 0; second < 16; ++second) {
                const std::uint64_t low = colours[first];
                const std::uint64_t high = colours[second];
                pairs[first | second << 4] = std::endian::native == std::endian::little
                                                 ? low | high << 32
                                                 : high | low << 32;
            }
        }
    }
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
        paint_line(frame.line(source_line), area, colours, pairs, out);
        drawn_source_line = source_line;
    }
}

void PictureLayout::paint_line(const std::uint8_t* dots, const PixelRect& area,
                               const std::uint32_t (&colours)[16], const ColourPairs& pairs,
                               std::uint32_t* out) const {
    const int from = area.x - picture_.x;
    const int to = from + area.width;
    std::uint32_t* pixel = out + area.x;
    // A picture as wide as the VGA's or wider (nearly always): each dot's colour looked
    // up once and written as its run of pixels. An area covers whole cells, so whole
    // dots.
    const int first_dot = source_x_[static_cast<std::size_t>(from)];
    const int end_dot = to == picture_.width ? kVgaWidth : source_x_[static_cast<std::size_t>(to)];
    switch (widest_run_ * 2 + (dot_width_ != 0 ? 1 : 0)) {
        case 1 * 2 + 1: {
            int dot = first_dot;
            for (; dot + 1 < end_dot; dot += 2) {
                std::memcpy(pixel, &pairs[dots[dot] | dots[dot + 1] << 4], sizeof pairs[0]);
                pixel += 2;
            }
            if (dot < end_dot) {
                *pixel = colours[dots[dot]];
            }
            return;
        }
        case 2 * 2:
            return paint_runs<2, false>(dots, first_dot, end_dot, colours, pixel);
        case 2 * 2 + 1:
            return paint_runs<2, true>(dots, first_dot, end_dot, colours, pixel);
        case 3 * 2:
            return paint_runs<3, false>(dots, first_dot, end_dot, colours, pixel);
        case 3 * 2 + 1:
            return paint_runs<3, true>(dots, first_dot, end_dot, colours, pixel);
        case 4 * 2:
            return paint_runs<4, false>(dots, first_dot, end_dot, colours, pixel);
        case 4 * 2 + 1:
            return paint_runs<4, true>(dots, first_dot, end_dot, colours, pixel);
        case 5 * 2:
            return paint_runs<5, false>(dots, first_dot, end_dot, colours, pixel);
        case 6 * 2:
            return paint_runs<6, false>(dots, first_dot, end_dot, colours, pixel);
        default:
            break;
    }
    for (int x = from; x < to; ++x) {
        *pixel++ = colours[dots[source_x_[static_cast<std::size_t>(x)]]];
    }
}

template <int kWidestRun, bool kWhole>
void PictureLayout::paint_runs(const std::uint8_t* dots, int first_dot, int end_dot,
                               const std::uint32_t (&colours)[16], std::uint32_t* pixel) const {
    // Every dot but the last writes the widest run, one pixel more than its own where
    // the runs differ: the next dot's first pixel, which that dot writes again.
    const std::uint8_t* runs = dot_runs_.data();
    int dot = first_dot;
    for (; dot + 1 < end_dot; ++dot) {
        const std::uint32_t colour = colours[dots[dot]];
        for (int i = 0; i < kWidestRun; ++i) {
            pixel[i] = colour;
        }
        pixel += kWhole ? kWidestRun : runs[dot];
    }
    if (dot < end_dot) {
        const std::uint32_t colour = colours[dots[dot]];
        for (int i = 0; i < runs[dot]; ++i) {
            pixel[i] = colour;
        }
    }
}

std::vector<LineMove> PictureLayout::row_moves(int rows, int last_row) const {
    std::vector<LineMove> moves;
    // Every dot line must show on some window line to be taken from there.
    if (picture_.height < kVgaHeight || rows <= 0 || rows >= last_row) {
        return moves;
    }
    const int moved_lines = rows * kCellHeight;
    // Each window line of the rows that stay takes a line that showed the dot line now
    // due there: one below it, so the lines go top to bottom. Of the lines that showed
    // it, the one as far below as the line before took keeps the run going (at a whole
    // multiple there is one run).
    const int end = first_showing((last_row - rows) * kCellHeight, kVgaHeight, picture_.height);
    for (int y = 0; y < end; ++y) {
        const int dot_line = source_y_[static_cast<std::size_t>(y)] + moved_lines;
        const int first = first_showing(dot_line, kVgaHeight, picture_.height);
        const int after = first_showing(dot_line + 1, kVgaHeight, picture_.height);
        if (!moves.empty()) {
            LineMove& run = moves.back();
            const int from = y + run.from - run.to;
            if (run.to + run.count == picture_.y + y && from >= first && from < after) {
                ++run.count;
                continue;
            }
        }
        moves.push_back({picture_.y + y, picture_.y + first, 1});
    }
    return moves;
}

bool PictureLayout::move_rows_up(int rows, int last_row, std::uint8_t* pixels, int pitch) const {
    const std::vector<LineMove> moves = row_moves(rows, last_row);
    const auto line = [&](int y) {
        return pixels + static_cast<std::ptrdiff_t>(y) * pitch +
               static_cast<std::ptrdiff_t>(picture_.x) * 4;
    };
    const std::size_t bytes = static_cast<std::size_t>(picture_.width) * 4;
    for (const LineMove& move : moves) {
        for (int i = 0; i < move.count; ++i) {
            std::memcpy(line(move.to + i), line(move.from + i), bytes);
        }
    }
    return !moves.empty();
}

}  // namespace accessgate
