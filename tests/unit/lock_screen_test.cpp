// The screen locker's decisions: which sessions it refuses, where the gate's picture
// goes, when the gate's end unlocks, and the keys it passes as the PC keyboard reads
// them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <map>
#include <string>
#include <vector>

#include "screen_lock_rules/gate_ending.h"
#include "screen_lock_rules/locked_key.h"
#include "screen_lock_rules/output_areas.h"
#include "screen_lock_rules/session_check.h"
#include "window/pc_keyboard.h"
#include "window/x_keycodes.h"

namespace accessgate {
namespace {

// Either variable is enough to refuse, even with DISPLAY set, and the message has to name the one
// that decided. No variables at all, an empty WAYLAND_DISPLAY or a session type such as tty leave
// the session lockable.
TEST(LockScreenSession, WaylandIsRefusedWithItsReason) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::string reason;  // empty: lockable
    };
    const Case cases[] = {
        {{}, ""},
        {{{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, ""},
        {{{"WAYLAND_DISPLAY", ""}}, ""},
        {{{"XDG_SESSION_TYPE", "tty"}}, ""},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, "WAYLAND_DISPLAY is set"},
        {{{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, "XDG_SESSION_TYPE=wayland"},
    };
    for (const Case& c : cases) {
        // Answers as getenv does: nullptr for a variable that is not set, an empty string for one
        // set to nothing, so the empty WAYLAND_DISPLAY case really differs from the one with no
        // environment.
        const auto lookup = [&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        const std::optional<std::string> refusal = wayland_session(lookup);
        if (c.reason.empty()) {
            EXPECT_FALSE(refusal) << *refusal;
        } else {
            // ASSERT leaves the test when there is no refusal, since the lines below dereference
            // it.
            ASSERT_TRUE(refusal) << c.reason;
            EXPECT_NE(refusal->find("Wayland session"), std::string::npos) << *refusal;
            EXPECT_NE(refusal->find(c.reason), std::string::npos) << *refusal;
            EXPECT_EQ(refusal->find('\n'), std::string::npos) << *refusal;
        }
    }
}

TEST(LockScreenOutputs, PictureGoesOnThePrimaryOutputInsideTheRoot) {
    struct Case {
        const char* what;
        std::vector<OutputArea> outputs;
        OutputArea expected;
    };
    // The fields are x, y, width, height and primary. For {1600, 500, 800, 600} the right edge
    // 2400 is cut to 1920 and the bottom 1100 to 1080, which leaves 320 by 580. A primary with
    // some part inside the root wins, then the first such output in list order, not the leftmost;
    // with none, the root itself is the answer, marked primary.
    const Case cases[] = {
        {"no outputs known", {}, {0, 0, 1920, 1080, true}},
        {"the primary second",
         {{0, 0, 1024, 768, false}, {1024, 0, 896, 1080, true}},
         {1024, 0, 896, 1080, true}},
        {"no primary: the first",
         {{1024, 0, 896, 1080, false}, {0, 0, 1024, 768, false}},
         {1024, 0, 896, 1080, false}},
        {"partly outside the root", {{1600, 500, 800, 600, true}}, {1600, 500, 320, 580, true}},
        {"a primary wholly outside is passed over",
         {{2000, 0, 800, 600, true}, {0, 0, 800, 600, false}},
         {0, 0, 800, 600, false}},
        {"none inside: the root", {{3000, 0, 800, 600, true}}, {0, 0, 1920, 1080, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(picture_area(c.outputs, 1920, 1080), c.expected) << c.what;
    }
}

TEST(LockScreenGateEnding, OnlyTheGatesExitZeroUnlocks) {
    struct Case {
        int wait_status;
        AfterGate expected;
        std::string described;
    };
    // W_EXITCODE puts the exit code in the high byte and the signal in the low one, as waitpid
    // reports them. A gate killed by a signal has 0 in its exit byte, so a check of that byte
    // alone would unlock on SIGKILL. W_STOPCODE is neither an exit nor a death and must not unlock
    // either.
    const Case cases[] = {
        {W_EXITCODE(0, 0), AfterGate::unlock, "status 0"},
        {W_EXITCODE(1, 0), AfterGate::restart, "status 1"},      // a run-time error
        {W_EXITCODE(2, 0), AfterGate::restart, "status 2"},      // could not start
        {W_EXITCODE(127, 0), AfterGate::restart, "status 127"},  // could not be run
        {W_EXITCODE(143, 0), AfterGate::restart, "status 143"},  // SIGTERM to the gate
        {W_EXITCODE(0, SIGKILL), AfterGate::restart, "signal 9 (Killed)"},
        {W_EXITCODE(0, SIGSEGV), AfterGate::restart, "signal 11 (Segmentation fault)"},
        {W_STOPCODE(SIGSTOP), AfterGate::restart, "wait status"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(after_gate(c.wait_status), c.expected) << c.described;
        // Only the start of the description is compared; what follows "wait status" is left open.
        EXPECT_TRUE(describe_gate_end(c.wait_status).starts_with(c.described))
            << describe_gate_end(c.wait_status);
    }
}

// restart_delay takes the time the gate ran. Below one second the pause is a full second, not what
// is left of it: 999 ms gives 1000, not 1. Without it a gate that fails at its start would be
// restarted in a tight loop.
TEST(LockScreenGateEnding, AGateThatEndsSoonIsStartedAgainAfterAPause) {
    using std::chrono::milliseconds;
    EXPECT_EQ(restart_delay(milliseconds{0}), milliseconds{1000});
    EXPECT_EQ(restart_delay(milliseconds{999}), milliseconds{1000});
    EXPECT_EQ(restart_delay(milliseconds{1000}), milliseconds{0});
    EXPECT_EQ(restart_delay(milliseconds{600'000}), milliseconds{0});
}

TEST(LockScreenKeys, RecordsRoundTripAndStrayBytesAreRefused) {
    const LockedKey keys[] = {
        {true, 38, 0},
        {false, 38, LockedKey::shift},
        {true, 255,
         LockedKey::shift | LockedKey::ctrl | LockedKey::alt | LockedKey::caps_lock |
             LockedKey::num_lock},
    };
    for (const LockedKey& key : keys) {
        const std::optional<LockedKey> back = decode_locked_key(encode_locked_key(key));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->pressed, key.pressed);
        EXPECT_EQ(back->keycode, key.keycode);
        EXPECT_EQ(back->modifiers, key.modifiers);
    }
    // A record is four bytes: mark, pressed, keycode, modifiers. The first has the wrong mark, the
    // second a pressed byte that is neither 0 nor 1.
    EXPECT_FALSE(decode_locked_key({0x00, 1, 38, 0}));
    EXPECT_FALSE(decode_locked_key({kLockedKeyMark, 2, 38, 0}));
}

// The X keycodes of a Linux X server (the kernel's codes + 8) through the PC keyboard.
TEST(LockScreenKeys, XKeycodesReadAsThePcKeyboard) {
    struct Case {
        std::uint8_t keycode;
        std::uint8_t modifiers;
        std::optional<KeyPress> expected;
    };
    // For the main block the keycode less 8 is the PC scan code: 38 - 8 = 30 = 0x1E for A. Later
    // keys need a mapping: 104 - 8 = 96, yet keypad Enter must read 0x1C, and 95 - 8 = 87 must
    // read 0x85 for F11. Character 0 marks a key known by its scan code alone.
    const Case cases[] = {
        {38, 0, KeyPress{'a', 0x1E}},
        {38, LockedKey::shift, KeyPress{'A', 0x1E}},
        {38, LockedKey::caps_lock, KeyPress{'A', 0x1E}},
        {38, LockedKey::ctrl, KeyPress{0x01, 0x1E}},
        {10, LockedKey::shift, KeyPress{'!', 0x02}},
        {36, 0, KeyPress{0x0D, 0x1C}},   // Return
        {104, 0, KeyPress{0x0D, 0x1C}},  // keypad Enter
        {9, 0, KeyPress{0x1B, 0x01}},    // Escape
        {22, 0, KeyPress{0x08, 0x0E}},   // Backspace
        {111, 0, KeyPress{0, 0x48}},     // the grey Up
        {80, 0, KeyPress{0, 0x48}},      // keypad 8 without Num Lock
        {80, LockedKey::num_lock, KeyPress{'8', 0x48}},
        {95, 0, KeyPress{0, 0x85}},  // F11
        {50, 0, std::nullopt},       // Shift itself
        {133, 0, std::nullopt},      // the Windows key: no PC key
        {0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case has a new keyboard, because one carries state, such as a half-typed Alt code,
        // from key to key.
        PcKeyboard keyboard;
        const std::optional<KeyPress> key =
            keyboard.key_down(scancode_of_x_keycode(c.keycode), sdl_modifiers_of(c.modifiers));
        // Stops unless both are present or both absent, so c.expected can be dereferenced below
        // whenever key holds a value.
        ASSERT_EQ(key.has_value(), c.expected.has_value()) << "keycode " << int(c.keycode);
        if (key) {
            EXPECT_EQ(key->character, c.expected->character) << "keycode " << int(c.keycode);
            EXPECT_EQ(key->scan, c.expected->scan) << "keycode " << int(c.keycode);
        }
    }
}

// Alt held with keypad digits makes the character when Alt is let go: the locker's
// key releases must reach the keyboard too.
TEST(LockScreenKeys, AltWithKeypadDigitsEndsAtAltsRelease) {
    constexpr std::uint8_t kLeftAlt = 64;
    constexpr std::uint8_t kKeypad6 = 85;
    constexpr std::uint8_t kKeypad5 = 84;
    PcKeyboard keyboard;
    const std::uint16_t alt = sdl_modifiers_of(LockedKey::alt);
    // The digits only collect and give no key of their own. Alt's press is not sent: the modifier
    // passed with each digit is what marks it as held.
    EXPECT_FALSE(keyboard.key_down(scancode_of_x_keycode(kKeypad6), alt));
    EXPECT_FALSE(keyboard.key_down(scancode_of_x_keycode(kKeypad5), alt));
    // Letting go of Alt ends the number: 6 * 10 + 5 = 65, the code of 'A'.
    const std::optional<KeyPress> key = keyboard.key_up(scancode_of_x_keycode(kLeftAlt));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->character, 'A');
}

}  // namespace
}  // namespace accessgate
