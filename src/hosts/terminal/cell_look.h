#pragma once
// What a terminal cell shows, normalised so that cells that look alike compare equal.
// Codes 0, 32 and 255 are a blank (code 32) that keeps only its background, in bits 4-7
// of the attribute (0-15); a full block that does not blink is such a blank in its
// colour where the terminal has that background. An unknown look is what the presenter
// cannot know is there: it equals no other.
#include <array>
#include <cstdint>

#include "text_screen/text_screen.h"

namespace accessgate {

inline constexpr int kBlankCode = 32;
inline constexpr int kNoBreakSpaceCode = 255;

struct Look {
    std::uint8_t code = kBlankCode;  // code page 437
    std::uint8_t attribute = 0;
    bool known = true;

    static constexpr Look unknown() { return Look{0, 0, false}; }
    static constexpr Look blank(int background) {
        return Look{kBlankCode, static_cast<std::uint8_t>((background & 0x0F) << 4)};
    }

    constexpr bool is_blank() const {
        return known && (code == kBlankCode || code == kNoBreakSpaceCode);
    }
    // 0-15 for a blank, 0-7 under a glyph (bit 7 is the glyph's blink).
    constexpr int background() const { return (attribute >> 4) & (is_blank() ? 0x0F : 0x07); }

    friend constexpr bool operator==(const Look&, const Look&) = default;
};

inline constexpr int kScreenCells = kScreenRows * kScreenColumns;
// A whole screen of looks, row by row.
using LookGrid = std::array<Look, kScreenCells>;

constexpr int cell_index(int row, int column) {
    return (row - 1) * kScreenColumns + (column - 1);
}

}  // namespace accessgate
