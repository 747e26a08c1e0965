#pragma once
// How a terminal's keys map onto the PC keyboard: the escape sequences of cursor,
// editing and function keys (the common xterm, linux console and rxvt forms, in both
// the CSI and the SS3 shape, xterm's forms with Shift, Ctrl and Alt, and whatever
// terminfo names), and the scan codes a US PC keyboard gives with each character.
#include <cstdint>
#include <string>
#include <vector>

#include "core/key_press.h"

namespace accessgate {

struct KeySequence {
    std::string bytes;  // starting with ESC
    KeyPress key;
};

// The sequences every common terminal sends, whatever its terminfo entry says.
std::vector<KeySequence> builtin_key_sequences();

// The key strings of `term`'s terminfo entry (kcuu1, kf1, ...) that start with ESC;
// empty when terminfo does not know `term`.
std::vector<KeySequence> terminfo_key_sequences(const std::string& term);

// The PC scan code of the key that types ASCII character `c` (32-126) on a US
// keyboard, shifted or not; 0 for others.
std::uint8_t scan_code_of_character(std::uint8_t c);

// The key a control byte 0-31 or 127 gives, as a PC keyboard delivers it: Enter 13,
// Tab 9, Backspace 8 (for 8 and 127), Ctrl-letters 1-26 with the letter's scan code,
// NUL as the extended key 0/3.
KeyPress control_key(std::uint8_t byte);

}  // namespace accessgate
