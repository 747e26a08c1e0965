#include "window/x_keycodes.h"

#include <array>
#include <utility>

namespace accessgate {

namespace {

// The X server's keycodes start at the kernel's code 0 plus this.
constexpr int kXKeycodeOffset = 8;

// The kernel's key codes (linux/input-event-codes.h) of the PC keyboard's keys. Codes
// 1 to 88 are the PC's own scan codes of set 1; the keys that the PC's enhanced
// keyboard sent with an E0 prefix have codes of their own from 96 on.
// clang-format off
constexpr std::pair<int, SDL_Scancode> kKernelKeys[] = {
    {1, SDL_SCANCODE_ESCAPE},
    {2, SDL_SCANCODE_1}, {3, SDL_SCANCODE_2}, {4, SDL_SCANCODE_3}, {5, SDL_SCANCODE_4},
    {6, SDL_SCANCODE_5}, {7, SDL_SCANCODE_6}, {8, SDL_SCANCODE_7}, {9, SDL_SCANCODE_8},
    {10, SDL_SCANCODE_9}, {11, SDL_SCANCODE_0}, {12, SDL_SCANCODE_MINUS},
    {13, SDL_SCANCODE_EQUALS}, {14, SDL_SCANCODE_BACKSPACE}, {15, SDL_SCANCODE_TAB},
    {16, SDL_SCANCODE_Q}, {17, SDL_SCANCODE_W}, {18, SDL_SCANCODE_E}, {19, SDL_SCANCODE_R},
    {20, SDL_SCANCODE_T}, {21, SDL_SCANCODE_Y}, {22, SDL_SCANCODE_U}, {23, SDL_SCANCODE_I},
    {24, SDL_SCANCODE_O}, {25, SDL_SCANCODE_P}, {26, SDL_SCANCODE_LEFTBRACKET},
    {27, SDL_SCANCODE_RIGHTBRACKET}, {28, SDL_SCANCODE_RETURN}, {29, SDL_SCANCODE_LCTRL},
    {30, SDL_SCANCODE_A}, {31, SDL_SCANCODE_S}, {32, SDL_SCANCODE_D}, {33, SDL_SCANCODE_F},
    {34, SDL_SCANCODE_G}, {35, SDL_SCANCODE_H}, {36, SDL_SCANCODE_J}, {37, SDL_SCANCODE_K},
    {38, SDL_SCANCODE_L}, {39, SDL_SCANCODE_SEMICOLON}, {40, SDL_SCANCODE_APOSTROPHE},
    {41, SDL_SCANCODE_GRAVE}, {42, SDL_SCANCODE_LSHIFT}, {43, SDL_SCANCODE_BACKSLASH},
    {44, SDL_SCANCODE_Z}, {45, SDL_SCANCODE_X}, {46, SDL_SCANCODE_C}, {47, SDL_SCANCODE_V},
    {48, SDL_SCANCODE_B}, {49, SDL_SCANCODE_N}, {50, SDL_SCANCODE_M}, {51, SDL_SCANCODE_COMMA},
    {52, SDL_SCANCODE_PERIOD}, {53, SDL_SCANCODE_SLASH}, {54, SDL_SCANCODE_RSHIFT},
    {55, SDL_SCANCODE_KP_MULTIPLY}, {56, SDL_SCANCODE_LALT}, {57, SDL_SCANCODE_SPACE},
    {58, SDL_SCANCODE_CAPSLOCK},
    {59, SDL_SCANCODE_F1}, {60, SDL_SCANCODE_F2}, {61, SDL_SCANCODE_F3}, {62, SDL_SCANCODE_F4},
    {63, SDL_SCANCODE_F5}, {64, SDL_SCANCODE_F6}, {65, SDL_SCANCODE_F7}, {66, SDL_SCANCODE_F8},
    {67, SDL_SCANCODE_F9}, {68, SDL_SCANCODE_F10},
    {69, SDL_SCANCODE_NUMLOCKCLEAR}, {70, SDL_SCANCODE_SCROLLLOCK},
    {71, SDL_SCANCODE_KP_7}, {72, SDL_SCANCODE_KP_8}, {73, SDL_SCANCODE_KP_9},
    {74, SDL_SCANCODE_KP_MINUS}, {75, SDL_SCANCODE_KP_4}, {76, SDL_SCANCODE_KP_5},
    {77, SDL_SCANCODE_KP_6}, {78, SDL_SCANCODE_KP_PLUS}, {79, SDL_SCANCODE_KP_1},
    {80, SDL_SCANCODE_KP_2}, {81, SDL_SCANCODE_KP_3}, {82, SDL_SCANCODE_KP_0},
    {83, SDL_SCANCODE_KP_PERIOD}, {86, SDL_SCANCODE_NONUSBACKSLASH},
    {87, SDL_SCANCODE_F11}, {88, SDL_SCANCODE_F12},
    {96, SDL_SCANCODE_KP_ENTER}, {97, SDL_SCANCODE_RCTRL}, {98, SDL_SCANCODE_KP_DIVIDE},
    {100, SDL_SCANCODE_RALT}, {102, SDL_SCANCODE_HOME}, {103, SDL_SCANCODE_UP},
    {104, SDL_SCANCODE_PAGEUP}, {105, SDL_SCANCODE_LEFT}, {106, SDL_SCANCODE_RIGHT},
    {107, SDL_SCANCODE_END}, {108, SDL_SCANCODE_DOWN}, {109, SDL_SCANCODE_PAGEDOWN},
    {110, SDL_SCANCODE_INSERT}, {111, SDL_SCANCODE_DELETE}, {119, SDL_SCANCODE_PAUSE},
};
// clang-format on

}  // namespace

SDL_Scancode scancode_of_x_keycode(std::uint8_t keycode) {
    const int kernel_code = keycode - kXKeycodeOffset;
    for (const auto& [code, scancode] : kKernelKeys) {
        if (code == kernel_code) {
            return scancode;
        }
    }
    return SDL_SCANCODE_UNKNOWN;
}

std::uint16_t sdl_modifiers_of(std::uint8_t locked_modifiers) {
    std::uint16_t modifiers = KMOD_NONE;
    if ((locked_modifiers & LockedKey::shift) != 0) {
        modifiers |= KMOD_LSHIFT;
    }
    if ((locked_modifiers & LockedKey::ctrl) != 0) {
        modifiers |= KMOD_LCTRL;
    }
    if ((locked_modifiers & LockedKey::alt) != 0) {
        modifiers |= KMOD_LALT;
    }
    if ((locked_modifiers & LockedKey::caps_lock) != 0) {
        modifiers |= KMOD_CAPS;
    }
    if ((locked_modifiers & LockedKey::num_lock) != 0) {
        modifiers |= KMOD_NUM;
    }
    return modifiers;
}

}  // namespace accessgate
