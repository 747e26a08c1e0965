/*
 * Picks how colours are sent to the terminal and maps the 16 PC colours to each numbering. The
 * functions that take a PC colour use its low four bits only, so 17 counts as 1.
 */
#include "terminal/terminal_colours.h"

#include <array>

namespace accessgate {

namespace {

// The six levels of each channel in xterm's 6 x 6 x 6 colour cube (entries 16-231).
constexpr std::array<int, 6> kCubeLevels = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

// The squared distance orders colours as the true one would, so no root is needed; its largest
// value, 3 * 255 * 255 = 195075, fits an int.
int distance(Rgb a, Rgb b) {
    const int dr = a.r - b.r;
    const int dg = a.g - b.g;
    const int db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

// A direct-colour sign wins over any count, even 0. Counts are tested from the largest down and
// round down to a known mode: 88 gives ansi16, and fewer than 8 gives none.
ColourMode choose_colour_mode(int terminfo_colors, std::string_view colorterm,
                              bool terminfo_direct) {
    if (colorterm == "truecolor" || colorterm == "24bit" || terminfo_direct) {
        return ColourMode::direct;
    }
    if (terminfo_colors >= 256) {
        return ColourMode::indexed256;
    }
    if (terminfo_colors >= 16) {
        return ColourMode::ansi16;
    }
    if (terminfo_colors >= 8) {
        return ColourMode::ansi8;
    }
    return ColourMode::none;
}

// An explicit choice is taken without looking at what the terminal reports.
ColourMode choose_colour_mode(ColourChoice choice, int terminfo_colors, std::string_view colorterm,
                              bool terminfo_direct) {
    switch (choice) {
        case ColourChoice::automatic:
            break;
        case ColourChoice::direct:
            return ColourMode::direct;
        case ColourChoice::indexed256:
            return ColourMode::indexed256;
        case ColourChoice::ansi16:
            return ColourMode::ansi16;
        case ColourChoice::ansi8:
            return ColourMode::ansi8;
    }
    return choose_colour_mode(terminfo_colors, colorterm, terminfo_direct);
}

Rgb vga_rgb(int pc_colour) {
    return kVgaPalette[pc_colour & 0x0F];
}

// `index` must be 16 to 255; a smaller one would index kCubeLevels below its start.
Rgb xterm256_rgb(int index) {
    if (index >= 232) {
        // 24 greys from 8 in steps of 10.
        const auto level = static_cast<std::uint8_t>(8 + (index - 232) * 10);
        return {level, level, level};
    }
    // The cube offset is a three-digit number in base 6: 110 - 16 = 94 = 2 * 36 + 3 * 6 + 4, which
    // gives the levels 0x87, 0xAF and 0xD7.
    const int cube = index - 16;
    return {static_cast<std::uint8_t>(kCubeLevels[cube / 36]),
            static_cast<std::uint8_t>(kCubeLevels[(cube / 6) % 6]),
            static_cast<std::uint8_t>(kCubeLevels[cube % 6])};
}

int xterm256_index(int pc_colour) {
    static const std::array<int, 16> table = [] {  // immutable after its first use
        std::array<int, 16> nearest{};
        for (int pc = 0; pc < 16; ++pc) {
            const Rgb want = kVgaPalette[pc];
            int best = 16;
            for (int index = 17; index < 256; ++index) {
                // The strict comparison keeps the lowest index among equally near entries.
                if (distance(xterm256_rgb(index), want) < distance(xterm256_rgb(best), want)) {
                    best = index;
                }
            }
            nearest[pc] = best;
        }
        return nearest;
    }();
    return table[pc_colour & 0x0F];
}

int ansi_colour(int pc_colour) {
    const int c = pc_colour & 0x0F;
    // Bits 1 and 3 stay while bits 0 and 2 change places: 6 (0110) becomes 3 (0011), and 9 (1001)
    // becomes 12 (1100).
    return (c & 0x0A) | ((c & 0x01) << 2) | ((c & 0x04) >> 2);
}

}  // namespace accessgate
