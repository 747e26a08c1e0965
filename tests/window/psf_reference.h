#pragma once
// The tests' own reading of a console font and their own drawing of a text screen from
// it, written apart from the window host's so that the two check each other: a PSF
// file (version 1 or 2, gzip or plain), its Unicode table, and the VGA's rules for a
// cell of 9 x 16 dots (the 9th column, the underline cursor, blink).
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace accessgate::testing {

struct ReferenceFont {
    int width = 0;
    int height = 0;
    std::vector<std::vector<std::uint8_t>> glyphs;  // each height * ceil(width / 8) bytes
    std::map<char32_t, int> glyph_of;               // Unicode -> glyph, first entry wins
    bool loaded = false;
};

// Empty (loaded false) when the file is missing or not a PSF font.
ReferenceFont read_reference_font(const std::string& path);

// One cell of the reference picture: a code page 437 code and its attribute byte.
struct ReferenceCell {
    std::uint8_t code = ' ';
    std::uint8_t attribute = 0x07;
};

struct ReferenceScreen {
    std::array<ReferenceCell, 2000> cells{};
    int cursor_row = 1;  // 1-based
    int cursor_column = 1;
    bool cursor_visible = false;
};

struct ReferenceRgb {
    std::uint8_t r, g, b;
    bool operator==(const ReferenceRgb&) const = default;
};

// The code page 437 code of a Unicode character as the PC screen shows it; -1 if none.
int reference_code_of(char32_t c);

// The colour of dot (x, y) of the 720 x 400 picture, with the cursor and the blinking
// characters shown or not.
ReferenceRgb reference_dot(const ReferenceFont& font, const ReferenceScreen& screen, int x, int y,
                           bool cursor_on, bool blinking_shown);

}  // namespace accessgate::testing
