/*
 * Drives a TextScreen through cursor moves, prints and line ends, then reads back its cells,
 * cursor, attribute and deferred wrap. The tests rest on one geometry: rows and columns count from
 * 1, rows 1 to 24 scroll, and row 25 stays out of the scrolling. The order of calls matters, since
 * a print into the last cell of row 24 leaves a wrap that the next output carries out and a move
 * cancels. Refused arguments arrive as RuntimeError, which raised_code turns into a number to
 * compare. The last two tests check the text helpers without a screen.
 */
#include "text_screen/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "core/runtime_error.h"

namespace accessgate {
namespace {

std::string row_text(const TextScreen& s, int row) {
    std::string out;
    for (int c = 1; c <= kScreenColumns; ++c) {
        out.push_back(static_cast<char>(s.cell(row, c).code));
    }
    return out;
}

std::string bytes(int n, char c) {
    return std::string(static_cast<std::size_t>(n), c);
}

// Gives 0 when nothing is raised, so one table can hold good and bad calls. An exception of
// another type is not caught here and fails the test.
int raised_code(const std::function<void()>& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.code();
    }
    return 0;
}

struct PrintCase {
    const char* name;
    int row, column;
    int length;
    bool line_end;
    int end_row, end_column;
    bool wrap;
    int text_row, text_column;  // where the first byte ends up
};

TEST(TextScreen, PrintPlacesTextByFitWrapAndScrollRules) {
    // With 14 bytes, column 67 is the last start that fits, since 67 + 13 = 80; from 68 the text
    // moves whole to the next row. 81 bytes fit no row, so they start at the cursor: 76 on row 5
    // and 5 on row 6, which leaves the cursor in column 6.
    const PrintCase cases[] = {
        {"full row 1", 1, 1, 80, false, 2, 1, false, 1, 1},
        {"last cell of row 24 defers the wrap", 24, 80, 1, false, 24, 80, true, 24, 80},
        {"row 25 filled without scrolling", 25, 1, 80, false, 24, 80, true, 25, 1},
        {"fits at column 67 then line end scrolls", 23, 67, 14, true, 24, 1, false, 22, 67},
        {"moved by the fit rule at column 68", 23, 68, 14, true, 24, 1, false, 23, 1},
        {"81 bytes start at the cursor and wrap", 5, 5, 81, false, 6, 6, false, 5, 5},
        {"text filling row 5 then line end skips row 6", 5, 1, 80, true, 7, 1, false, 5, 1},
    };
    for (const auto& c : cases) {
        TextScreen s;
        s.move_cursor(c.row, c.column);
        s.print_text(Text(bytes(c.length, 'x')));
        if (c.line_end) {
            s.print_line_end();
        }
        EXPECT_EQ(s.cursor_row(), c.end_row) << c.name;
        EXPECT_EQ(s.cursor_column(), c.end_column) << c.name;
        EXPECT_EQ(s.wrap_pending(), c.wrap) << c.name;
        EXPECT_EQ(s.cell(c.text_row, c.text_column).code, 'x') << c.name;
        if (c.text_column > 1) {
            EXPECT_EQ(s.cell(c.text_row, c.text_column - 1).code, ' ') << c.name;
        }
    }
}

TEST(TextScreen, DeferredWrapIsCarriedOutByNextOutputAndCancelledByMove) {
    TextScreen s;
    s.move_cursor(24, 80);
    s.print_text(Text("a"));
    EXPECT_TRUE(s.wrap_pending());
    s.print_text(Text("b"));  // scrolls, then writes at row 24, column 1
    EXPECT_EQ(s.cell(23, 80).code, 'a');
    EXPECT_EQ(s.cell(24, 1).code, 'b');

    // Filling row 25 leaves a wrap pending at row 24, column 80. The move must drop it, or it
    // would be carried out before z is written.
    TextScreen frame;
    frame.move_cursor(25, 1);
    frame.print_text(repeat_char(80, 219));
    frame.move_cursor(10, 10);
    frame.print_text(Text("z"));
    EXPECT_EQ(row_text(frame, 25), bytes(80, '\xDB')) << "row 25 scrolled away";
    EXPECT_EQ(frame.cell(10, 10).code, 'z');
}

// The line end first carries out the pending wrap, then does its own work. Each scrolls by one
// row, so the text goes from row 24 to row 22.
TEST(TextScreen, DeferredWrapThenLineEndScrollsTwice) {
    TextScreen s;
    s.move_cursor(24, 1);
    s.print_text(Text(bytes(80, 'w')));
    s.print_line_end();
    EXPECT_EQ(row_text(s, 22), bytes(80, 'w'));
    EXPECT_EQ(row_text(s, 23), bytes(80, ' '));
    EXPECT_EQ(row_text(s, 24), bytes(80, ' '));
    EXPECT_EQ(s.cursor_row(), 24);
}

TEST(TextScreen, LineEndAtTheFootScrollsWindowOnlyAndBlanksInCurrentAttribute) {
    TextScreen s;
    s.move_cursor(1, 1);
    s.print_text(Text("top"));
    s.move_cursor(25, 1);
    s.print_text(Text("foot"));
    s.move_cursor(24, 1);
    s.print_text(Text("last"));
    // Set before the line end because the row that scrolls in takes the attribute current at that
    // moment: background 3 in the high four bits and foreground 2 in the low ones, 0x32.
    s.set_colour(2, 3);
    s.print_line_end();
    EXPECT_EQ(row_text(s, 1).substr(0, 3), "   ") << "row 1 is lost";
    EXPECT_EQ(row_text(s, 23).substr(0, 4), "last");
    EXPECT_EQ(s.cell(24, 1).attribute.value, 0x32);
    EXPECT_EQ(row_text(s, 25).substr(0, 4), "foot");
    s.move_cursor(25, 10);
    s.print_line_end();  // a line end on row 25 scrolls rows 1 to 24 and goes to row 24
    EXPECT_EQ(row_text(s, 22).substr(0, 4), "last");
    EXPECT_EQ(s.cursor_row(), 24);
    EXPECT_EQ(s.cursor_column(), 1);
}

// A line has at most 79 bytes, so it never wraps and costs one line end. The last line end leaves
// 999 on row 23, so row 1 holds 999 - 22 = 977.
TEST(TextScreen, FloodOfThousandLinesLeavesLast23AndBlankFoot) {
    TextScreen s;
    s.clear_screen();
    for (int i = 0; i < 1000; ++i) {
        s.print_text(Text(std::to_string(i) + bytes(76, '.')));
        s.print_line_end();
    }
    EXPECT_EQ(row_text(s, 23).substr(0, 3), "999");
    EXPECT_EQ(row_text(s, 1).substr(0, 3), "977");
    EXPECT_EQ(row_text(s, 24), bytes(80, ' '));
    EXPECT_EQ(row_text(s, 25), bytes(80, ' '));
    EXPECT_EQ(s.cursor_row(), 24);
}

TEST(TextScreen, EmptyTextChangesNothingNotEvenADeferredWrap) {
    TextScreen s;
    s.move_cursor(24, 80);
    s.print_text(Text("a"));
    const auto before = s.version();
    s.print_text(Text());
    s.put_text(Text());
    EXPECT_TRUE(s.wrap_pending());
    EXPECT_EQ(s.version(), before);
}

TEST(TextScreen, ControlBytesAreGlyphs) {
    TextScreen s;
    s.move_cursor(3, 1);
    s.print_text(Text("\x07\x0A\x0D\x08\x09"));
    for (int c = 1; c <= 5; ++c) {
        EXPECT_NE(s.cell(3, c).code, ' ');
    }
    EXPECT_EQ(s.cursor_row(), 3);
    EXPECT_EQ(s.cursor_column(), 6);
}

// Columns 75 to 80 take six digits, so '6' opens row 11; print_text would move all ten there.
TEST(TextScreen, PutTextHasNoFitRule) {
    TextScreen s;
    s.move_cursor(10, 75);
    s.put_text(Text("0123456789"));
    EXPECT_EQ(s.cell(10, 75).code, '0');
    EXPECT_EQ(s.cell(11, 1).code, '6');
}

TEST(TextScreen, SetColourComposesAttributeBits) {
    struct Case {
        std::optional<int> fg, bg;
        std::uint8_t start, expected;
        int error;
    };
    // Foreground 16 is colour 0 with the blink bit, so 16 on 3 gives 0x80 + 0x30 = 0xB0.
    // Background 9 is stored as 1. With 5 on 20 the foreground is already set when the background
    // is refused, so 0x05 stays despite the error.
    const Case cases[] = {
        {1, 0, 0x07, 0x01, 0},
        {15, 0, 0x07, 0x0F, 0},
        {0, 0, 0x07, 0x00, 0},
        {16, 3, 0x07, 0xB0, 0},
        {std::nullopt, 9, 0x07, 0x17, 0},
        {32, std::nullopt, 0x07, 0x07, 5},
        {-1, std::nullopt, 0x07, 0x07, 5},
        {5, 20, 0x07, 0x05, 5},
        {std::nullopt, 16, 0x17, 0x17, 5},
        {7, std::nullopt, 0xF1, 0x77, 0},  // foreground 0-15 clears blink, keeps background
    };
    for (const auto& c : cases) {
        TextScreen s;
        s.set_attribute(TextAttribute{c.start});
        EXPECT_EQ(raised_code([&] { s.set_colour(c.fg, c.bg); }), c.error);
        EXPECT_EQ(s.attribute().value, c.expected)
            << "fg " << c.fg.value_or(-99) << " bg " << c.bg.value_or(-99);
    }
}

// A refused move must leave the cursor where it was, here at row 5, column 6, which no bad
// position shares.
TEST(TextScreen, MoveCursorRangeChecks) {
    const std::pair<int, int> bad[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}};
    for (const auto& position : bad) {
        TextScreen s;
        s.move_cursor(5, 6);
        EXPECT_EQ(raised_code([&] { s.move_cursor(position.first, position.second); }), 5)
            << position.first << "," << position.second;
        EXPECT_EQ(s.cursor_row(), 5);
        EXPECT_EQ(s.cursor_column(), 6);
    }
    TextScreen s;
    s.move_cursor(25, 80);
    EXPECT_EQ(s.cursor_row(), 25);
}

TEST(TextScreen, ClearFillsInCurrentAttributeAndHomesCursor) {
    TextScreen s;
    s.print_text(Text("junk"));
    s.set_colour(0, 0);
    s.clear_screen();
    for (int r = 1; r <= kScreenRows; ++r) {
        for (int c = 1; c <= kScreenColumns; ++c) {
            ASSERT_EQ(s.cell(r, c), (Cell{' ', TextAttribute{0}}));
        }
    }
    EXPECT_EQ(s.cursor_row(), 1);
    EXPECT_EQ(s.cursor_column(), 1);
}

TEST(TextScreen, OpenOnRow25MakesALineEnd) {
    TextScreen s;
    s.open_screen(25, 7);
    EXPECT_EQ(s.cursor_row(), 24);
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_FALSE(s.cursor_visible());
    EXPECT_EQ(s.attribute().value, 0x07);
}

TEST(TextBuilders, RangesAndLengths) {
    EXPECT_TRUE(repeat_char(0, 65).empty());
    EXPECT_EQ(repeat_char(32750, 65).length(), 32750u);
    EXPECT_EQ(char_text(0).length(), 1u);
    EXPECT_EQ(raised_code([] { repeat_char(-1, 65); }), 5);
    EXPECT_EQ(raised_code([] { repeat_char(80, 256); }), 5);
    EXPECT_EQ(raised_code([] { repeat_char(80, -1); }), 5);
    EXPECT_EQ(raised_code([] { repeat_char(32751, 65); }), 15);
    EXPECT_EQ(raised_code([] { char_text(256); }), 5);
}

// Bytes compare as unsigned values, so 0xFF comes after 'a', and a text comes before a longer one
// that it begins. Two halves of 16375 bytes reach the limit of 32750 exactly; one byte more raises
// 15.
TEST(Texts, CompareAndJoin) {
    EXPECT_EQ(compare_text(Text("abc"), Text("abc")), std::strong_ordering::equal);
    EXPECT_NE(compare_text(Text("ABC"), Text("abc")), std::strong_ordering::equal);
    EXPECT_EQ(compare_text(Text("abc"), Text("abc ")), std::strong_ordering::less);
    EXPECT_EQ(compare_text(Text("\xFF"), Text("a")), std::strong_ordering::greater);
    const Text half(std::string(16375, 'h'));
    EXPECT_EQ(join_text(half, half).length(), 32750u);
    EXPECT_EQ(raised_code([&] { join_text(half, join_text(half, Text("x"))); }), 15);
}

}  // namespace
}  // namespace accessgate
