#pragma once
// A Linux console font file (PSF version 1 or 2, gzip-compressed or not) with its
// Unicode table: the glyph bitmaps, one row of bits after another, and for each
// Unicode character the glyph that shows it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <vector>

namespace accessgate {

class PsfFont {
  public:
    // Reads and checks the file. Throws HostError naming it when it cannot be read or is
    // not a PSF font with a Unicode table.
    static PsfFont load(const std::filesystem::path& path);
    // The same checks on the file's uncompressed bytes.
    static PsfFont parse(const std::vector<std::uint8_t>& bytes);

    int width() const { return width_; }
    int height() const { return height_; }
    // Glyph `index`, row `row`: bit 7 of byte 0 is the leftmost dot.
    const std::uint8_t* glyph_row(int index, int row) const;
    // The glyph that shows `c`, if the table names one.
    std::optional<int> glyph_for(char32_t c) const;

  private:
    friend class PsfParser;

    int width_ = 0;
    int height_ = 0;
    int glyph_count_ = 0;
    int bytes_per_row_ = 0;
    std::vector<std::uint8_t> bitmaps_;
    std::unordered_map<char32_t, int> unicode_;
};

}  // namespace accessgate
