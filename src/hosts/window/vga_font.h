#pragma once
// The VGA's 256 character glyphs in code page 437 order, 8 dots by 16 rows, taken
// from a console font through its Unicode table (never from a copy in this program).
#include <array>
#include <cstdint>
#include <filesystem>

namespace accessgate {

class PsfFont;

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// The font of Debian's console-data package that holds every code page 437 glyph.
inline constexpr const char* kDefaultConsoleFont = "/usr/share/consolefonts/default8x16.psf.gz";

class VgaFont {
  public:
    // Throws HostError when the font is not 8 x 16 or shows none of the letters.
    static VgaFont from(const PsfFont& font);
    static VgaFont load(const std::filesystem::path& path);

    // Row `row` (0-15) of the glyph of `code`: bit 7 is the leftmost dot.
    std::uint8_t row_bits(std::uint8_t code, int row) const { return glyphs_[code][row]; }
    // How many codes the font had no glyph for (they show as blanks).
    int missing() const { return missing_; }

  private:
    std::array<std::array<std::uint8_t, kGlyphHeight>, 256> glyphs_{};
    int missing_ = 0;
};

}  // namespace accessgate
