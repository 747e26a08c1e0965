// The key decoder: bytes in, PC keys out, time told explicitly.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace accessgate {
namespace {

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

std::string describe(const std::vector<KeyPress>& keys) {
    std::string out;
    for (const KeyPress& k : keys) {
        out += "(" + std::to_string(k.character) + "," + std::to_string(k.scan) + ")";
    }
    return out;
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<KeyPress> keys;
};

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
        KeyDecoder decoder;
        EXPECT_EQ(decode(decoder, c.bytes), c.keys)
            << c.name << ": " << describe(decode(decoder, ""));
    }
}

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
        {"ctrl-up is one unknown key", "\x1b[1;5A", {{0, 0}}},
        {"shift-F5 is one unknown key", "\x1b[15;2~", {{0, 0}}},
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

TEST(KeyDecoder, TerminfoKeysAreKnown) {
    KeyDecoder decoder({{"\x1b[99z", {0, 59}}});
    EXPECT_EQ(decode(decoder, "\x1b[99z"), (std::vector<KeyPress>{{0, 59}}));
    const auto xterm = terminfo_key_sequences("xterm-256color");
    ASSERT_FALSE(xterm.empty());
    KeyDecoder from_terminfo(xterm);
    EXPECT_EQ(decode(from_terminfo, "\x1bOu"), (std::vector<KeyPress>{{0, 76}}));  // kb2
    EXPECT_TRUE(terminfo_key_sequences("no-such-terminal").empty());
}

TEST(KeyDecoder, LoneEscapeNeedsItsTimeout) {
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
    EXPECT_EQ(decode(decoder, "z"), (std::vector<KeyPress>{{'z', 44}}));
}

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
