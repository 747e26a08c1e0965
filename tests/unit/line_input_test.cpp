#include "input/line_input.h"

#include <gtest/gtest.h>

#include <string>

#include "input/key_source.h"
#include "sim/sim_host.h"
#include "text_screen/text_screen.h"
#include "text_screen/waiter.h"

namespace accessgate {
namespace {

// A screen and a key source on the simulated host, with keys typed in advance.
class LineInputTest : public ::testing::Test {
  protected:
    void type(const std::string& text) {
        for (char c : text) {
            host.type_key(KeyPress{static_cast<std::uint8_t>(c), 0});
        }
    }
    void press(std::uint8_t scan) { host.type_key(KeyPress{0, scan}); }

    // The login prompt's call, with the cursor at row 10, column 25.
    Text login_entry() {
        // The prompt is 16 characters long, so the entry starts at column 25 + 16 = 41. Forty
        // characters fill the row to column 80, and the next one wraps to row 11.
        screen.move_cursor(10, 25);
        return read_field(screen, keys, Text("ENTER PASSWORD? "),
                          FieldOptions{.masked_echo = true});
    }
    Text plain_entry() { return read_field(screen, keys, std::nullopt, FieldOptions{}); }

    // Rows and columns count from 1 and both ends are included, so 79 to 80 gives two characters.
    std::string row(int r, int from, int to) const {
        std::string out;
        for (int c = from; c <= to; ++c) {
            out.push_back(static_cast<char>(screen.cell(r, c).code));
        }
        return out;
    }

    // The order of these members matters: the waiter is built from the host and the screen, and
    // the key source from the host and the waiter.
    SimHost host;
    TextScreen screen;
    Waiter waiter{host, screen};
    KeySource keys{host, waiter};
};

TEST_F(LineInputTest, LoginPromptEchoesMaskedAndEndsTheLine) {
    type("abc\r");
    EXPECT_EQ(login_entry(), Text("abc"));
    EXPECT_EQ(row(10, 25, 43), "ENTER PASSWORD? ***");
    EXPECT_EQ(screen.cursor_row(), 11);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_FALSE(screen.cursor_visible());
}

TEST_F(LineInputTest, EnterAloneGivesTheEmptyText) {
    type("\r");
    EXPECT_EQ(login_entry(), Text());
    EXPECT_EQ(screen.cursor_row(), 11);
}

// Of 41 characters, the last stands at row 11, column 1. The first backspace clears it and the
// second has to step back to row 10, column 80, leaving 39 characters with the last at column 79.
TEST_F(LineInputTest, WrappedEntryErasesBackAcrossTheRow) {
    type(std::string(41, 'k'));
    host.type_key(KeyPress{8, 14});
    host.type_key(KeyPress{8, 14});
    // Stop before Enter to look at the cursor: the editor waits for the next key.
    EXPECT_THROW(login_entry(), SimDeadlock);
    EXPECT_EQ(row(10, 79, 80), "* ");
    EXPECT_EQ(screen.cell(11, 1).code, ' ');
    EXPECT_EQ(screen.cursor_row(), 10);
    EXPECT_EQ(screen.cursor_column(), 80);
    EXPECT_TRUE(screen.cursor_visible());
}

TEST_F(LineInputTest, FortyFirstCharacterLandsOnTheNextRow) {
    type(std::string(41, 'k'));
    EXPECT_THROW(login_entry(), SimDeadlock);
    EXPECT_EQ(row(10, 41, 80), std::string(40, '*'));
    EXPECT_EQ(screen.cell(11, 1).code, '*');
}

// The 45 characters take 40 cells on row 10 and 5 on row 11. Escape blanks both parts and puts the
// cursor back at column 41, just after the prompt.
TEST_F(LineInputTest, EscapeErasesAWrappedEntry) {
    type(std::string(45, 'k') + "\x1b");
    EXPECT_THROW(login_entry(), SimDeadlock);
    EXPECT_EQ(row(10, 41, 80), std::string(40, ' '));
    EXPECT_EQ(row(11, 1, 5), "     ");
    EXPECT_EQ(screen.cursor_row(), 10);
    EXPECT_EQ(screen.cursor_column(), 41);
}

// Left erases like backspace, while the other extended keys tried here put their character 0 into
// the line. Both kinds have character 0, so the scan code tells them apart.
TEST_F(LineInputTest, EditingKeys) {
    struct Case {
        const char* name;
        std::vector<KeyPress> keys;
        std::string field;
    };
    auto k = [](char c) { return KeyPress{static_cast<std::uint8_t>(c), 0}; };
    const KeyPress left{0, 75}, up{0, 72}, f1{0, 59}, del{0, 83};
    const Case cases[] = {
        {"backspace", {k('a'), k('b'), k(8), k('c')}, "ac"},
        {"left arrow erases", {k('a'), k('b'), left, k('c')}, "ac"},
        {"backspace on empty line", {k(8), left, k(27), k('x')}, "x"},
        {"escape clears", {k('a'), k('b'), k(27), k('z')}, "z"},
        {"other extended keys append 0", {k('a'), up, f1, del}, std::string("a\0\0\0", 4)},
        {"ctrl-c and tab are characters", {k('a'), k(3), k(9), k('b')}, "a\x03\tb"},
    };
    for (const auto& c : cases) {
        for (const KeyPress& key : c.keys) {
            host.type_key(key);
        }
        host.type_key(k('\r'));
        EXPECT_EQ(plain_entry(), Text(c.field)) << c.name;
    }
}

// The line holds 255 characters, and the b is dropped without an echo. The backspace then removes
// the last a, leaving 254. From row 1, column 1, 255 echoes end at row 4, column 15, since 3 * 80
// + 15 = 255.
TEST_F(LineInputTest, FullLineIgnoresTheRest) {
    type(std::string(255, 'a') + "b");
    host.type_key(KeyPress{8, 14});
    type("\r");
    screen.move_cursor(1, 1);
    EXPECT_EQ(plain_entry(), Text(std::string(254, 'a')));
    // 255 echoes from row 1, column 1: the 256th key left no cell behind.
    EXPECT_EQ(screen.cell(4, 16).code, ' ');
}

TEST_F(LineInputTest, KeysTypedBeforeThePromptBecomeTheEntry) {
    type("early\r");
    host.type_key(KeyPress{'x', 0});
    EXPECT_EQ(login_entry(), Text("early"));
    EXPECT_EQ(host.keys_waiting(), 1u) << "the key after Enter stays for later";
}

// Blanks before the field are skipped and those after it are kept. A comma ends the field unless a
// quote opened it; then it runs to the closing quote or the end of the line, and what follows is
// dropped. A quote further in is an ordinary character.
TEST(FieldParsing, FirstFieldOfALine) {
    struct Case {
        std::string line, field;
    };
    const Case cases[] = {
        {"", ""},
        {"  abc", "abc"},
        {"abc  ", "abc  "},
        {"a,b", "a"},
        {",b", ""},
        {"\"ab\"cd", "ab"},
        {"\"ab", "ab"},
        {"ab\"cd", "ab\"cd"},
        {"\t\nx\ty", "x\ty"},
        {"  \"q, r\"  , s", "q, r"},
    };
    for (const auto& c : cases) {
        InputLine line;
        // The copy does not grow its target, so a case's line has to fit in the array; the length
        // is set separately.
        std::copy(c.line.begin(), c.line.end(), line.characters.begin());
        line.length = c.line.size();
        EXPECT_EQ(parse_field(line), Text(c.field)) << "line [" << c.line << "]";
    }
}

// No key gives the empty text and an ordinary key one character. An extended key gives two, a zero
// and the scan code, so F1 with scan code 59 comes as 0 and 3B.
TEST_F(LineInputTest, PollKeyGivesOneKeyPerCallInOrder) {
    EXPECT_EQ(poll_key(keys), Text());
    type("ab");
    host.type_key(KeyPress{0, 59});
    host.type_key(KeyPress{3, 46});
    EXPECT_EQ(poll_key(keys), Text("a"));
    EXPECT_EQ(poll_key(keys), Text("b"));
    EXPECT_EQ(poll_key(keys), Text(std::string("\0\x3B", 2)));
    EXPECT_EQ(poll_key(keys), Text("\x03"));
    EXPECT_EQ(poll_key(keys), Text());
}

// The poll and the editor take from the same key source, so a key goes to whichever asks first.
TEST_F(LineInputTest, KeyTakenByPollIsNotSeenByTheEditor) {
    type("pq\r");
    EXPECT_EQ(poll_key(keys), Text("p"));
    EXPECT_EQ(plain_entry(), Text("q"));
}

}  // namespace
}  // namespace accessgate
