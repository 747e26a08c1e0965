/*
 * Turns SDL key events into pairs of character and scan code by looking the key up in a constant
 * table, one row to a physical key, and taking the column that the modifiers choose. A row is
 * plain data, so a key's behaviour is changed in the table and the rules of precedence in
 * key_down. The one thing kept between calls is the number typed on the keypad under Alt: key_down
 * builds it digit by digit and gives nothing, and key_up hands it over when an Alt is let go.
 * Releases must therefore be passed in as well as presses, or a number would run on into the next
 * one.
 */
#include "window/pc_keyboard.h"

#include <array>

namespace accessgate {

namespace {

using Key = std::optional<KeyPress>;
// No key at all, which differs from k(0, 0): that is a key whose two codes are both zero, as Break
// gives.
constexpr Key kNone = std::nullopt;

// Takes ints so that the table can be written with plain arithmetic; each code keeps its low 8
// bits.
constexpr Key k(int character, int scan) {
    return KeyPress{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)};
}

// What a key gives in each shift state. `lettered` keys swap plain and shifted under
// CapsLock; keypad keys take `shifted` (the digit) when exactly one of NumLock and
// Shift is on.
struct KeyRow {
    SDL_Scancode scancode;
    Key plain;
    Key shifted;
    // This and the other columns hold kNone where the key gives nothing in that state.
    Key ctrl;
    Key alt;
    // Says which lock key swaps plain and shifted: CapsLock for `letter`, NumLock for `keypad`,
    // neither for `other`.
    enum class Kind { other, letter, keypad } kind = Kind::other;
    // Stays -1 for the keypad's period too, which heeds NumLock but adds nothing to an Alt number.
    int keypad_digit = -1;  // 0-9 for the keypad's digit keys
};

// Works the other characters out from the lower case one: for 'c', 'c' - 'a' + 'A' is 'C' and 'c'
// - 'a' + 1 is 3, the code of Ctrl-C. With Alt the character is 0 and only the scan code tells the
// letter.
constexpr KeyRow letter(SDL_Scancode scancode, char lower, int scan) {
    return {scancode,   k(lower, scan),      k(lower - 'a' + 'A', scan), k(lower - 'a' + 1, scan),
            k(0, scan), KeyRow::Kind::letter};
}

// The plain column is the cursor key, the shifted one the digit: for 7, k(0, 0x47) and k('7',
// 0x47). The Alt column is never read for these rows, as key_down sends their digits to the Alt
// number first.
constexpr KeyRow keypad(SDL_Scancode scancode, int digit, int scan, int ctrl_scan) {
    return {
        scancode, k(0, scan), k('0' + digit, scan), k(0, ctrl_scan), kNone, KeyRow::Kind::keypad,
        digit};
}

// Plain and shifted are the same, and the kind stays `other`, so neither Shift nor a lock changes
// these keys.
constexpr KeyRow grey(SDL_Scancode scancode, int scan, int ctrl_scan, int alt_scan) {
    return {scancode, k(0, scan), k(0, scan), k(0, ctrl_scan), k(0, alt_scan)};
}

// The character is 0 in all four states, so the scan code alone tells them apart: F1 gives 0x3B,
// with Shift 0x54, with Ctrl 0x5E and with Alt 0x68.
constexpr KeyRow function_key(SDL_Scancode scancode, int scan, int shift_scan, int ctrl_scan,
                              int alt_scan) {
    return {scancode, k(0, scan), k(0, shift_scan), k(0, ctrl_scan), k(0, alt_scan)};
}

// clang-format off
constexpr std::array kKeys = {
    KeyRow{SDL_SCANCODE_ESCAPE, k(0x1B, 0x01), k(0x1B, 0x01), k(0x1B, 0x01), k(0, 0x01)},
    KeyRow{SDL_SCANCODE_1, k('1', 0x02), k('!', 0x02), kNone, k(0, 0x78)},
    KeyRow{SDL_SCANCODE_2, k('2', 0x03), k('@', 0x03), k(0, 0x03), k(0, 0x79)},
    KeyRow{SDL_SCANCODE_3, k('3', 0x04), k('#', 0x04), kNone, k(0, 0x7A)},
    KeyRow{SDL_SCANCODE_4, k('4', 0x05), k('$', 0x05), kNone, k(0, 0x7B)},
    KeyRow{SDL_SCANCODE_5, k('5', 0x06), k('%', 0x06), kNone, k(0, 0x7C)},
    KeyRow{SDL_SCANCODE_6, k('6', 0x07), k('^', 0x07), k(0x1E, 0x07), k(0, 0x7D)},
    KeyRow{SDL_SCANCODE_7, k('7', 0x08), k('&', 0x08), kNone, k(0, 0x7E)},
    KeyRow{SDL_SCANCODE_8, k('8', 0x09), k('*', 0x09), kNone, k(0, 0x7F)},
    KeyRow{SDL_SCANCODE_9, k('9', 0x0A), k('(', 0x0A), kNone, k(0, 0x80)},
    KeyRow{SDL_SCANCODE_0, k('0', 0x0B), k(')', 0x0B), kNone, k(0, 0x81)},
    KeyRow{SDL_SCANCODE_MINUS, k('-', 0x0C), k('_', 0x0C), k(0x1F, 0x0C), k(0, 0x82)},
    KeyRow{SDL_SCANCODE_EQUALS, k('=', 0x0D), k('+', 0x0D), kNone, k(0, 0x83)},
    KeyRow{SDL_SCANCODE_BACKSPACE, k(0x08, 0x0E), k(0x08, 0x0E), k(0x7F, 0x0E), k(0, 0x0E)},
    KeyRow{SDL_SCANCODE_TAB, k(0x09, 0x0F), k(0, 0x0F), k(0, 0x94), k(0, 0xA5)},
    letter(SDL_SCANCODE_Q, 'q', 0x10), letter(SDL_SCANCODE_W, 'w', 0x11),
    letter(SDL_SCANCODE_E, 'e', 0x12), letter(SDL_SCANCODE_R, 'r', 0x13),
    letter(SDL_SCANCODE_T, 't', 0x14), letter(SDL_SCANCODE_Y, 'y', 0x15),
    letter(SDL_SCANCODE_U, 'u', 0x16), letter(SDL_SCANCODE_I, 'i', 0x17),
    letter(SDL_SCANCODE_O, 'o', 0x18), letter(SDL_SCANCODE_P, 'p', 0x19),
    KeyRow{SDL_SCANCODE_LEFTBRACKET, k('[', 0x1A), k('{', 0x1A), k(0x1B, 0x1A), k(0, 0x1A)},
    KeyRow{SDL_SCANCODE_RIGHTBRACKET, k(']', 0x1B), k('}', 0x1B), k(0x1D, 0x1B), k(0, 0x1B)},
    KeyRow{SDL_SCANCODE_RETURN, k(0x0D, 0x1C), k(0x0D, 0x1C), k(0x0A, 0x1C), k(0, 0x1C)},
    letter(SDL_SCANCODE_A, 'a', 0x1E), letter(SDL_SCANCODE_S, 's', 0x1F),
    letter(SDL_SCANCODE_D, 'd', 0x20), letter(SDL_SCANCODE_F, 'f', 0x21),
    letter(SDL_SCANCODE_G, 'g', 0x22), letter(SDL_SCANCODE_H, 'h', 0x23),
    letter(SDL_SCANCODE_J, 'j', 0x24), letter(SDL_SCANCODE_K, 'k', 0x25),
    letter(SDL_SCANCODE_L, 'l', 0x26),
    KeyRow{SDL_SCANCODE_SEMICOLON, k(';', 0x27), k(':', 0x27), kNone, k(0, 0x27)},
    KeyRow{SDL_SCANCODE_APOSTROPHE, k('\'', 0x28), k('"', 0x28), kNone, k(0, 0x28)},
    KeyRow{SDL_SCANCODE_GRAVE, k('`', 0x29), k('~', 0x29), kNone, k(0, 0x29)},
    KeyRow{SDL_SCANCODE_BACKSLASH, k('\\', 0x2B), k('|', 0x2B), k(0x1C, 0x2B), k(0, 0x2B)},
    letter(SDL_SCANCODE_Z, 'z', 0x2C), letter(SDL_SCANCODE_X, 'x', 0x2D),
    letter(SDL_SCANCODE_C, 'c', 0x2E), letter(SDL_SCANCODE_V, 'v', 0x2F),
    letter(SDL_SCANCODE_B, 'b', 0x30), letter(SDL_SCANCODE_N, 'n', 0x31),
    letter(SDL_SCANCODE_M, 'm', 0x32),
    KeyRow{SDL_SCANCODE_COMMA, k(',', 0x33), k('<', 0x33), kNone, k(0, 0x33)},
    KeyRow{SDL_SCANCODE_PERIOD, k('.', 0x34), k('>', 0x34), kNone, k(0, 0x34)},
    KeyRow{SDL_SCANCODE_SLASH, k('/', 0x35), k('?', 0x35), kNone, k(0, 0x35)},
    KeyRow{SDL_SCANCODE_SPACE, k(' ', 0x39), k(' ', 0x39), k(' ', 0x39), k(' ', 0x39)},
    KeyRow{SDL_SCANCODE_NONUSBACKSLASH, k('\\', 0x56), k('|', 0x56), kNone, kNone},
    function_key(SDL_SCANCODE_F1, 0x3B, 0x54, 0x5E, 0x68),
    function_key(SDL_SCANCODE_F2, 0x3C, 0x55, 0x5F, 0x69),
    function_key(SDL_SCANCODE_F3, 0x3D, 0x56, 0x60, 0x6A),
    function_key(SDL_SCANCODE_F4, 0x3E, 0x57, 0x61, 0x6B),
    function_key(SDL_SCANCODE_F5, 0x3F, 0x58, 0x62, 0x6C),
    function_key(SDL_SCANCODE_F6, 0x40, 0x59, 0x63, 0x6D),
    function_key(SDL_SCANCODE_F7, 0x41, 0x5A, 0x64, 0x6E),
    function_key(SDL_SCANCODE_F8, 0x42, 0x5B, 0x65, 0x6F),
    function_key(SDL_SCANCODE_F9, 0x43, 0x5C, 0x66, 0x70),
    function_key(SDL_SCANCODE_F10, 0x44, 0x5D, 0x67, 0x71),
    function_key(SDL_SCANCODE_F11, 0x85, 0x87, 0x89, 0x8B),
    function_key(SDL_SCANCODE_F12, 0x86, 0x88, 0x8A, 0x8C),
    grey(SDL_SCANCODE_INSERT, 0x52, 0x92, 0xA2), grey(SDL_SCANCODE_DELETE, 0x53, 0x93, 0xA3),
    grey(SDL_SCANCODE_HOME, 0x47, 0x77, 0x97), grey(SDL_SCANCODE_END, 0x4F, 0x75, 0x9F),
    grey(SDL_SCANCODE_PAGEUP, 0x49, 0x84, 0x99), grey(SDL_SCANCODE_PAGEDOWN, 0x51, 0x76, 0xA1),
    grey(SDL_SCANCODE_UP, 0x48, 0x8D, 0x98), grey(SDL_SCANCODE_DOWN, 0x50, 0x91, 0xA0),
    grey(SDL_SCANCODE_LEFT, 0x4B, 0x73, 0x9B), grey(SDL_SCANCODE_RIGHT, 0x4D, 0x74, 0x9D),
    keypad(SDL_SCANCODE_KP_7, 7, 0x47, 0x77), keypad(SDL_SCANCODE_KP_8, 8, 0x48, 0x8D),
    keypad(SDL_SCANCODE_KP_9, 9, 0x49, 0x84), keypad(SDL_SCANCODE_KP_4, 4, 0x4B, 0x73),
    keypad(SDL_SCANCODE_KP_5, 5, 0x4C, 0x8F), keypad(SDL_SCANCODE_KP_6, 6, 0x4D, 0x74),
    keypad(SDL_SCANCODE_KP_1, 1, 0x4F, 0x75), keypad(SDL_SCANCODE_KP_2, 2, 0x50, 0x91),
    keypad(SDL_SCANCODE_KP_3, 3, 0x51, 0x76), keypad(SDL_SCANCODE_KP_0, 0, 0x52, 0x92),
    KeyRow{SDL_SCANCODE_KP_PERIOD, k(0, 0x53), k('.', 0x53), k(0, 0x93), kNone,
           KeyRow::Kind::keypad},
    KeyRow{SDL_SCANCODE_KP_DIVIDE, k('/', 0x35), k('/', 0x35), k(0, 0x95), k(0, 0xA4)},
    KeyRow{SDL_SCANCODE_KP_MULTIPLY, k('*', 0x37), k('*', 0x37), k(0, 0x96), k(0, 0x37)},
    KeyRow{SDL_SCANCODE_KP_MINUS, k('-', 0x4A), k('-', 0x4A), k(0, 0x8E), k(0, 0x4A)},
    KeyRow{SDL_SCANCODE_KP_PLUS, k('+', 0x4E), k('+', 0x4E), k(0, 0x90), k(0, 0x4E)},
    KeyRow{SDL_SCANCODE_KP_ENTER, k(0x0D, 0x1C), k(0x0D, 0x1C), k(0x0A, 0x1C), k(0, 0xA6)},
};
// clang-format on

const KeyRow* find_row(SDL_Scancode scancode) {
    // The rows are not in scancode order, so they are tried one after another.
    for (const KeyRow& row : kKeys) {
        if (row.scancode == scancode) {
            return &row;
        }
    }
    return nullptr;
}

// Either Alt counts, as KMOD_ALT in key_down covers both.
bool is_alt(SDL_Scancode scancode) {
    return scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_RALT;
}

// Ctrl with Pause or Scroll Lock is Break, for which the BIOS puts 0000h in its buffer.
bool is_break(SDL_Scancode scancode, bool ctrl) {
    return ctrl && (scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_SCROLLLOCK);
}

}  // namespace

std::optional<KeyPress> PcKeyboard::key_down(SDL_Scancode scancode, std::uint16_t modifiers) {
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    // Comes before the look-up because Pause and Scroll Lock have no row and would give nothing.
    // Alt is not asked about, so it does not stop a Break.
    if (is_break(scancode, ctrl)) {
        return k(0, 0);
    }
    const KeyRow* row = find_row(scancode);
    if (row == nullptr) {
        return kNone;
    }
    // With Alt and Ctrl both held this returns first, so the Ctrl column is not reached.
    if (alt) {
        // 0 is a digit like the others, hence >= 0. NumLock and Shift play no part here.
        if (row->keypad_digit >= 0) {
            return keypad_digit_with_alt(row->keypad_digit);
        }
        return row->alt;
    }
    if (ctrl) {
        return row->ctrl;
    }
    // A row has one kind, so at most one of the two swaps below applies. CapsLock with Shift on A
    // turns true back to false and gives 'a'; NumLock with Shift on keypad 7 gives the cursor key.
    bool shifted = shift;
    if (row->kind == KeyRow::Kind::letter && (modifiers & KMOD_CAPS) != 0) {
        shifted = !shifted;
    }
    if (row->kind == KeyRow::Kind::keypad && (modifiers & KMOD_NUM) != 0) {
        shifted = !shifted;
    }
    return shifted ? row->shifted : row->plain;
}

// Typing 3, 0, 0 goes 3, 30, 300 % 256 = 44. Taking the remainder at each digit gives the same
// result as taking it once at the end, and keeps a long run of digits from overflowing. A repeat
// of a held digit counts as another digit.
std::optional<KeyPress> PcKeyboard::keypad_digit_with_alt(int digit) {
    alt_number_ = (alt_number_.value_or(0) * 10 + digit) % 256;
    return kNone;
}

// Letting go of any other key, the digits themselves among them, leaves the number as it is. With
// both Alts held, the first one released ends it.
std::optional<KeyPress> PcKeyboard::key_up(SDL_Scancode scancode) {
    if (!is_alt(scancode) || !alt_number_) {
        return kNone;
    }
    // Copied out before the reset, which lets the next Alt start from no number. The value is 0 to
    // 255, so k() cuts nothing off.
    const int number = *alt_number_;
    alt_number_.reset();
    // The BIOS puts no key in its buffer for a number that makes character 0.
    return number == 0 ? kNone : k(number, 0);
}

}  // namespace accessgate
