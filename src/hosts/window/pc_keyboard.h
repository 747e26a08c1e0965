#pragma once
// The PC keyboard as its BIOS read it: each physical key (an SDL scancode names its
// position on a US keyboard) gives a character code and the key's scan code, chosen by
// the shift state. Alt goes before Ctrl, Ctrl before Shift; CapsLock turns Shift over
// for the letters only; NumLock and Shift choose between digits and cursor keys on the
// keypad; Alt held with keypad digits makes the character of that number when Alt is
// let go. The grey cursor keys give character 0 and ignore Shift, as the BIOS's
// standard read hands them out (its 0E0h marker turned into 0); keypad Enter and /
// give the codes of Enter and /. Keys the BIOS put nothing into its buffer for
// (the shift keys themselves, Ctrl with most punctuation) give nothing.
#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>

#include "core/key_press.h"

namespace accessgate {

class PcKeyboard {
  public:
    // A key pressed or repeating, with the modifier and lock state SDL reports.
    std::optional<KeyPress> key_down(SDL_Scancode scancode, std::uint16_t modifiers);
    // A key let go: an Alt after keypad digits gives the character they make.
    std::optional<KeyPress> key_up(SDL_Scancode scancode);

  private:
    std::optional<KeyPress> keypad_digit_with_alt(int digit);

    // The number typed on the keypad while Alt is held, modulo 256.
    std::optional<int> alt_number_;
};

}  // namespace accessgate
