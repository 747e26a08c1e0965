// The PC keyboard of the window host: SDL scancodes and shift states against the keys
// the PC's BIOS put in its buffer.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "window/pc_keyboard.h"

namespace accessgate {
namespace {

// One key press with its shift state. An empty `expected` says the press puts no key in the
// buffer, which differs from a key whose two bytes are both zero, as Ctrl Break gives.
struct Case {
    const char* name;
    SDL_Scancode scancode;
    Uint16 modifiers;
    std::optional<KeyPress> expected;
};

// Takes ints so the tables can mix character literals, hex and decimal without a cast in each row.
// It returns an optional so a row compares directly with what `key_down` returns and with
// `std::nullopt`.
constexpr std::optional<KeyPress> key(int character, int scan) {
    return KeyPress{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)};
}

// Walks one table of single presses, grouped as letters, digits and punctuation, control keys,
// function keys, cursor keys, keypad and keys that give nothing. The modifier word is passed with
// the press, so no earlier Shift or Ctrl press is needed to set the state.
TEST(PcKeyboard, EachShiftStateGivesTheBiosKey) {
    // Ctrl with a letter gives its place in the alphabet whatever CapsLock says: C is 3, Z is 26.
    // CapsLock and Shift cancel each other on letters, as NumLock and Shift do on keypad digits. A
    // key with no character has 0 there and is told apart by its scan code, which can change with
    // the modifier: F1 is 59 plain, 0x54 with Shift and 0x5E with Ctrl.
    const Case cases[] = {
        {"letter", SDL_SCANCODE_A, KMOD_NONE, key('a', 0x1E)},
        {"Shift letter", SDL_SCANCODE_A, KMOD_LSHIFT, key('A', 0x1E)},
        {"CapsLock letter", SDL_SCANCODE_A, KMOD_CAPS, key('A', 0x1E)},
        {"CapsLock and Shift letter", SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, key('a', 0x1E)},
        {"CapsLock leaves digits", SDL_SCANCODE_1, KMOD_CAPS, key('1', 0x02)},
        {"Ctrl letter", SDL_SCANCODE_C, KMOD_LCTRL, key(3, 0x2E)},
        {"Ctrl letter with CapsLock", SDL_SCANCODE_Z, KMOD_RCTRL | KMOD_CAPS, key(26, 0x2C)},
        {"Alt letter", SDL_SCANCODE_X, KMOD_LALT, key(0, 0x2D)},
        {"Alt before Ctrl", SDL_SCANCODE_X, KMOD_LALT | KMOD_LCTRL, key(0, 0x2D)},
        {"Shift digit", SDL_SCANCODE_2, KMOD_LSHIFT, key('@', 0x03)},
        {"Ctrl-2 is NUL", SDL_SCANCODE_2, KMOD_LCTRL, key(0, 0x03)},
        {"Ctrl-6", SDL_SCANCODE_6, KMOD_LCTRL, key(0x1E, 0x07)},
        {"Ctrl-1 gives nothing", SDL_SCANCODE_1, KMOD_LCTRL, std::nullopt},
        {"Alt digit", SDL_SCANCODE_0, KMOD_RALT, key(0, 0x81)},
        {"Shift punctuation", SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT, key('"', 0x28)},
        {"Ctrl-[ is Escape's code", SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, key(0x1B, 0x1A)},
        {"Escape", SDL_SCANCODE_ESCAPE, KMOD_NONE, key(0x1B, 0x01)},
        {"Alt Escape", SDL_SCANCODE_ESCAPE, KMOD_LALT, key(0, 0x01)},
        {"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, key(8, 0x0E)},
        {"Ctrl Backspace", SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, key(0x7F, 0x0E)},
        {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, key(13, 0x1C)},
        {"Ctrl Enter", SDL_SCANCODE_RETURN, KMOD_LCTRL, key(10, 0x1C)},
        {"Shift Tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, key(0, 0x0F)},
        {"Space with Alt", SDL_SCANCODE_SPACE, KMOD_LALT, key(' ', 0x39)},
        {"F1", SDL_SCANCODE_F1, KMOD_NONE, key(0, 59)},
        {"F10", SDL_SCANCODE_F10, KMOD_NONE, key(0, 68)},
        {"Shift F1", SDL_SCANCODE_F1, KMOD_LSHIFT, key(0, 0x54)},
        {"Ctrl F1", SDL_SCANCODE_F1, KMOD_LCTRL, key(0, 0x5E)},
        {"Alt F4", SDL_SCANCODE_F4, KMOD_LALT, key(0, 0x6B)},
        {"F11", SDL_SCANCODE_F11, KMOD_NONE, key(0, 133)},
        {"Alt F12", SDL_SCANCODE_F12, KMOD_LALT, key(0, 0x8C)},
        {"Up", SDL_SCANCODE_UP, KMOD_NONE, key(0, 72)},
        {"Shift Left is Left", SDL_SCANCODE_LEFT, KMOD_LSHIFT, key(0, 75)},
        {"Ctrl Left", SDL_SCANCODE_LEFT, KMOD_LCTRL, key(0, 115)},
        {"Alt Down", SDL_SCANCODE_DOWN, KMOD_LALT, key(0, 0xA0)},
        {"grey keys ignore NumLock", SDL_SCANCODE_HOME, KMOD_NUM, key(0, 71)},
        {"Delete", SDL_SCANCODE_DELETE, KMOD_NONE, key(0, 83)},
        {"Ctrl PgDn", SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL, key(0, 0x76)},
        {"keypad 7 without NumLock", SDL_SCANCODE_KP_7, KMOD_NONE, key(0, 0x47)},
        {"keypad 7 with NumLock", SDL_SCANCODE_KP_7, KMOD_NUM, key('7', 0x47)},
        {"keypad 7 with Shift", SDL_SCANCODE_KP_7, KMOD_LSHIFT, key('7', 0x47)},
        {"keypad 7 with NumLock and Shift", SDL_SCANCODE_KP_7, KMOD_NUM | KMOD_LSHIFT,
         key(0, 0x47)},
        {"keypad 5 without NumLock", SDL_SCANCODE_KP_5, KMOD_NONE, key(0, 0x4C)},
        {"keypad point with NumLock", SDL_SCANCODE_KP_PERIOD, KMOD_NUM, key('.', 0x53)},
        {"Ctrl keypad 4", SDL_SCANCODE_KP_4, KMOD_LCTRL | KMOD_NUM, key(0, 0x73)},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_NONE, key(13, 0x1C)},
        {"keypad slash", SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, key('/', 0x35)},
        {"keypad star with Ctrl", SDL_SCANCODE_KP_MULTIPLY, KMOD_LCTRL, key(0, 0x96)},
        {"Ctrl Break", SDL_SCANCODE_PAUSE, KMOD_LCTRL, key(0, 0)},
        {"Pause alone", SDL_SCANCODE_PAUSE, KMOD_NONE, std::nullopt},
        {"Shift alone", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, std::nullopt},
        {"a key the PC lacks", SDL_SCANCODE_APPLICATION, KMOD_NONE, std::nullopt},
    };
    // A new keyboard for each row keeps digits gathered under Alt, or any other state, from
    // leaking into the next one.
    for (const Case& c : cases) {
        PcKeyboard keyboard;
        EXPECT_EQ(keyboard.key_down(c.scancode, c.modifiers), c.expected) << c.name;
    }
}

// With Alt held, keypad digits build a decimal number and give no key themselves; letting Alt go
// delivers the number as a character with scan code 0. This needs state across calls, so the order
// of presses and releases matters here.
TEST(PcKeyboard, AltKeypadDigitsMakeTheirCharacterWhenAltIsLetGo) {
    struct Sequence {
        const char* name;
        std::vector<SDL_Scancode> digits;
        std::optional<KeyPress> expected;
    };
    // 2, 1, 9 gives 219. 3, 0, 0 gives 300, which wraps to 300 - 256 = 44. A total of 0 gives no
    // key, the same result as typing no digits.
    const Sequence cases[] = {
        {"219 is the full block",
         {SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_9},
         key(219, 0)},
        {"modulo 256", {SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_0}, key(44, 0)},
        {"zero makes no key", {SDL_SCANCODE_KP_0}, std::nullopt},
        {"no digits, no key", {}, std::nullopt},
    };
    for (const Sequence& c : cases) {
        PcKeyboard keyboard;
        EXPECT_EQ(keyboard.key_down(SDL_SCANCODE_LALT, KMOD_LALT), std::nullopt);
        for (SDL_Scancode digit : c.digits) {
            // NumLock is on here, yet Alt takes precedence: the digit must not come out as '2' or
            // the like, neither on its press nor on its release.
            EXPECT_EQ(keyboard.key_down(digit, KMOD_LALT | KMOD_NUM), std::nullopt) << c.name;
            EXPECT_EQ(keyboard.key_up(digit), std::nullopt) << c.name;
        }
        EXPECT_EQ(keyboard.key_up(SDL_SCANCODE_LALT), c.expected) << c.name;
        // A second release without new digits must be silent, which shows that the first one
        // cleared the number.
        EXPECT_EQ(keyboard.key_up(SDL_SCANCODE_LALT), std::nullopt) << "only once: " << c.name;
    }
}

}  // namespace
}  // namespace accessgate
