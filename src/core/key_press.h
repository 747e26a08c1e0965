#pragma once
// One key as the PC keyboard delivers it: a character code (0 for an extended key)
// and the key's scan code.
#include <cstdint>

namespace accessgate {

struct KeyPress {
    std::uint8_t character = 0;  // code page 437 code, 0 for an extended key
    std::uint8_t scan = 0;       // PC keyboard scan code

    bool is_extended() const { return character == 0; }
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// Scan codes the system and its hosts name.
namespace scan_code {
inline constexpr std::uint8_t kEscape = 1;
inline constexpr std::uint8_t kBackspace = 14;
inline constexpr std::uint8_t kTab = 15;
inline constexpr std::uint8_t kEnter = 28;
inline constexpr std::uint8_t kSpace = 57;
inline constexpr std::uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
// The key code given to the NUL byte (Ctrl-@ / Ctrl-Space), an extended key on the PC.
inline constexpr std::uint8_t kNul = 3;
// Any other complete escape sequence: one extended key of this code.
inline constexpr std::uint8_t kUnknownExtended = 0;
}  // namespace scan_code

}  // namespace accessgate
