#include "linux_console/console_palette.h"

#include <cstdio>

#include "text_screen/vga_palette.h"

namespace accessgate {

namespace {

// The PC colour an ANSI colour number stands for: red and blue trade places.
int pc_colour_of_ansi(int ansi) {
    return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi >> 2) & 1);
}

}  // namespace

std::string vga_palette_bytes() {
    std::string bytes;
    for (int ansi = 0; ansi < 16; ++ansi) {
        const Rgb rgb = kVgaPalette[static_cast<std::size_t>(pc_colour_of_ansi(ansi))];
        char entry[16];
        std::snprintf(entry, sizeof entry, "\x1b]P%X%02X%02X%02X", ansi, rgb.r, rgb.g, rgb.b);
        bytes += entry;
    }
    return bytes;
}

std::string palette_reset_bytes() {
    return "\x1b]R";
}

}  // namespace accessgate
