// The window host's picture without a window: reading console fonts, the VGA's cell
// rules on a font made here, the blink clock, and where the picture goes in a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "os/host_error.h"
#include "text_screen/cp437.h"
#include "window/picture_layout.h"
#include "window/psf_font.h"
#include "window/vga_blink.h"
#include "window/vga_font.h"
#include "window/vga_frame.h"

namespace accessgate {
namespace {

// A PSF1 font of 256 glyphs of 8 x 16 whose glyph g has row r equal to (g + r) & 0xFF,
// and whose table names glyph g for `table[g]` (0xFFFF: nothing), glyph g also for
// U+E000 + g, and a sequence for glyph 0.
std::vector<std::uint8_t> psf1_font(const std::vector<char32_t>& names) {
    // The PSF1 header: two magic bytes, a mode byte whose bit 0x02 announces the Unicode table,
    // and the bytes per glyph, which for this 8-dot width is also the height. Other tests change
    // bytes 2 and 3 to spoil the font.
    std::vector<std::uint8_t> bytes = {0x36, 0x04, 0x02, 16};
    for (int g = 0; g < 256; ++g) {
        for (int r = 0; r < 16; ++r) {
            bytes.push_back(static_cast<std::uint8_t>(g + r));
        }
    }
    // PSF1 table entries are 16-bit words, low byte first.
    auto word = [&](std::uint32_t w) {
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    };
    for (int g = 0; g < 256; ++g) {
        // 0xFFFF can't be written as a name, because in the table it ends a glyph's entry; the
        // entries after it would then belong to the wrong glyphs.
        if (g < static_cast<int>(names.size()) && names[static_cast<std::size_t>(g)] != 0xFFFF) {
            word(static_cast<std::uint32_t>(names[static_cast<std::size_t>(g)]));
        }
        word(0xE000 + static_cast<std::uint32_t>(g));
        // 0xFFFE opens a sequence: 'A' followed by a combining accent. A reader must not take its
        // members as single names, or U+0301 would find glyph 0.
        if (g == 0) {
            word(0xFFFE);
            word('A');
            word(0x0301);
        }
        // Entries carry no glyph number and are matched by position, so a glyph needs its end mark
        // even if it has few names.
        word(0xFFFF);
    }
    return bytes;
}

// The same glyphs as PSF2 with a UTF-8 table that names glyph g for U+0100 + g.
std::vector<std::uint8_t> psf2_font() {
    std::vector<std::uint8_t> bytes;
    auto word = [&](std::uint32_t w) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
        }
    };
    // The PSF2 header is eight 32-bit words, low byte first: magic, version, header size, flags
    // (1: a Unicode table follows), glyph count, bytes per glyph, height and width.
    word(0x864AB572);
    word(0);
    word(32);
    word(1);
    word(256);
    word(16);
    word(16);
    word(8);
    for (int g = 0; g < 256; ++g) {
        for (int r = 0; r < 16; ++r) {
            bytes.push_back(static_cast<std::uint8_t>(g + r));
        }
    }
    for (int g = 0; g < 256; ++g) {
        // U+0100 to U+01FF all take two bytes in UTF-8, so one pattern serves: U+01FF becomes 0xC7
        // 0xBF. The 0xFF that ends each entry can't occur inside UTF-8.
        const char32_t c = 0x100 + static_cast<char32_t>(g);
        bytes.push_back(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
        bytes.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
        bytes.push_back(0xFF);
    }
    return bytes;
}

TEST(PsfFont, ReadsBothVersionsAndTheirUnicodeTables) {
    const PsfFont one = PsfFont::parse(psf1_font({U'A', U'B'}));
    EXPECT_EQ(one.glyph_for(U'A'), 0) << "the sequence after it names nothing";
    EXPECT_EQ(one.glyph_for(U'B'), 1);
    EXPECT_EQ(one.glyph_for(0xE005), 5);
    EXPECT_EQ(one.glyph_for(0x0301), std::nullopt);
    // Row 3 of glyph 7 is 7 + 3 = 10. In the PSF2 font below, row 15 of glyph 255 is 270, which
    // wraps to 14 in a byte.
    EXPECT_EQ(*one.glyph_row(7, 3), 10);

    const PsfFont two = PsfFont::parse(psf2_font());
    EXPECT_EQ(two.width(), 8);
    EXPECT_EQ(two.height(), 16);
    EXPECT_EQ(two.glyph_for(0x1FF), 255);
    EXPECT_EQ(*two.glyph_row(255, 15), 14);
}

TEST(PsfFont, RefusesWhatIsNotAUsableFont) {
    std::vector<std::uint8_t> no_table = psf1_font({});
    // Clears the mode byte, so the table is still in the data but no longer announced.
    no_table[2] = 0;
    std::vector<std::uint8_t> truncated = psf1_font({});
    // The glyphs alone need 4 + 256 * 16 = 4100 bytes, so the cut falls among them, before the
    // table.
    truncated.resize(1000);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "no PSF header"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "no PSF header"},
        {"no table", no_table, "no Unicode table"},
        {"truncated glyphs", truncated, "truncated glyphs"},
    };
    // The message is compared as well as the type, so a font refused for another reason than the
    // one meant fails the test.
    for (const auto& c : cases) {
        try {
            PsfFont::parse(c.bytes);
            ADD_FAILURE() << c.name << " was read";
        } catch (const HostError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
    EXPECT_THROW(PsfFont::load("/nonexistent/font.psf.gz"), HostError);
}

TEST(VgaFont, TakesTheGlyphsThroughTheUnicodeTableAndRefusesOtherSizes) {
    // Glyph 1 shows U+263A (code 1), glyph 2 shows 'A' (code 65).
    const VgaFont font = VgaFont::from(PsfFont::parse(psf1_font({0xFFFF, 0x263A, U'A'})));
    // The lookup goes from the code to its Unicode character and then to the glyph: code 1 is
    // U+263A, glyph 1, whose row 0 is 1. 'A' is glyph 2, whose row 4 is 2 + 4 = 6.
    EXPECT_EQ(font.row_bits(1, 0), 1);
    EXPECT_EQ(font.row_bits('A', 4), 6);
    EXPECT_EQ(font.row_bits('B', 4), 0) << "a code the font lacks is blank";
    EXPECT_GT(font.missing(), 200);

    std::vector<std::uint8_t> tall = psf1_font({U'A'});
    tall[3] = 8;  // the same bytes read as 8-row glyphs
    EXPECT_THROW(VgaFont::from(PsfFont::parse(tall)), HostError);
}

TEST(VgaFrame, NinthColumnCursorAndBlinkFollowTheVga) {
    // Glyph g shows code g, so row r of code c has the bits (c + r) & 0xFF.
    std::vector<char32_t> names;
    for (int code = 0; code < 256; ++code) {
        // Naming glyph g with the character of code g makes glyph number and code equal, so the
        // expected bits can be worked out from the code alone.
        names.push_back(cp437_to_unicode(static_cast<std::uint8_t>(code)));
    }
    const VgaFont font = VgaFont::from(PsfFont::parse(psf1_font(names)));
    ScreenPicture picture;
    // Writes to row 1 only: the cells are stored row by row from index 0, while columns count from
    // 1.
    const auto put = [&](int column, std::uint8_t code, std::uint8_t attribute) {
        picture.cells[static_cast<std::size_t>(column - 1)] = Cell{code, TextAttribute{attribute}};
    };
    put(1, 0xC4, 0x1E);  // a line-drawing code: the 9th column repeats the 8th
    put(2, 0xE0, 0x1E);  // just past them: the 9th column is background
    put(3, 0xBF, 0x1E);  // just before them
    put(4, 'A', 0x9E);   // blinking
    picture.cursor_row = 1;
    picture.cursor_column = 2;
    picture.cursor_visible = true;

    VgaFrame frame(font);
    frame.draw(picture, BlinkPhase{true, true});
    for (int line = 0; line < 16; ++line) {
        // Cells are 9 dots wide, so the ninth dots of columns 1, 2 and 3 are at x = 8, 17 and 26.
        // In a joined code the ninth dot follows bit 0, the glyph's eighth dot. Attribute 0x1E
        // gives colour 0xE for a set dot and 0x1 for the background.
        const auto expected_ninth = [&](std::uint8_t code, bool joined) {
            return joined && ((code + line) & 1) != 0 ? 0xE : 0x1;
        };
        EXPECT_EQ(frame.dot(8, line), expected_ninth(0xC4, true)) << line;
        EXPECT_EQ(frame.dot(26, line), expected_ninth(0xBF, false)) << line;
        const bool cursor_line = line == 13 || line == 14;
        EXPECT_EQ(frame.dot(17, line), cursor_line ? 0xE : 0x1) << line;
        EXPECT_EQ(frame.dot(9 + 7, line), cursor_line || ((0xE0 + line) & 1) ? 0xE : 0x1) << line;
        // x = 27 is the first dot of column 4. Its attribute 0x9E has the blink bit over
        // background 1, so the background here is 0x1 and not 0x9.
        EXPECT_EQ(frame.dot(27, line), ((('A' + line) & 0x80) != 0) ? 0xE : 0x1) << line;
    }
    // The other phases: only the cursor's cell and the blinking cell are drawn again.
    const ChangedCells changed = frame.draw(picture, BlinkPhase{false, false});
    ASSERT_EQ(changed.size(), 1U);
    // Column 3 did not change, but it lies between the cursor's cell and the blinking one, and so
    // short a gap is joined into one span.
    EXPECT_EQ(*changed.begin(), (CellRect{1, 2, 1, 4}));
    for (int line = 0; line < 16; ++line) {
        EXPECT_EQ(frame.dot(27, line), 0x1) << "a blinking glyph is gone: " << line;
        EXPECT_EQ(frame.dot(17, line), 0x1) << "the cursor is off: " << line;
    }
    // Drawing compares with what was drawn last, so the same picture in the same phase reports
    // nothing.
    EXPECT_TRUE(frame.draw(picture, BlinkPhase{false, false}).empty());
}

// A font whose glyph for code c has row r (c + r) & 0xFF.
VgaFont counting_font() {
    std::vector<char32_t> names;
    for (int code = 0; code < 256; ++code) {
        names.push_back(cp437_to_unicode(static_cast<std::uint8_t>(code)));
    }
    return VgaFont::from(PsfFont::parse(psf1_font(names)));
}

TEST(VgaFrame, ScatteredChangesAreSpansOfChangedCellsNotOneRectangle) {
    const VgaFont font = counting_font();
    VgaFrame frame(font);
    ScreenPicture picture;
    // Gives the frame a picture to compare with; the next draw then reports only the cells put
    // below.
    frame.draw(picture, BlinkPhase{});
    const auto put = [&](int row, int column) {
        picture.cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)] =
            Cell{'#', TextAttribute{0x0F}};
    };
    // Put out of order on purpose of the check: the spans must come back sorted by row and then by
    // column.
    put(3, 70);
    put(3, 5);
    put(3, 12);  // 6 unchanged cells after column 5: joined
    put(3, 21);  // 8 after column 12: a span of its own
    put(20, 40);
    put(25, 1);
    const ChangedCells changed = frame.draw(picture, BlinkPhase{});
    EXPECT_EQ(
        std::vector<CellRect>(changed.begin(), changed.end()),
        (std::vector<CellRect>{
            {3, 5, 3, 12}, {3, 21, 3, 21}, {3, 70, 3, 70}, {20, 40, 20, 40}, {25, 1, 25, 1}}));
}

// A scrolled screen: the drawing moved up and only what differs from that drawn, dot for
// dot and pixel for pixel what a fresh drawing gives, the cursor's underline included.
TEST(VgaFrame, AScrollMovesTheDrawingAndDrawsOnlyTheRowsThatCameIn) {
    const VgaFont font = counting_font();
    ScreenPicture before;
    for (std::size_t i = 0; i < before.cells.size(); ++i) {
        // One row further on, i grows by 80 and the code by 80 * 13 = 1040, which is 16 in a byte.
        // Rows one to three apart therefore differ in every column, and the scroll can't be
        // mistaken for another distance.
        before.cells[i] = Cell{static_cast<std::uint8_t>(i * 13 + 5), TextAttribute{0x1E}};
    }
    before.cursor_visible = true;
    before.cursor_row = 10;
    before.cursor_column = 5;
    for (int by = 1; by <= 3; ++by) {
        ScreenPicture after = before;
        // Moves rows 1 + by to 24 up to row 1 and, in the next step, blanks the rows that came in.
        // Row 25 keeps its cells, as it does not scroll.
        std::copy(before.cells.begin() + by * 80, before.cells.begin() + 24 * 80,
                  after.cells.begin());
        std::fill(after.cells.begin() + (24 - by) * 80, after.cells.begin() + 24 * 80,
                  Cell{' ', TextAttribute{0x07}});
        after.cells[7 * 80 + 30] = Cell{'#', TextAttribute{0x4F}};  // written after the scroll
        after.cursor_row = 12;
        after.cursor_column = 7;

        VgaFrame moved(font);
        moved.draw(before, BlinkPhase{});
        const ChangedCells changed = moved.draw(after, BlinkPhase{});
        // A new frame has no earlier drawing to move, so it draws the picture in full and serves
        // as the reference.
        VgaFrame fresh(font);
        fresh.draw(after, BlinkPhase{});
        long wrong = 0;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 720; ++x) {
                wrong += moved.dot(x, y) != fresh.dot(x, y);
            }
        }
        EXPECT_EQ(wrong, 0) << "by " << by;
        EXPECT_EQ(changed.scrolled_rows(), by);
        // The cursor's old place (row 10 moved to 10 - by), its new one, the written
        // cell and the rows that came in.
        std::vector<int> rows;
        for (const CellRect& row : changed) {
            rows.push_back(row.first_row);
        }
        // With by = 2 the cursor's old underline has moved to row 8, where the new '#' is too, so
        // 8 is listed twice until unique removes it: 8, 12, 23, 24.
        std::vector<int> want = {8, 10 - by, 12};
        for (int row = 25 - by; row <= 24; ++row) {
            want.push_back(row);
        }
        std::sort(want.begin(), want.end());
        want.erase(std::unique(want.begin(), want.end()), want.end());
        // The spans are not sorted first, so this also requires them to come in row order; a row
        // with several spans counts once.
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        EXPECT_EQ(rows, want) << "by " << by;

        // In the window: the old picture's pixels moved up, then the changed spans.
        // Whole multiples, and the largest fit, whose rows are not whole numbers of
        // window lines; a picture shrunk below its dot lines is painted again.
        for (const auto& [width, height, aspect, scale, moves] :
             {std::tuple{1920, 1080, Aspect::square, Scale::whole, true},
              std::tuple{720, 400, Aspect::square, Scale::whole, true},
              std::tuple{1920, 1080, Aspect::square, Scale::fit, true},
              std::tuple{1280, 1024, Aspect::crt_4_3, Scale::fit, true},
              std::tuple{1440, 1080, Aspect::crt_4_3, Scale::whole, true},
              std::tuple{640, 350, Aspect::square, Scale::fit, false}}) {
            const PictureLayout layout(width, height, aspect, scale);
            std::uint32_t colours[16];
            for (std::uint32_t i = 0; i < 16; ++i) {
                colours[i] = 0x100 + i;
            }
            // Starts again from the old picture, because the frame above already holds the new one
            // and would report no scroll.
            VgaFrame shown(font);
            shown.draw(before, BlinkPhase{});
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
            std::vector<std::uint32_t> want_pixels = pixels;
            auto* bytes = reinterpret_cast<std::uint8_t*>(pixels.data());
            // The whole screen's area in the window. The stride given to paint is in bytes, four
            // for each pixel.
            const PixelRect all = layout.covering(CellRect{1, 1, 25, 80});
            layout.paint(shown, all, colours, bytes, width * 4);
            const ChangedCells cells = shown.draw(after, BlinkPhase{});
            // At a whole multiple every text row has the same height, so rows up to 24 move as one
            // block. With other scales the heights vary and several copies may be needed.
            if (scale == Scale::whole && aspect == Aspect::square) {
                EXPECT_EQ(layout.row_moves(by, 24).size(), 1U) << "one copy at a whole multiple";
            }
            ASSERT_EQ(layout.move_rows_up(cells.scrolled_rows(), 24, bytes, width * 4), moves);
            if (!moves) {
                continue;
            }
            // Comes after the move: painted earlier, the new cells would be shifted up with the
            // old pixels. The spans also cover the cursor's underline that the move carried along.
            for (const CellRect& row : cells) {
                layout.paint(shown, layout.covering(row), colours, bytes, width * 4);
            }
            layout.paint(fresh, all, colours, reinterpret_cast<std::uint8_t*>(want_pixels.data()),
                         width * 4);
            EXPECT_TRUE(pixels == want_pixels) << width << " x " << height << ", by " << by;
        }
    }
}

TEST(PictureLayout, PaintsEachWindowPixelFromItsDotAndNothingOutsideTheArea) {
    const VgaFont font = counting_font();
    ScreenPicture picture;
    for (std::size_t i = 0; i < picture.cells.size(); ++i) {
        picture.cells[i] = Cell{static_cast<std::uint8_t>(i * 7), TextAttribute{0x1E}};
    }
    VgaFrame frame(font);
    frame.draw(picture, BlinkPhase{});
    std::uint32_t colours[16];
    for (std::uint32_t i = 0; i < 16; ++i) {
        colours[i] = 0x100 + i;
    }
    // Differs from the 16 colours, 0x100 to 0x10F, so a pixel written outside the area is noticed.
    constexpr std::uint32_t kUntouched = 0xDEAD;
    const struct {
        int width;
        int height;
        Aspect aspect;
        Scale scale = Scale::whole;
    } cases[] = {
        {720, 400, Aspect::square},
        {1920, 1080, Aspect::square},
        {720, 540, Aspect::crt_4_3},
        {1920, 1080, Aspect::crt_4_3},
        {640, 480, Aspect::square},
        {1280, 1024, Aspect::square, Scale::fit},
        {1280, 1024, Aspect::crt_4_3, Scale::fit},
        {1920, 1080, Aspect::square, Scale::fit},
        {2160, 1200, Aspect::square},
        {3840, 2160, Aspect::square, Scale::fit},
    };
    for (const auto& c : cases) {
        // An area inside the screen, one that touches its top and right edges, and a single cell.
        for (const CellRect cells :
             {CellRect{7, 11, 9, 30}, CellRect{1, 61, 2, 80}, CellRect{4, 12, 4, 12}}) {
            const PictureLayout layout(c.width, c.height, c.aspect, c.scale);
            const PixelRect p = layout.picture();
            const PixelRect area = layout.covering(cells);
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.width * c.height),
                                              kUntouched);
            layout.paint(frame, area, colours, reinterpret_cast<std::uint8_t*>(pixels.data()),
                         c.width * 4);
            long wrong = 0;
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    const bool inside = x >= area.x && x < area.x + area.width && y >= area.y &&
                                        y < area.y + area.height;
                    // Maps a window pixel back to its dot, rounding down. At 1920 x 1080 and whole
                    // multiples the picture starts at x = 240 and is 1440 wide, so x = 243 shows
                    // dot 3 * 720 / 1440 = 1. The picture's origin counts here, not the area's.
                    const std::uint32_t want = inside
                                                   ? colours[frame.dot((x - p.x) * 720 / p.width,
                                                                       (y - p.y) * 400 / p.height)]
                                                   : kUntouched;
                    wrong += pixels[static_cast<std::size_t>(y * c.width + x)] != want;
                }
            }
            EXPECT_EQ(wrong, 0) << c.width << " x " << c.height << ", to column "
                                << cells.last_column;
        }
    }
}

TEST(VgaBlink, PhasesFollowTheFrameCount) {
    // 70.086 frames a second: the cursor changes every 8 frames, characters every 16.
    EXPECT_EQ(vga_frame_at(kInputClockHz), 70);
    EXPECT_EQ(blink_phase_at(0), (BlinkPhase{true, true}));
    Periods t = 0;
    std::vector<BlinkPhase> phases;
    for (int change = 0; change < 4; ++change) {
        // The change falls exactly on the returned period: one period earlier the old phase still
        // holds.
        const Periods next = next_blink_change(t);
        EXPECT_EQ(blink_phase_at(next - 1), blink_phase_at(t)) << change;
        EXPECT_NE(blink_phase_at(next).cursor_on, blink_phase_at(t).cursor_on) << change;
        EXPECT_EQ(vga_frame_at(next) % 8, 0) << change;
        phases.push_back(blink_phase_at(next));
        t = next;
    }
    // The phases at frames 8, 16, 24 and 32. The cursor flips at each, the characters at 16 and
    // 32, so the pair is back at its start after 32 frames.
    EXPECT_EQ(phases, (std::vector<BlinkPhase>{
                          {false, true}, {true, false}, {false, false}, {true, true}}));
    // About 4.38 cursor blinks a second: 8.76 changes.
    EXPECT_NEAR(static_cast<double>(next_blink_change(0)) / kInputClockHz, 8 / 70.086, 1e-4);
}

TEST(PictureLayout, WholeMultiplesOrTheLargestFitCentred) {
    // At 1920 x 1080 square pixels fit twice: 1440 x 800, centred at (1920 - 1440) / 2 = 240 and
    // (1080 - 800) / 2 = 140. In 4:3 the unit is 720 x 540. A window of 640 x 480 holds no whole
    // multiple, so even Scale::whole shrinks the picture: 640 * 400 / 720 gives 355 lines, rounded
    // down.
    const struct {
        int width;
        int height;
        Aspect aspect;
        PixelRect picture;
        Scale scale = Scale::whole;
    } cases[] = {
        {720, 400, Aspect::square, {0, 0, 720, 400}},
        {1280, 1024, Aspect::square, {280, 312, 720, 400}},
        {1440, 800, Aspect::square, {0, 0, 1440, 800}},
        {1920, 1080, Aspect::square, {240, 140, 1440, 800}},
        {3840, 2160, Aspect::square, {120, 80, 3600, 2000}},
        {1920, 1080, Aspect::crt_4_3, {240, 0, 1440, 1080}},
        {1280, 1024, Aspect::crt_4_3, {280, 242, 720, 540}},
        {640, 480, Aspect::square, {0, 62, 640, 355}},
        // The largest size of the picture's shape: full width on 5:4, full height on 16:9.
        {1280, 1024, Aspect::square, {0, 156, 1280, 711}, Scale::fit},
        {1280, 1024, Aspect::crt_4_3, {0, 32, 1280, 960}, Scale::fit},
        {1920, 1080, Aspect::square, {0, 7, 1920, 1066}, Scale::fit},
        {1920, 1080, Aspect::crt_4_3, {240, 0, 1440, 1080}, Scale::fit},
        {2560, 1440, Aspect::crt_4_3, {320, 0, 1920, 1440}, Scale::fit},
        {720, 400, Aspect::square, {0, 0, 720, 400}, Scale::fit},
        {640, 480, Aspect::square, {0, 62, 640, 355}, Scale::fit},
    };
    for (const auto& c : cases) {
        const PictureLayout layout(c.width, c.height, c.aspect, c.scale);
        EXPECT_EQ(layout.picture(), c.picture)
            << c.width << " x " << c.height << (c.scale == Scale::fit ? " fit" : " whole");
    }
}

// Only the automatic scale depends on full screen; one asked for by name is kept in both.
TEST(PictureLayout, TheWholeScreenIsFilledAndAWindowKeepsWholeMultiples) {
    const struct {
        Scale asked;
        bool fullscreen;
        Scale expected;
    } cases[] = {
        {Scale::automatic, true, Scale::fit},
        {Scale::automatic, false, Scale::whole},
        {Scale::whole, true, Scale::whole},
        {Scale::fit, false, Scale::fit},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolved_scale(c.asked, c.fullscreen), c.expected)
            << "scale " << static_cast<int>(c.asked) << (c.fullscreen ? ", full screen" : "");
    }
}

TEST(PictureLayout, CellsCoverWholeBlocksOfWindowPixels) {
    const PictureLayout doubled(1920, 1080, Aspect::square);
    EXPECT_EQ(doubled.covering(CellRect{1, 1, 1, 1}), (PixelRect{240, 140, 18, 32}));
    // A cell of 9 x 16 dots is 18 x 32 pixels when doubled, so column 80 starts 79 * 18 = 1422 and
    // row 25 starts 24 * 32 = 768 from the picture's corner.
    EXPECT_EQ(doubled.covering(CellRect{25, 80, 25, 80}),
              (PixelRect{240 + 1422, 140 + 768, 18, 32}));
    EXPECT_EQ(doubled.covering(CellRect{}), PixelRect{});
    // 4:3 at 720 wide: 400 lines on 540, so cell rows are 21 or 22 window lines tall.
    const PictureLayout crt(720, 540, Aspect::crt_4_3);
    int total = 0;
    for (int row = 1; row <= 25; ++row) {
        const PixelRect r = crt.covering(CellRect{row, 1, row, 1});
        // Each row must start where the one before ended. A gap would leave old pixels when rows
        // are painted singly, and the heights, 21.6 on average, must add up to 540.
        EXPECT_EQ(r.y, total) << row;
        EXPECT_TRUE(r.height == 21 || r.height == 22) << row;
        total += r.height;
    }
    EXPECT_EQ(total, 540);
}

}  // namespace
}  // namespace accessgate
