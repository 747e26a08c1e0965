#include "window/vga_font.h"

#include <string>

#include "os/host_error.h"
#include "text_screen/cp437.h"
#include "window/psf_font.h"

namespace accessgate {

VgaFont VgaFont::from(const PsfFont& font) {
    if (font.width() != kGlyphWidth || font.height() != kGlyphHeight) {
        throw HostError("the console font has glyphs of " + std::to_string(font.width()) + " x " +
                        std::to_string(font.height()) + " dots; the VGA's are 8 x 16");
    }
    VgaFont vga;
    for (int code = 0; code < 256; ++code) {
        const char32_t c = cp437_to_unicode(static_cast<std::uint8_t>(code));
        const auto glyph = font.glyph_for(c);
        if (!glyph) {
            // Code 0 and the blanks need no glyph: all their dots are off.
            vga.missing_ += c == U' ' ? 0 : 1;
            continue;
        }
        for (int row = 0; row < kGlyphHeight; ++row) {
            vga.glyphs_[static_cast<std::size_t>(code)][static_cast<std::size_t>(row)] =
                *font.glyph_row(*glyph, row);
        }
    }
    if (!font.glyph_for(U'A')) {
        throw HostError("the console font has no glyph for the letter A");
    }
    return vga;
}

VgaFont VgaFont::load(const std::filesystem::path& path) {
    return from(PsfFont::load(path));
}

}  // namespace accessgate
