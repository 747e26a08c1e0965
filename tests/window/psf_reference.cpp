/*
 * Works out from a console font file and a screen's cells what colour each dot of the 720 x 400
 * text picture should have. A font is read first, from PSF1 or PSF2 bytes, into glyph rows and a
 * map from character to glyph; `reference_dot` then goes from a cell's code through the code page
 * 437 string to a character, from there to a glyph, and on to one bit and a palette colour.
 * Callers should check `loaded` before asking for dots, since a font that cannot be read is
 * returned without an exception.
 */
#include "psf_reference.h"

#include <zlib.h>

namespace accessgate::testing {

namespace {

// The 16 colours, straight from the VGA palette table.
const char* const kPaletteHex[16] = {"000000", "0000AA", "00AA00", "00AAAA", "AA0000", "AA00AA",
                                     "AA5500", "AAAAAA", "555555", "5555FF", "55FF55", "55FFFF",
                                     "FF5555", "FF55FF", "FFFF55", "FFFFFF"};

// Each channel is two hex digits: "AA5500" gives 0xAA at 0, 0x55 at 2 and 0x00 at 4.
ReferenceRgb parse_palette_entry(int index) {
    const std::string hex = kPaletteHex[index];
    auto channel = [&](int at) {
        return static_cast<std::uint8_t>(std::stoi(hex.substr(at, 2), nullptr, 16));
    };
    return {channel(0), channel(2), channel(4)};
}

// The hex strings are parsed on the first call and kept. `index` is not checked and must be 0 to
// 15.
ReferenceRgb palette(int index) {
    static const std::vector<ReferenceRgb> colours = [] {
        std::vector<ReferenceRgb> all;
        for (int i = 0; i < 16; ++i) {
            all.push_back(parse_palette_entry(i));
        }
        return all;
    }();
    return colours[static_cast<std::size_t>(index)];
}

// Unicode of the code page 437 codes, as the PC screen shows them: the IBM graphics for
// 1-31 and 127, Unicode's CP437 table for 128-255.
std::u32string cp437_unicode() {
    // A character's position is its code, so one left out would shift all that follow; the size
    // check in `read_reference_font` guards the total of 256. Positions 0 and 32 are both a space.
    return U" \u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A"
           U"\u266B\u263C\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192"
           U"\u2190\u221F\u2194\u25B2\u25BC"
           U" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
           U"abcdefghijklmnopqrstuvwxyz{|}~\u2302"
           U"\u00C7\u00FC\u00E9\u00E2\u00E4\u00E0\u00E5\u00E7\u00EA\u00EB\u00E8\u00EF\u00EE"
           U"\u00EC\u00C4\u00C5\u00C9\u00E6\u00C6\u00F4\u00F6\u00F2\u00FB\u00F9\u00FF\u00D6"
           U"\u00DC\u00A2\u00A3\u00A5\u20A7\u0192\u00E1\u00ED\u00F3\u00FA\u00F1\u00D1\u00AA"
           U"\u00BA\u00BF\u2310\u00AC\u00BD\u00BC\u00A1\u00AB\u00BB\u2591\u2592\u2593\u2502"
           U"\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255D\u255C\u255B\u2510\u2514"
           U"\u2534\u252C\u251C\u2500\u253C\u255E\u255F\u255A\u2554\u2569\u2566\u2560\u2550"
           U"\u256C\u2567\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256B\u256A\u2518\u250C"
           U"\u2588\u2584\u258C\u2590\u2580\u03B1\u00DF\u0393\u03C0\u03A3\u03C3\u00B5\u03C4"
           U"\u03A6\u0398\u03A9\u03B4\u221E\u03C6\u03B5\u2229\u2261\u00B1\u2265\u2264\u2320"
           U"\u2321\u00F7\u2248\u00B0\u2219\u00B7\u221A\u207F\u00B2\u25A0\u00A0";
}

// zlib's `gzopen` also reads files that are not compressed, so both kinds work. A file that cannot
// be opened gives an empty vector, which no header check accepts.
std::vector<std::uint8_t> read_all(const std::string& path) {
    std::vector<std::uint8_t> data;
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        return data;
    }
    std::uint8_t buffer[4096];
    int n = 0;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) {
        data.insert(data.end(), buffer, buffer + n);
    }
    gzclose(file);
    return data;
}

// Low byte first. The top byte is widened to unsigned before its shift, because 0x80 or more would
// not fit a signed int. The caller makes sure that four bytes are there.
std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) |
           (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

}  // namespace

ReferenceFont read_reference_font(const std::string& path) {
    ReferenceFont font;
    const std::vector<std::uint8_t> d = read_all(path);
    std::size_t at = 0;
    std::size_t count = 0;
    std::size_t glyph_size = 0;
    bool psf2 = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        // Bit 0 of the mode byte doubles the glyph count. PSF1 glyphs are 8 wide, so the height is
        // also the size in bytes.
        count = (d[2] & 1) ? 512 : 256;
        font.width = 8;
        font.height = d[3];
        glyph_size = d[3];
        at = 4;
    } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572) {
        psf2 = true;
        // The glyphs start where the header says it ends, not at a fixed 32.
        at = le32(d, 8);
        count = le32(d, 16);
        glyph_size = le32(d, 20);
        font.height = static_cast<int>(le32(d, 24));
        font.width = static_cast<int>(le32(d, 28));
    } else {
        return font;
    }
    // Stops before a glyph that would run past the data. After a full run `at` stands on the
    // table's first byte, which the next loop relies on.
    for (std::size_t g = 0; g < count && at + glyph_size <= d.size(); ++g, at += glyph_size) {
        font.glyphs.emplace_back(d.begin() + static_cast<long>(at),
                                 d.begin() + static_cast<long>(at + glyph_size));
    }
    // The table: per glyph, its characters, then (0xFFFE / 0xFE and a sequence)*, then
    // the separator 0xFFFF / 0xFF.
    std::size_t glyph = 0;
    bool sequence = false;
    // `glyph` advances at separators alone, so an entry may hold any number of characters, or
    // none.
    while (glyph < count && at < d.size()) {
        char32_t c = 0;
        if (!psf2) {
            if (at + 1 >= d.size())
                break;
            c = d[at] | (d[at + 1] << 8);
            at += 2;
            if (c == 0xFFFF) {
                ++glyph;
                sequence = false;
                continue;
            }
            if (c == 0xFFFE) {
                sequence = true;
                continue;
            }
        } else {
            const std::uint8_t b = d[at];
            if (b == 0xFF) {
                ++glyph;
                sequence = false;
                ++at;
                continue;
            }
            if (b == 0xFE) {
                sequence = true;
                ++at;
                continue;
            }
            // The first byte gives the length, and the mask keeps its payload: 0x1F for two bytes,
            // 0x0F for three, 0x07 for four. 0xC7 0xBF becomes (7 << 6) | 0x3F = 0x1FF.
            const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            c = length == 1 ? b : b & (0x3F >> (length - 1));
            for (int i = 1; i < length; ++i) {
                c = (c << 6) | (d[at + static_cast<std::size_t>(i)] & 0x3F);
            }
            at += static_cast<std::size_t>(length);
        }
        // Characters of a sequence are consumed but not recorded, since they stand for a
        // combination. If two glyphs claim a character, the first keeps it.
        if (!sequence && !font.glyph_of.count(c)) {
            font.glyph_of[c] = static_cast<int>(glyph);
        }
    }
    font.loaded = font.width == 8 && font.height == 16 && !font.glyph_of.empty() &&
                  cp437_unicode().size() == 256;
    return font;
}

// The reverse lookup: the lowest code from 1 up that shows `c`, or -1 if there is none.
int reference_code_of(char32_t c) {
    static const std::u32string unicode = cp437_unicode();
    // Code 0 and 32 both show as a blank: the blank is 32.
    for (std::size_t code = 1; code < unicode.size(); ++code) {
        if (unicode[code] == c) {
            return static_cast<int>(code);
        }
    }
    return -1;
}

ReferenceRgb reference_dot(const ReferenceFont& font, const ReferenceScreen& screen, int x, int y,
                           bool cursor_on, bool blinking_shown) {
    const int row = y / 16 + 1;
    const int column = x / 9 + 1;
    const int line = y % 16;
    const int dot = x % 9;
    const ReferenceCell cell = screen.cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
    // The top attribute bit means blinking, which leaves three bits for the background: 0x9E is
    // colour 14 on 1, blinking.
    const int foreground = cell.attribute & 0x0F;
    const int background = (cell.attribute >> 4) & 0x07;
    const bool blinks = (cell.attribute & 0x80) != 0;
    // Tested before blinking, so the cursor still shows in a cell whose character is in its hidden
    // phase.
    if (screen.cursor_visible && cursor_on && row == screen.cursor_row &&
        column == screen.cursor_column && (line == 13 || line == 14)) {
        return palette(foreground);
    }
    if (blinks && !blinking_shown) {
        return palette(background);
    }
    static const std::u32string unicode = cp437_unicode();
    const auto found = font.glyph_of.find(unicode[cell.code]);
    if (found == font.glyph_of.end()) {
        return palette(background);
    }
    const std::uint8_t bits =
        font.glyphs[static_cast<std::size_t>(found->second)][static_cast<std::size_t>(line)];
    bool on = false;
    if (dot < 8) {
        // Bit 7 is the leftmost dot.
        on = ((bits >> (7 - dot)) & 1) != 0;
    } else {
        // A glyph row has eight bits, so the ninth dot is background except for codes 192 to 223,
        // which repeat the eighth so that horizontal lines join across cells.
        on = cell.code >= 192 && cell.code <= 223 && (bits & 1) != 0;
    }
    return palette(on ? foreground : background);
}

}  // namespace accessgate::testing
