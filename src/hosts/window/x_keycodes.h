#pragma once
// The keys a screen locker passes on, in SDL's terms, for the PC keyboard. An X
// server's keycode is the kernel's key code plus 8 on every Linux X server of today
// (evdev and libinput input, Xvfb, Xwayland), and the kernel's codes name positions
// on the PC keyboard, as SDL's scancodes do.
#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>

#include "screen_lock_rules/locked_key.h"

namespace accessgate {

// SDL_SCANCODE_UNKNOWN for a key the PC keyboard did not have.
SDL_Scancode scancode_of_x_keycode(std::uint8_t keycode);

// The locker's modifier bits as SDL's modifier state.
std::uint16_t sdl_modifiers_of(std::uint8_t locked_modifiers);

}  // namespace accessgate
