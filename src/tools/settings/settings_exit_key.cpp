#include "settings/settings_exit_key.h"

#include "text_screen/cp437.h"

namespace accessgate {
namespace {

constexpr std::uint8_t kSpace = 32;
constexpr char32_t kDeleteCharacter = 0x7F;
constexpr std::uint8_t kNoBreakSpace = 255;
constexpr char kCaret = '^';

// Control codes 1 to 31 have no glyph a terminal shows; caret notation names them. Code
// 127 is named by its glyph, since that is the only way to type it (below).
bool is_control(std::uint8_t code) {
    return code < kSpace;
}

const char* const kDeleteProblem =
    "the exit key U+007F (Delete) can never be pressed: the Delete and Backspace keys both "
    "reach the gate as Backspace; for code 127 use its glyph \"\u2302\"";

std::string hex_code_point(char32_t c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "U+";
    for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) {
        out.push_back(kDigits[(c >> shift) & 0xF]);
    }
    return out;
}

std::string quoted(std::string_view utf8) {
    return "\"" + std::string(utf8) + "\"";
}

}  // namespace

ExitKeyReading read_exit_key(std::string_view utf8) {
    if (utf8.empty()) {
        return {0, "the exit key is empty; it must be one character"};
    }
    const auto first = decode_utf8(utf8);
    if (!first) {
        return {0, "the exit key is not valid UTF-8"};
    }
    if (first->length != utf8.size()) {
        return {0, "the exit key " + quoted(utf8) + " must be exactly one character"};
    }
    if (first->value == kDeleteCharacter) {
        return {0, kDeleteProblem};
    }
    const auto code = unicode_to_cp437(first->value);
    if (!code) {
        return {0, "the exit key " + quoted(utf8) + " (" + hex_code_point(first->value) +
                       ") is not in code page 437"};
    }
    if (*code == 0) {
        return {0, "the exit key can't be code 0, which no key delivers as a character"};
    }
    return {*code, {}};
}

ExitKeyReading read_exit_key_argument(std::string_view utf8) {
    if (utf8.size() == 2 && utf8[0] == kCaret) {
        const char c = utf8[1];
        if (c == '?') {
            return {0, kDeleteProblem};
        }
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        // ^@ is code 0, ^A code 1, ... ^_ code 31.
        if (upper >= '@' && upper <= '_') {
            return read_exit_key(std::string(1, static_cast<char>(upper - '@')));
        }
    }
    return read_exit_key(utf8);
}

std::string describe_exit_key(std::uint8_t code) {
    const std::string number = " (code " + std::to_string(code) + ")";
    if (is_control(code)) {
        return std::string{kCaret, static_cast<char>('@' + code)} + number;
    }
    if (code == kSpace) {
        return "space" + number;
    }
    if (code == kNoBreakSpace) {
        return "no-break space" + number;
    }
    const std::string glyph = quoted(cp437_glyph_utf8(code));
    return code < 0x80 ? glyph : glyph + number;
}

std::string exit_key_setting(std::uint8_t code) {
    if (is_control(code)) {
        return std::string(1, static_cast<char>(code));
    }
    std::string out;
    append_utf8(out, cp437_to_unicode(code));
    return out;
}

}  // namespace accessgate
