/*
 * Builds and reads sequences of text-screen frames for replay, and turns what a replay cost into a
 * report. Frames come either from read_frame_file, which parses hex rows from a stream, or from
 * micro_cases, which computes small before-and-after pairs in code. Both routes write cells
 * through put, with rows and columns counted from 1. changed_cells is the shared measure of
 * difference: it sizes the scroll case and feeds the totals in print_sequence_report. frame_text
 * gives a frame as plain text instead.
 */
#include "replay_frames.h"

#include "text_screen/cp437.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace accessgate::bench {

namespace {

// Accepts upper-case digits only; a lower-case 'a' throws like any other character.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    throw std::runtime_error(std::string("frames file: bad hex digit '") + c + "'");
}

// Reads two characters, so at + 1 must lie inside the text; "1F" gives 1 << 4 | 15 = 31.
std::uint8_t hex_byte(const std::string& text, std::size_t at) {
    return static_cast<std::uint8_t>(hex_digit(text[at]) << 4 | hex_digit(text[at + 1]));
}

void fill(ReplayFrame& frame, Cell cell) {
    frame.cells.fill(cell);
}

// Nothing checks the range here, so callers must keep row and column within the screen. With 80
// columns, row 2 column 1 lands at index 80.
void put(ReplayFrame& frame, int row, int column, std::uint8_t code, std::uint8_t attribute) {
    frame.cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))] =
        Cell{code, TextAttribute{attribute}};
}

// A deterministic letter for a cell, so that the screen is not one long run.
std::uint8_t letter(int row, int column) {
    // Row 1 column 1 gives 10 % 26, the letter 'K', and column 2 gives 'N'. The result is between
    // 'A' and 'Z', never a blank, and scattered_cells depends on that.
    return static_cast<std::uint8_t>('A' + (row * 7 + column * 3) % 26);
}

constexpr std::uint8_t kLightGrey = 0x07;
constexpr std::uint8_t kWhiteOnBlue = 0x1F;

MicroCase full_text_screen() {
    ReplayFrame blank;
    fill(blank, Cell{' ', TextAttribute{kLightGrey}});
    ReplayFrame text = blank;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            put(text, row, column, letter(row, column), kLightGrey);
        }
    }
    return {"full_screen", {blank, text}, kCells};
}

// The count must not exceed kCells, because the loop ends only once that many different cells are
// filled.
MicroCase scattered_cells(int count) {
    ReplayFrame blank;
    fill(blank, Cell{' ', TextAttribute{kLightGrey}});
    ReplayFrame scattered = blank;
    // A fixed linear congruential sequence picks distinct cells.
    std::uint32_t seed = 12345;
    int placed = 0;
    while (placed < count) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a sequence repeat after short periods, so they are shifted out
        // before the remainder is taken.
        const int cell = static_cast<int>((seed >> 8) % kCells);
        const int row = cell / kScreenColumns + 1;
        const int column = cell % kScreenColumns + 1;
        // A cell that is no longer blank was picked earlier; it is passed over without being
        // counted, so exactly count cells differ from the blank frame.
        if (scattered.cell(row, column).code != ' ') {
            continue;
        }
        put(scattered, row, column, letter(row, column), kLightGrey);
        ++placed;
    }
    return {"scattered_" + std::to_string(count), {blank, scattered}, count};
}

MicroCase one_cell() {
    ReplayFrame blank;
    fill(blank, Cell{' ', TextAttribute{kLightGrey}});
    ReplayFrame changed = blank;
    put(changed, 12, 40, 'X', kLightGrey);
    return {"one_cell", {blank, changed}, 1};
}

// Rows 1 to 24 move up by one on a blue background; row 25 holds a line of its own
// that stays, so only the scroll window may move.
MicroCase coloured_scroll() {
    ReplayFrame before;
    fill(before, Cell{' ', TextAttribute{kWhiteOnBlue}});
    const std::string footer = "Row 25 does not scroll";
    for (std::size_t i = 0; i < footer.size(); ++i) {
        put(before, kScreenRows, static_cast<int>(i) + 30, static_cast<std::uint8_t>(footer[i]),
            kWhiteOnBlue);
    }
    for (int row = 1; row <= kScrollWindowRows; ++row) {
        const std::string line = "Line " + std::to_string(row) + " of the scrolling text window";
        for (std::size_t i = 0; i < line.size(); ++i) {
            // The indent varies with the row: row 7 starts at column 1, row 8 at column 2.
            // Neighbouring lines therefore don't align when they move up.
            put(before, row, static_cast<int>(i) + 1 + row % 7, static_cast<std::uint8_t>(line[i]),
                kWhiteOnBlue);
        }
    }
    ReplayFrame after = before;
    // Stops one row short, since the row below the window is the footer and must not be pulled in.
    for (int row = 1; row < kScrollWindowRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell below = before.cell(row + 1, column);
            put(after, row, column, below.code, below.attribute.value);
        }
    }
    for (int column = 1; column <= kScreenColumns; ++column) {
        put(after, kScrollWindowRows, column, ' ', kWhiteOnBlue);
    }
    // Counted rather than computed, because a cell whose new content equals the old one doesn't
    // change.
    return {"scroll_coloured", {before, after}, changed_cells(before, after)};
}

}  // namespace

// Empty lines are skipped between frames only; inside a frame they fail the row length check. An
// empty stream gives an empty vector.
std::vector<ReplayFrame> read_frame_file(std::istream& in) {
    std::vector<ReplayFrame> frames;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        std::istringstream head(line);
        std::string word;
        ReplayFrame frame;
        int visible = 0;
        if (!(head >> word >> frame.at_periods >> frame.cursor_row >> frame.cursor_column >>
              visible) ||
            word != "frame") {
            throw std::runtime_error("frames file: expected a frame line, got '" + line + "'");
        }
        frame.cursor_visible = visible != 0;
        for (int row = 1; row <= kScreenRows; ++row) {
            // The length must match exactly, which keeps the hex_byte reads below in bounds; a
            // trailing carriage return is also rejected. The frame number in the message counts
            // from 0.
            if (!std::getline(in, line) || line.size() != kScreenColumns * 4) {
                throw std::runtime_error("frames file: short row in frame " +
                                         std::to_string(frames.size()));
            }
            for (int column = 1; column <= kScreenColumns; ++column) {
                const std::size_t at = static_cast<std::size_t>(column - 1) * 4;
                put(frame, row, column, hex_byte(line, at), hex_byte(line, at + 2));
            }
        }
        frames.push_back(frame);
    }
    return frames;
}

std::string frame_text(const ReplayFrame& frame, bool blocks_as_blanks) {
    constexpr std::uint8_t kFullBlock = 219;
    constexpr std::uint8_t kBlink = 0x80;
    std::string text;
    for (int row = 1; row <= kScreenRows; ++row) {
        std::string line;
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell& cell = frame.cell(row, column);
            const std::uint8_t code = cell.code;
            const bool painted_blank =
                blocks_as_blanks && code == kFullBlock && (cell.attribute.value & kBlink) == 0;
            line += code == 0 || code == 255 || painted_blank ? std::string_view(" ")
                                                              : cp437_glyph_utf8(code);
        }
        // On an all-blank line the search returns npos, and npos + 1 wraps to 0, so the whole line
        // is erased. The newline is added afterwards, which keeps one line per row.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + '\n';
    }
    return text;
}

// Compares cells only; cursor and time are ignored, so a caller that cares about the cursor must
// check it separately.
int changed_cells(const ReplayFrame& a, const ReplayFrame& b) {
    int changed = 0;
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
        changed += a.cells[i] == b.cells[i] ? 0 : 1;
    }
    return changed;
}

std::vector<MicroCase> micro_cases() {
    return {full_text_screen(), scattered_cells(100), one_cell(), coloured_scroll()};
}

// result.bytes needs at least one entry per frame, in the same order.
void print_sequence_report(std::ostream& out, const std::string& label,
                           const std::vector<ReplayFrame>& frames, const ReplayResult& result) {
    std::size_t total = 0;
    std::size_t after_first = 0;
    std::size_t unchanged_frames = 0;
    std::size_t unchanged_bytes = 0;
    std::size_t max_bytes = 0;
    long changed = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::size_t bytes = result.bytes[i];
        total += bytes;
        max_bytes = std::max(max_bytes, bytes);
        // The first frame has no predecessor to compare with. It counts towards the total and the
        // maximum, but not towards the later figures.
        if (i == 0) {
            continue;
        }
        after_first += bytes;
        const int cells = changed_cells(frames[i - 1], frames[i]);
        changed += cells;
        // A frame that only moves, shows or hides the cursor isn't unchanged, though it adds 0 to
        // the changed cells. A different at_periods alone doesn't matter.
        if (cells == 0 && frames[i - 1].cursor_row == frames[i].cursor_row &&
            frames[i - 1].cursor_column == frames[i].cursor_column &&
            frames[i - 1].cursor_visible == frames[i].cursor_visible) {
            ++unchanged_frames;
            unchanged_bytes += bytes;
        }
    }
    out << label << " frames " << frames.size() << '\n'
        << label << " total_bytes " << total << '\n'
        << label << " first_frame_bytes " << (frames.empty() ? 0 : result.bytes[0]) << '\n'
        << label << " later_bytes " << after_first << '\n'
        << label << " later_changed_cells " << changed << '\n'
        << label << " unchanged_frames " << unchanged_frames << '\n'
        << label << " unchanged_frame_bytes " << unchanged_bytes << '\n'
        << label << " max_frame_bytes " << max_bytes << '\n';
}

}  // namespace accessgate::bench
