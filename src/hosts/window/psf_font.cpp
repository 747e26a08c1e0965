/*
 * Reads a PSF1 or PSF2 console font, gzip-compressed or not, into glyph bitmaps and a map from
 * Unicode characters to glyph numbers. PsfFont::load gathers the bytes and passes them to
 * PsfFont::parse, which runs a PsfParser over them once. The parser tells the format by its magic
 * bytes, checks the header, copies the bitmaps and then reads the Unicode table, which starts
 * where the bitmaps end; so take_bitmaps has to run before either table reader. A font without a
 * table is refused, since glyph_for finds glyphs through it alone. Problems are reported as
 * HostError.
 */
#include "window/psf_font.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>

#include "os/host_error.h"
#include "text_screen/cp437.h"

namespace accessgate {

namespace {

// PSF1: 2 magic bytes, a mode byte, the glyph height; glyphs 8 dots wide; the table
// is 16-bit little-endian code points, 0xFFFE before a sequence, 0xFFFF after each glyph.
constexpr std::uint8_t kPsf1Magic[2] = {0x36, 0x04};
// Bits of the mode byte. Either of the two table bits is enough for parse_psf1 to read a table.
constexpr std::uint8_t kPsf1Has512 = 0x01;
constexpr std::uint8_t kPsf1HasTable = 0x02;
constexpr std::uint8_t kPsf1HasSequences = 0x04;
constexpr std::size_t kPsf1HeaderSize = 4;
constexpr std::uint32_t kPsf1Separator = 0xFFFF;
constexpr std::uint32_t kPsf1SequenceStart = 0xFFFE;

// PSF2: a 32-byte header of little-endian words; the table is UTF-8, 0xFE before a
// sequence, 0xFF after each glyph.
constexpr std::uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint32_t kPsf2HasTable = 0x01;
constexpr std::size_t kPsf2HeaderSize = 32;
constexpr std::uint8_t kPsf2Separator = 0xFF;
constexpr std::uint8_t kPsf2SequenceStart = 0xFE;

// A console font is a few kilobytes; anything much larger is not one.
constexpr std::size_t kMaxFontBytes = 4 << 20;
// Checked for PSF2 only; a PSF1 glyph is 8 dots wide and, its height being one byte, at most 255
// high.
constexpr int kMaxGlyphDots = 64;

// load() puts the path and " is " before this message, so its wording has to read on from there.
[[noreturn]] void bad_font(const std::string& problem) {
    throw HostError("not a usable console font: " + problem);
}

// Puts the highest byte in first, so the result does not depend on the host's byte order: 00 02 00
// 00 gives 0x200. The caller must know that four bytes are there.
std::uint32_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | bytes[offset + static_cast<std::size_t>(i)];
    }
    return value;
}

// The length is compared first, so a short or empty file is not read past its end.
bool starts_with(const std::vector<std::uint8_t>& bytes, const std::uint8_t* magic,
                 std::size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

}  // namespace

// Good for one parse, which moves the font out. It keeps a reference to the bytes, so they must
// outlive it.
class PsfParser {
  public:
    explicit PsfParser(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    PsfFont parse() {
        if (starts_with(bytes_, kPsf1Magic, sizeof kPsf1Magic)) {
            parse_psf1();
        } else if (starts_with(bytes_, kPsf2Magic, sizeof kPsf2Magic)) {
            parse_psf2();
        } else {
            bad_font("no PSF header");
        }
        return std::move(font_);
    }

  private:
    // This header gives no glyph size in bytes: at 8 dots a row is one byte, so the height serves
    // as both. 256 glyphs of height 16 take 4096 bytes.
    void parse_psf1() {
        if (bytes_.size() < kPsf1HeaderSize) {
            bad_font("truncated header");
        }
        const std::uint8_t mode = bytes_[2];
        if ((mode & (kPsf1HasTable | kPsf1HasSequences)) == 0) {
            bad_font("no Unicode table");
        }
        take_bitmaps(kPsf1HeaderSize, (mode & kPsf1Has512) != 0 ? 512 : 256, 8, bytes_[3],
                     bytes_[3]);
        read_psf1_table();
    }

    void parse_psf2() {
        if (bytes_.size() < kPsf2HeaderSize) {
            bad_font("truncated header");
        }
        const std::uint32_t header_size = word_at(bytes_, 8);
        const std::uint32_t flags = word_at(bytes_, 12);
        const std::uint32_t count = word_at(bytes_, 16);
        const std::uint32_t glyph_bytes = word_at(bytes_, 20);
        const std::uint32_t height = word_at(bytes_, 24);
        const std::uint32_t width = word_at(bytes_, 28);
        if ((flags & kPsf2HasTable) == 0) {
            bad_font("no Unicode table");
        }
        // The order matters: the ranges are settled before the product is worked out, so it cannot
        // wrap, and the casts to int below lose nothing. A glyph of 12 by 24 dots has (12 + 7) / 8
        // = 2 bytes a row and must take 48.
        if (header_size < kPsf2HeaderSize || header_size > bytes_.size() || count == 0 ||
            count > 65536 || width == 0 || width > kMaxGlyphDots || height == 0 ||
            height > kMaxGlyphDots || glyph_bytes != height * ((width + 7) / 8)) {
            bad_font("inconsistent header");
        }
        take_bitmaps(header_size, static_cast<int>(count), static_cast<int>(width),
                     static_cast<int>(height), glyph_bytes);
        read_psf2_table();
    }

    // `offset` must not be beyond the end of the bytes, as the unsigned subtraction below would
    // wrap; both callers have checked it.
    void take_bitmaps(std::size_t offset, int count, int width, int height,
                      std::size_t glyph_bytes) {
        // Only a PSF1 header can bring a zero here; parse_psf2 has already refused one.
        if (height == 0) {
            bad_font("glyphs of no height");
        }
        const std::size_t total = static_cast<std::size_t>(count) * glyph_bytes;
        if (bytes_.size() - offset < total) {
            bad_font("truncated glyphs");
        }
        font_.width_ = width;
        font_.height_ = height;
        font_.glyph_count_ = count;
        font_.bytes_per_row_ = (width + 7) / 8;
        const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(offset);
        font_.bitmaps_.assign(begin, begin + static_cast<std::ptrdiff_t>(total));
        position_ = offset + total;
    }

    // The first glyph named for a character wins; sequences (a character with
    // combining marks) name no single character and are skipped.
    void name(char32_t c, int glyph) { font_.unicode_.try_emplace(c, glyph); }

    // The bytes 41 00 FF FF name glyph 0 for 'A' and go on to glyph 1. A table that ends early is
    // accepted and leaves the remaining glyphs unnamed; what follows the last glyph's separator is
    // ignored, so no name points past the bitmaps.
    void read_psf1_table() {
        int glyph = 0;
        bool in_sequence = false;
        while (glyph < font_.glyph_count_ && position_ + 2 <= bytes_.size()) {
            const std::uint32_t value = bytes_[position_] | (bytes_[position_ + 1] << 8);
            position_ += 2;
            if (value == kPsf1Separator) {
                ++glyph;
                in_sequence = false;
            } else if (value == kPsf1SequenceStart) {
                // Holds until the glyph's separator, so single characters must come before its
                // first sequence.
                in_sequence = true;
            } else if (!in_sequence) {
                name(static_cast<char32_t>(value), glyph);
            }
        }
    }

    void read_psf2_table() {
        int glyph = 0;
        bool in_sequence = false;
        while (glyph < font_.glyph_count_ && position_ < bytes_.size()) {
            const std::uint8_t byte = bytes_[position_];
            // 0xFF and 0xFE occur nowhere in UTF-8, so both markers can be told by one byte before
            // decoding.
            if (byte == kPsf2Separator) {
                ++glyph;
                in_sequence = false;
                ++position_;
                continue;
            }
            if (byte == kPsf2SequenceStart) {
                in_sequence = true;
                ++position_;
                continue;
            }
            const std::string_view rest(reinterpret_cast<const char*>(&bytes_[position_]),
                                        bytes_.size() - position_);
            // A UTF-8 character takes four bytes at most. Those inside a sequence are decoded too,
            // for their length, so broken ones there also refuse the font.
            const auto decoded = decode_utf8(rest.substr(0, 4));
            if (!decoded) {
                bad_font("broken UTF-8 in the Unicode table");
            }
            if (!in_sequence) {
                name(decoded->value, glyph);
            }
            position_ += decoded->length;
        }
    }

    const std::vector<std::uint8_t>& bytes_;
    PsfFont font_;
    std::size_t position_ = 0;
};

PsfFont PsfFont::parse(const std::vector<std::uint8_t>& bytes) {
    return PsfParser(bytes).parse();
}

PsfFont PsfFont::load(const std::filesystem::path& path) {
    // gzread reads a file that is not compressed as it is.
    const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(path.c_str(), "rb"), gzclose);
    if (!file) {
        throw HostError("cannot read the console font " + path.string() + ": " +
                        std::strerror(errno));
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[16384];
    for (;;) {
        const int n = gzread(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            throw HostError("cannot read the console font " + path.string());
        }
        if (n == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
        // Counts the bytes after decompression, block by block, so a small file that unpacks to a
        // huge one is given up at most one buffer past the limit.
        if (bytes.size() > kMaxFontBytes) {
            throw HostError("the console font " + path.string() + " is far too large");
        }
    }
    try {
        return parse(bytes);
    } catch (const HostError& error) {
        throw HostError(path.string() + " is " + error.what());
    }
}

// Neither argument is checked: `index` must be below the glyph count and `row` below the height.
// With 2 bytes a row and height 16, row 5 of glyph 3 is at 3 * 32 + 10 = 106.
const std::uint8_t* PsfFont::glyph_row(int index, int row) const {
    const std::size_t glyph_bytes = static_cast<std::size_t>(height_ * bytes_per_row_);
    return &bitmaps_[static_cast<std::size_t>(index) * glyph_bytes +
                     static_cast<std::size_t>(row * bytes_per_row_)];
}

// A character without a glyph gives nullopt, not 0, which is a glyph's number.
std::optional<int> PsfFont::glyph_for(char32_t c) const {
    const auto found = unicode_.find(c);
    if (found == unicode_.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace accessgate
