#pragma once
// Code page 437, the PC's character set, against Unicode. Codes 1 to 31 and 127
// have their graphic glyphs (the PC screen shows no control characters); code 0
// shows as a blank and 255 as a no-break space.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace accessgate {

char32_t cp437_to_unicode(std::uint8_t code);

// The code page 437 code of a Unicode character, if it has one. U+0000 to U+001F
// and U+007F map to themselves (keys and settings name control codes by value);
// the graphic glyphs of 1 to 31 and 127 map to their codes as well.
std::optional<std::uint8_t> unicode_to_cp437(char32_t c);

// The UTF-8 form of one glyph, and of a whole code page 437 string.
std::string_view cp437_glyph_utf8(std::uint8_t code);
std::string cp437_to_utf8(std::string_view cp437);

void append_utf8(std::string& out, char32_t c);

// Decodes the UTF-8 character at the front of `bytes`: the character and its
// length, or nullopt when the bytes are not (yet) a complete, valid character.
struct Utf8Char {
    char32_t value;
    std::size_t length;
};
std::optional<Utf8Char> decode_utf8(std::string_view bytes);
// Whether `bytes` could still become a valid character with more bytes.
bool utf8_incomplete(std::string_view bytes);

// A whole UTF-8 string in code page 437; nullopt if it is not valid UTF-8 or holds a
// character with no code.
std::optional<std::string> utf8_to_cp437(std::string_view utf8);

}  // namespace accessgate
