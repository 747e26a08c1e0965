// Looks at a screenshot of the gate's login screen as a person would: the ring of the
// frame unbroken (every pixel along the centre lines of rows 1 and 25 and of columns 1
// and 80 in the frame's colour), nothing of that colour inside it, the prompt's text in
// row 10 from column 25 and nowhere near, and, when asked, the frame's colour.
// With --blank, it looks at the terminal after the gate has ended: the whole terminal in
// its own background colour, nothing else but the cursor in its top left cell.
//
//   emulator_screen_check IMAGE.ppm [--colour RRGGBB]
//   emulator_screen_check IMAGE.ppm --blank RRGGBB
//
// The screen is found by the frame itself: the bounding box of its colour is the 80 x 25
// cells; the terminal after the end by the bounding box of its background colour.
// Prints one line of measurements; exit status 0 when everything holds, 1 when
// something does not, 2 when the image cannot be read.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
// How far a pixel may be from the frame's colour and still count as it (anti-aliasing
// and rounding in the emulators' colour handling stay well inside this).
constexpr int kFrameTolerance = 16;
// How far the frame's colour may be from the colour asked for.
constexpr int kColourTolerance = 8;
// A pixel this far from the background is ink; a cell with this many such pixels
// holds a glyph.
constexpr int kInkDistance = 64;
constexpr int kInkPixels = 4;
// The prompt "ENTER PASSWORD?" at row 10 from column 25; column 30 is its blank.
constexpr int kPromptRow = 10;
constexpr int kPromptColumn = 25;
constexpr std::string_view kPrompt = "ENTER PASSWORD?";

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator<(const Rgb& a, const Rgb& b) {
        return std::array{a.r, a.g, a.b} < std::array{b.r, b.g, b.b};
    }
};

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string hex(Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;  // RGB, row by row
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {bytes[i], bytes[i + 1], bytes[i + 2]};
    }
};

// A binary PPM (P6) with 8-bit channels, as ImageMagick writes it.
std::optional<Image> read_ppm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Image image;
    int maxval = 0;
    if (!(in >> magic >> image.width >> image.height >> maxval) || magic != "P6" || maxval != 255 ||
        image.width <= 0 || image.height <= 0) {
        return std::nullopt;
    }
    in.get();  // the one whitespace before the pixels
    image.bytes.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    if (!in.read(reinterpret_cast<char*>(image.bytes.data()),
                 static_cast<std::streamsize>(image.bytes.size()))) {
        return std::nullopt;
    }
    return image;
}

// The colour counted most often, if any was counted.
std::optional<Rgb> most_common(const std::map<Rgb, int>& counts) {
    std::optional<Rgb> best;
    int most = 0;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            best = colour;
        }
    }
    return best;
}

// The most common clearly blue colour: the frame's.
std::optional<Rgb> frame_colour(const Image& image) {
    std::map<Rgb, int> counts;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = image.at(x, y);
            if (c.b >= 0x60 && c.b > c.r + 0x40 && c.b > c.g + 0x40) {
                ++counts[c];
            }
        }
    }
    return most_common(counts);
}

// Where the 80 x 25 cells are: the bounding box of the frame's colour.
struct Grid {
    int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
    double cell_width() const { return (right - left + 1) / static_cast<double>(kColumns); }
    double cell_height() const { return (bottom - top + 1) / static_cast<double>(kRows); }
    // The pixel rectangle of a cell (1-based), inset by `inset` pixels.
    struct Box {
        int x0, y0, x1, y1;  // x1, y1 exclusive
    };
    Box cell(int row, int column, int inset = 0) const {
        return {left + static_cast<int>((column - 1) * cell_width()) + inset,
                top + static_cast<int>((row - 1) * cell_height()) + inset,
                left + static_cast<int>(column * cell_width()) - inset,
                top + static_cast<int>(row * cell_height()) - inset};
    }
    int centre_x(int column) const {
        return left + static_cast<int>((column - 0.5) * cell_width());
    }
    int centre_y(int row) const { return top + static_cast<int>((row - 0.5) * cell_height()); }
};

Grid find_grid(const Image& image, Rgb frame) {
    Grid grid{image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (near(image.at(x, y), frame, kFrameTolerance)) {
                grid.left = std::min(grid.left, x);
                grid.top = std::min(grid.top, y);
                grid.right = std::max(grid.right, x);
                grid.bottom = std::max(grid.bottom, y);
            }
        }
    }
    return grid;
}

struct Ring {
    int pixels = 0;
    int frame = 0;
    double coverage() const { return pixels == 0 ? 0 : 100.0 * frame / pixels; }
};

Ring measure_ring(const Image& image, const Grid& grid, Rgb frame) {
    Ring ring;
    const auto look = [&](int x, int y) {
        ++ring.pixels;
        ring.frame += near(image.at(x, y), frame, kFrameTolerance) ? 1 : 0;
    };
    for (int x = grid.left; x <= grid.right; ++x) {
        look(x, grid.centre_y(1));
        look(x, grid.centre_y(kRows));
    }
    for (int y = grid.top; y <= grid.bottom; ++y) {
        look(grid.centre_x(1), y);
        look(grid.centre_x(kColumns), y);
    }
    return ring;
}

// Pixels of the frame's colour inside the ring (rows 2-24, columns 2-79).
int frame_pixels_inside(const Image& image, const Grid& grid, Rgb frame) {
    const Grid::Box first = grid.cell(2, 2, 1);
    const Grid::Box last = grid.cell(kRows - 1, kColumns - 1, 1);
    int count = 0;
    for (int y = first.y0; y < last.y1; ++y) {
        for (int x = first.x0; x < last.x1; ++x) {
            count += near(image.at(x, y), frame, kFrameTolerance) ? 1 : 0;
        }
    }
    return count;
}

// The background inside: the most common colour of row 2's inner cells.
Rgb inside_background(const Image& image, const Grid& grid) {
    std::map<Rgb, int> counts;
    const Grid::Box first = grid.cell(2, 2);
    const Grid::Box last = grid.cell(2, kColumns - 1);
    for (int y = first.y0; y < first.y1; ++y) {
        for (int x = first.x0; x < last.x1; ++x) {
            ++counts[image.at(x, y)];
        }
    }
    return most_common(counts).value_or(Rgb{});
}

bool has_ink(const Image& image, const Grid& grid, int row, int column, Rgb background) {
    const Grid::Box box = grid.cell(row, column, 1);
    int ink = 0;
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            ink += near(image.at(x, y), background, kInkDistance) ? 0 : 1;
        }
    }
    return ink >= kInkPixels;
}

// Empty when the prompt's glyphs are in their cells and the cells around them are
// empty; else the first cell that is wrong.
std::string prompt_problem(const Image& image, const Grid& grid, Rgb background) {
    const auto want = [&](int row, int column, bool ink) -> std::string {
        if (has_ink(image, grid, row, column, background) == ink) {
            return {};
        }
        return std::string(ink ? "nothing" : "ink") + " at row " + std::to_string(row) +
               " column " + std::to_string(column);
    };
    const int end = kPromptColumn + static_cast<int>(kPrompt.size());
    for (int column = kPromptColumn - 2; column < end; ++column) {
        const int i = column - kPromptColumn;
        const bool glyph = i >= 0 && kPrompt[i] != ' ';
        for (const std::string& problem :
             {want(kPromptRow, column, glyph), want(kPromptRow - 1, column, false),
              want(kPromptRow + 1, column, false)}) {
            if (!problem.empty()) {
                return problem;
            }
        }
    }
    return {};
}

std::optional<Rgb> parse_hex(const std::string& text) {
    if (text.size() != 6) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 16);
    if (*end != '\0') {
        return std::nullopt;
    }
    return Rgb{static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 8 & 0xFF),
               static_cast<int>(value & 0xFF)};
}

// The terminal after the gate: the bounding box of its background colour, and where the
// pixels of any other colour inside it lie.
struct BlankTerminal {
    Grid area{0, 0, -1, -1};
    int other_pixels = 0;
    int other_right = -1, other_bottom = -1;  // the last column and row of such pixels
};

BlankTerminal measure_blank(const Image& image, Rgb background) {
    BlankTerminal blank;
    blank.area = {image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (near(image.at(x, y), background, kFrameTolerance)) {
                blank.area.left = std::min(blank.area.left, x);
                blank.area.top = std::min(blank.area.top, y);
                blank.area.right = std::max(blank.area.right, x);
                blank.area.bottom = std::max(blank.area.bottom, y);
            }
        }
    }
    for (int y = blank.area.top; y <= blank.area.bottom; ++y) {
        for (int x = blank.area.left; x <= blank.area.right; ++x) {
            if (!near(image.at(x, y), background, kFrameTolerance)) {
                ++blank.other_pixels;
                blank.other_right = std::max(blank.other_right, x);
                blank.other_bottom = std::max(blank.other_bottom, y);
            }
        }
    }
    return blank;
}

// The terminal blank in its own background but for the cursor, which lies within the
// first cell; the terminal's padding around the cells may move that cell by up to half
// a cell from the area's corner.
int check_blank(const Image& image, Rgb background) {
    const BlankTerminal blank = measure_blank(image, background);
    if (blank.area.cell_width() < 4 || blank.area.cell_height() < 6) {
        std::cout << "no terminal in " << hex(background) << " on the screen\n";
        return 1;
    }
    const double cursor_right = blank.area.left + 1.5 * blank.area.cell_width();
    const double cursor_bottom = blank.area.top + 1.5 * blank.area.cell_height();
    const bool only_cursor = blank.other_pixels == 0 || (blank.other_right < cursor_right &&
                                                         blank.other_bottom < cursor_bottom);
    std::ostringstream line;
    line.precision(1);
    line << std::fixed << "terminal " << blank.area.right - blank.area.left + 1 << " x "
         << blank.area.bottom - blank.area.top + 1 << " px in " << hex(background) << "; "
         << blank.other_pixels << " pixels of other colours, "
         << (only_cursor ? "all in the top left cell (the cursor)"
                         : "reaching x " + std::to_string(blank.other_right) + ", y " +
                               std::to_string(blank.other_bottom));
    std::cout << line.str() << '\n';
    return only_cursor ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[2]) == "--blank") {
        const std::optional<Rgb> background = parse_hex(argv[3]);
        const std::optional<Image> image = read_ppm(argv[1]);
        if (!background || !image) {
            std::cerr << "emulator_screen_check: needs an 8-bit binary PPM and RRGGBB\n";
            return 2;
        }
        return check_blank(*image, *background);
    }
    std::optional<Rgb> wanted;
    if (argc == 4 && std::string(argv[2]) == "--colour") {
        wanted = parse_hex(argv[3]);
    }
    if ((argc != 2 && argc != 4) || (argc == 4 && !wanted)) {
        std::cerr << "usage: emulator_screen_check IMAGE.ppm [--colour RRGGBB | --blank RRGGBB]\n";
        return 2;
    }
    const std::optional<Image> image = read_ppm(argv[1]);
    if (!image) {
        std::cerr << "emulator_screen_check: " << argv[1] << " is not an 8-bit binary PPM\n";
        return 2;
    }
    const std::optional<Rgb> frame = frame_colour(*image);
    if (!frame) {
        std::cout << "no frame: nothing blue on the screen\n";
        return 1;
    }
    const Grid grid = find_grid(*image, *frame);
    if (grid.cell_width() < 4 || grid.cell_height() < 6) {
        std::cout << "no frame: the blue area is too small for 80 x 25 cells\n";
        return 1;
    }
    const Ring ring = measure_ring(*image, grid, *frame);
    const int inside = frame_pixels_inside(*image, grid, *frame);
    const std::string prompt = prompt_problem(*image, grid, inside_background(*image, grid));
    const bool colour_ok = !wanted || near(*frame, *wanted, kColourTolerance);

    std::ostringstream line;
    line.precision(1);
    line << std::fixed << "ring " << ring.coverage() << "% of " << ring.pixels << " pixels; frame "
         << hex(*frame);
    if (wanted) {
        line << (colour_ok ? " (" : " (not ") << hex(*wanted) << " +-" << kColourTolerance << ")";
    }
    line << "; cells " << grid.cell_width() << " x " << grid.cell_height() << " px; " << inside
         << " frame pixels inside; prompt " << (prompt.empty() ? "in place" : prompt);
    std::cout << line.str() << '\n';
    return ring.frame == ring.pixels && inside == 0 && prompt.empty() && colour_ok ? 0 : 1;
}
