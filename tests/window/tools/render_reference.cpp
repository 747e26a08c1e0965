// Draws the last screen that accessgate-sim printed (its "screen" and "attrs" output on
// standard input) as the VGA shows it, from a console font, as a binary PPM of
// 720 x 400, or stretched to W x H by nearest neighbour (window pixel (x, y) shows dot
// (x * 720 / W, y * 400 / H)): the tests' picture to compare a screenshot of the real
// window with.
//
//   render_reference FONT OUT.ppm cursor-on|cursor-off [WxH] < sim-output
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "../psf_reference.h"

using namespace accessgate::testing;

namespace {

// Turns UTF-8 into code points so that one element is one screen column. The lead byte gives the
// sequence length and its mask keeps the payload bits: E2 95 90 has length 3 and mask 0x0F, so 2,
// then 0x95, then 0x2550.
std::u32string decode_utf8(const std::string& bytes) {
    std::u32string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b : b & (0x3F >> (length - 1));
        // The bound on i + k keeps a sequence cut short at the end of the string from reading past
        // it.
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < bytes.size(); ++k) {
            c = (c << 6) |
                (static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]) & 0x3F);
        }
        out += c;
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// An attribute row is 80 cells of two hex digits, hence exactly 160 characters.
bool is_hex_row(const std::string& line) {
    return line.size() == 160 &&
           line.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 720;
    int height = 400;
    if ((argc != 4 && argc != 5) ||
        (argc == 5 && std::sscanf(argv[4], "%dx%d", &width, &height) != 2)) {
        std::cerr << "usage: render_reference FONT OUT.ppm cursor-on|cursor-off [WxH] "
                     "< sim-output\n";
        return 2;
    }
    const ReferenceFont font = read_reference_font(argv[1]);
    if (!font.loaded) {
        std::cerr << "render_reference: cannot read the font " << argv[1] << "\n";
        return 2;
    }
    std::vector<std::u32string> rows;
    std::vector<std::string> attributes;
    ReferenceScreen screen;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.size() >= 2 && line.front() == '|' && line.back() == '|') {
            // A 26th bar-framed row begins a newer screen, so the last one wins. The attributes go
            // too, or an older screen's colours could be paired with the new text.
            if (rows.size() == 25) {
                rows.clear();
                attributes.clear();
            }
            rows.push_back(decode_utf8(line.substr(1, line.size() - 2)));
        } else if (line.rfind("cursor ", 0) == 0) {
            std::sscanf(line.c_str(), "cursor %d %d", &screen.cursor_row, &screen.cursor_column);
        } else if (is_hex_row(line)) {
            attributes.push_back(line);
        }
    }
    if (rows.size() != 25 || attributes.size() < 25) {
        std::cerr << "render_reference: no screen and attrs on standard input\n";
        return 2;
    }
    // Attributes may have been printed more than once for the same screen, and the last 25 rows
    // count. The check above guarantees that this many exist.
    attributes.erase(attributes.begin(), attributes.end() - 25);
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const int code = reference_code_of(
                rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
            ReferenceCell& cell = screen.cells[static_cast<std::size_t>(row * 80 + column)];
            // A character without a code page 437 code gives -1 and is drawn as a question mark.
            cell.code = static_cast<std::uint8_t>(code < 0 ? '?' : code);
            // Column 3 reads digits 6 and 7, so "1F" there becomes 0x1F.
            cell.attribute = static_cast<std::uint8_t>(
                std::stoi(attributes[static_cast<std::size_t>(row)].substr(
                              static_cast<std::size_t>(column * 2), 2),
                          nullptr, 16));
        }
    }
    // Any other word leaves the cursor hidden.
    screen.cursor_visible = std::string(argv[3]) == "cursor-on";
    std::ofstream out(argv[2], std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Both blink phases are passed as on, so blinking characters are drawn and the cursor
            // depends on cursor_visible alone. At width 1440, x = 0 and 1 both give dot 0, and x =
            // 1439 gives 719.
            const ReferenceRgb dot =
                reference_dot(font, screen, x * 720 / width, y * 400 / height, true, true);
            out.put(static_cast<char>(dot.r))
                .put(static_cast<char>(dot.g))
                .put(static_cast<char>(dot.b));
        }
    }
    // The stream remembers an earlier failed open or write, which gives 1; bad arguments or input
    // give 2.
    return out ? 0 : 1;
}
