// The key decoder: bytes in, PC keys out, time told explicitly.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace accessgate {
namespace {

// Feeds all the bytes before taking a key, then lets the given time pass, if any. The decoder
// belongs to the caller and keeps an unfinished sequence, so a later call can complete it or let
// it time out.
std::vector<KeyPress> decode(KeyDecoder& decoder, std::string_view bytes, int then_ms = 0) {
    for (char c : bytes) {
        decoder.feed(static_cast<std::uint8_t>(c));
    }
    if (then_ms > 0) {
        decoder.timeout(then_ms);
    }
    std::vector<KeyPress> keys;
    while (const auto key = decoder.take()) {
        keys.push_back(*key);
    }
    return keys;
}

// Writes the codes as numbers, since many of them are control characters that would not print: the
// Up key reads (0,72).
std::string describe(const std::vector<KeyPress>& keys) {
    std::string out;
    for (const KeyPress& k : keys) {
        out += "(" + std::to_string(k.character) + "," + std::to_string(k.scan) + ")";
    }
    return out;
}

struct Case {
    const char* name;
    // A string with its own length, so that a case can hold a zero byte, where a plain C string
    // would end.
    std::string bytes;
    std::vector<KeyPress> keys;
};

// The scan code names the physical key and the character what it typed, so 1 and ! share scan code
// 2. Bytes 13 and 10 stay apart as Enter and Ctrl-J, while 127 and 8 both become backspace.
TEST(KeyDecoder, PlainAndControlKeys) {
    const Case cases[] = {
        {"letter", "a", {{'a', 30}}},
        {"capital", "Q", {{'Q', 16}}},
        {"digit and symbol", "1!", {{'1', 2}, {'!', 2}}},
        {"space", " ", {{' ', 57}}},
        {"enter is byte 13 only", "\r", {{13, 28}}},
        {"line feed is Ctrl-J", "\n", {{10, 36}}},
        {"delete byte is backspace", "\x7f", {{8, 14}}},
        {"ctrl-h is backspace", "\b", {{8, 14}}},
        {"tab", "\t", {{9, 15}}},
        {"ctrl-c is a character", "\x03", {{3, 46}}},
        {"ctrl-z is a character", "\x1a", {{26, 44}}},
        {"ctrl-backslash", "\x1c", {{28, 43}}},
        {"nul is extended 0/3", std::string(1, '\0'), {{0, 3}}},
        {"typing order", "ab\r", {{'a', 30}, {'b', 48}, {13, 28}}},
    };
    for (const Case& c : cases) {
        // A new decoder for each case, so that bytes left over from one cannot change the next.
        KeyDecoder decoder;
        EXPECT_EQ(decode(decoder, c.bytes), c.keys)
            << c.name << ": " << describe(decode(decoder, ""));
    }
}

// A character from UTF-8 gets its code page 437 code and scan code 0, as no single PC key stands
// for it: C3 A9 becomes 130. A byte that breaks a sequence is decoded afresh, so C3 followed by a
// still types the a. Those literals are split in two because a hex escape would take the letter in
// as another digit.
TEST(KeyDecoder, Utf8BecomesCodePage437) {
    const Case cases[] = {
        {"e acute", "\xc3\xa9", {{130, 0}}},
        {"pound sign", "\xc2\xa3", {{156, 0}}},
        {"full block", "\xe2\x96\x88", {{219, 0}}},
        {"smiley glyph is code 1", "\xe2\x98\xba", {{1, 0}}},
        {"no code page 437 form: dropped",
         "\xe2\x82\xac"
         "a",
         {{'a', 30}}},
        {"broken sequence dropped, next byte kept",
         "\xc3"
         "a",
         {{'a', 30}}},
        {"stray continuation byte dropped",
         "\x80"
         "b",
         {{'b', 48}}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        EXPECT_EQ(decode(decoder, c.bytes), c.keys) << c.name;
    }
}

// Terminals spell the same key differently, so several sequences lead to one scan code, with
// character 0. A complete but unknown sequence becomes the single key 0/0, which keeps its tail
// from being typed as text. Escape before a letter means Alt, as in 0/45 for Alt-x, but before
// another Escape or Enter it is a key of its own.
TEST(KeyDecoder, ExtendedKeysFromEscapeSequences) {
    const Case cases[] = {
        {"up csi", "\x1b[A", {{0, 72}}},
        {"up ss3", "\x1bOA", {{0, 72}}},
        {"left csi", "\x1b[D", {{0, 75}}},
        {"left ss3", "\x1bOD", {{0, 75}}},
        {"right", "\x1b[C", {{0, 77}}},
        {"down", "\x1bOB", {{0, 80}}},
        {"home xterm", "\x1bOH", {{0, 71}}},
        {"home linux", "\x1b[1~", {{0, 71}}},
        {"end", "\x1b[F", {{0, 79}}},
        {"end vt", "\x1b[4~", {{0, 79}}},
        {"page up", "\x1b[5~", {{0, 73}}},
        {"page down", "\x1b[6~", {{0, 81}}},
        {"insert", "\x1b[2~", {{0, 82}}},
        {"delete", "\x1b[3~", {{0, 83}}},
        {"F1 xterm", "\x1bOP", {{0, 59}}},
        {"F1 linux", "\x1b[[A", {{0, 59}}},
        {"F1 rxvt", "\x1b[11~", {{0, 59}}},
        {"F5 linux", "\x1b[[E", {{0, 63}}},
        {"F5", "\x1b[15~", {{0, 63}}},
        {"F6", "\x1b[17~", {{0, 64}}},
        {"F10", "\x1b[21~", {{0, 68}}},
        {"F11", "\x1b[23~", {{0, 133}}},
        {"F12", "\x1b[24~", {{0, 134}}},
        {"meta-up has no PC key: one unknown key", "\x1b[1;9A", {{0, 0}}},
        {"unknown modified key is one key", "\x1b[7;5~", {{0, 0}}},
        {"unknown then a letter", "\x1b[200~x", {{0, 0}, {'x', 45}}},
        {"alt-x", "\x1bx", {{0, 45}}},
        {"escape twice, then a key", "\x1b\x1b[A", {{27, 1}, {0, 72}}},
        {"escape then enter", "\x1b\r", {{27, 1}, {13, 28}}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        EXPECT_EQ(decode(decoder, c.bytes), c.keys)
            << c.name << ": " << describe(decode(decoder, ""));
    }
}

// xterm's modified keys (CSI 1;m letter and CSI n;m ~, m = 1 + Shift 1 + Alt 2 +
// Ctrl 4) against the codes the PC keyboard gives for the same keys. Shift leaves the
// grey keys' codes alone; Alt wins over Ctrl, and Ctrl over Shift.
TEST(KeyDecoder, ModifiedKeysGiveThePcKeyboardCodes) {
    struct ModifiedCase {
        const char* key;
        std::string plain;          // the unmodified sequence
        std::string modified_form;  // with "%" where the modifier parameter goes
        // The scan codes expected with the modifier held; the character is 0 in all of them.
        int shift, ctrl, alt;
    };
    const ModifiedCase cases[] = {
        {"Up", "\x1b[A", "\x1b[1;%A", 72, 141, 152},
        {"Down", "\x1b[B", "\x1b[1;%B", 80, 145, 160},
        {"Right", "\x1b[C", "\x1b[1;%C", 77, 116, 157},
        {"Left", "\x1b[D", "\x1b[1;%D", 75, 115, 155},
        {"Home", "\x1b[H", "\x1b[1;%H", 71, 119, 151},
        {"End", "\x1b[F", "\x1b[1;%F", 79, 117, 159},
        {"Insert", "\x1b[2~", "\x1b[2;%~", 82, 146, 162},
        {"Delete", "\x1b[3~", "\x1b[3;%~", 83, 147, 163},
        {"Page Up", "\x1b[5~", "\x1b[5;%~", 73, 132, 153},
        {"Page Down", "\x1b[6~", "\x1b[6;%~", 81, 118, 161},
        {"F1", "\x1bOP", "\x1b[1;%P", 84, 94, 104},
        {"F4", "\x1bOS", "\x1b[1;%S", 87, 97, 107},
        {"F5", "\x1b[15~", "\x1b[15;%~", 88, 98, 108},
        {"F10", "\x1b[21~", "\x1b[21;%~", 93, 103, 113},
        {"F11", "\x1b[23~", "\x1b[23;%~", 135, 137, 139},
        {"F12", "\x1b[24~", "\x1b[24;%~", 136, 138, 140},
    };
    // Puts the modifier number in place of the percent sign: the Up form with 5 becomes ESC [ 1 ;
    // 5 A, which is Ctrl-Up and must give 141. A form without a percent sign would make replace
    // throw.
    const auto with = [](std::string form, int modifier) {
        form.replace(form.find('%'), 1, std::to_string(modifier));
        return form;
    };
    for (const ModifiedCase& c : cases) {
        struct Held {
            const char* name;
            int modifier;
            int code;
        };
        // The seven combinations share three codes. For Up, Shift-Ctrl is 1 + 1 + 4 = 6 and gives
        // the Ctrl code 141, while Ctrl-Alt is 1 + 2 + 4 = 7 and gives the Alt code 152.
        const Held held[] = {
            {"Shift", 2, c.shift},        {"Alt", 3, c.alt},         {"Shift-Alt", 4, c.alt},
            {"Ctrl", 5, c.ctrl},          {"Shift-Ctrl", 6, c.ctrl}, {"Ctrl-Alt", 7, c.alt},
            {"Shift-Ctrl-Alt", 8, c.alt},
        };
        // One decoder takes all the sequences of a key in turn, so a sequence that left bytes
        // behind would spoil the next.
        KeyDecoder decoder;
        ASSERT_EQ(decode(decoder, c.plain).size(), 1u) << c.key;
        for (const Held& h : held) {
            const std::string bytes = with(c.modified_form, h.modifier);
            EXPECT_EQ(decode(decoder, bytes),
                      (std::vector<KeyPress>{{0, static_cast<std::uint8_t>(h.code)}}))
                << h.name << "-" << c.key << ": " << describe(decode(decoder, ""));
        }
    }
}

// Sequences given to the constructor are known besides the built-in ones. The first decoder gets a
// made-up sequence, the second those of a terminfo entry; a terminal name that is not found gives
// an empty list.
TEST(KeyDecoder, TerminfoKeysAreKnown) {
    KeyDecoder decoder({{"\x1b[99z", {0, 59}}});
    EXPECT_EQ(decode(decoder, "\x1b[99z"), (std::vector<KeyPress>{{0, 59}}));
    const auto xterm = terminfo_key_sequences("xterm-256color");
    // Needs the xterm-256color entry on the machine that runs the test; without it the checks on
    // that decoder mean nothing.
    ASSERT_FALSE(xterm.empty());
    KeyDecoder from_terminfo(xterm);
    EXPECT_EQ(decode(from_terminfo, "\x1bOu"), (std::vector<KeyPress>{{0, 76}}));  // kb2
    EXPECT_TRUE(terminfo_key_sequences("no-such-terminal").empty());
}

// An Escape byte may be the key or the start of a sequence, so it is held until the timeout has
// passed. One millisecond short of it, pending_ms gives the 1 that is left; once the key is out,
// nothing is pending and it gives no value.
TEST(KeyDecoder, LoneEscapeNeedsItsTimeout) {
    // The same decoder runs through the whole test, so each sequence given up must also leave it
    // ready for the next.
    KeyDecoder decoder;
    EXPECT_TRUE(decode(decoder, "\x1b", kEscapeTimeoutMs - 1).empty());
    EXPECT_EQ(decoder.pending_ms(), 1);
    EXPECT_EQ(decode(decoder, "", 1), (std::vector<KeyPress>{{27, 1}}));
    EXPECT_EQ(decoder.pending_ms(), std::nullopt);

    // Time is counted from the last byte: a sequence arriving slowly still decodes.
    EXPECT_TRUE(decode(decoder, "\x1b", 20).empty());
    EXPECT_TRUE(decode(decoder, "[", 20).empty());
    EXPECT_EQ(decode(decoder, "A"), (std::vector<KeyPress>{{0, 72}}));

    // An unfinished sequence given up is one key, never Escape and its bytes.
    EXPECT_EQ(decode(decoder, "\x1b[1;", kEscapeTimeoutMs), (std::vector<KeyPress>{{0, 0}}));
    EXPECT_EQ(decode(decoder, "\x1b[", kEscapeTimeoutMs), (std::vector<KeyPress>{{0, 0}}));
    // An unfinished character given up is dropped.
    EXPECT_TRUE(decode(decoder, "\xe2\x96", kEscapeTimeoutMs).empty());
    // The z comes out as itself, so the two bytes given up are not still waiting for a third.
    EXPECT_EQ(decode(decoder, "z"), (std::vector<KeyPress>{{'z', 44}}));
}

// A sequence that goes on too long is given up as the key 0/0. The test leaves open how the
// remaining bytes come out, but none may appear as Escape, which would act as a key nobody
// pressed.
TEST(KeyDecoder, OverlongSequenceEndsAsOneKey) {
    KeyDecoder decoder;
    const std::string bytes = "\x1b[" + std::string(40, '1') + "~";
    const auto keys = decode(decoder, bytes);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys[0], (KeyPress{0, 0}));
    for (const KeyPress& k : keys) {
        EXPECT_NE(k.character, 27);
    }
}

}  // namespace
}  // namespace accessgate
