#pragma once
// Frame sequences for the output benchmarks: the frames file that accessgate-sim
// writes with --frames, and a few fixed micro-cases. Both replayers (our presenter
// and ncurses) read the same sequences and print the same report, so their figures
// compare line by line.
#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "text_screen/text_screen.h"

namespace accessgate::bench {

inline constexpr int kCells = kScreenRows * kScreenColumns;

struct ReplayFrame {
    std::int64_t at_periods = 0;
    int cursor_row = 1;
    int cursor_column = 1;
    bool cursor_visible = false;
    std::array<Cell, kCells> cells{};

    const Cell& cell(int row, int column) const {
        return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
    }
};

// Reads "frame AT ROW COLUMN VISIBLE" followed by 25 lines of 80 cells, each four
// hex digits (code, attribute). Throws std::runtime_error on a malformed file.
std::vector<ReplayFrame> read_frame_file(std::istream& in);

// The frame's glyphs as 25 lines of UTF-8 with trailing blanks dropped, as
// `tmux capture-pane -p` shows a screen (codes 0 and 255 are blanks). With
// `blocks_as_blanks`, a full block that does not blink is a blank, as our presenter
// paints it (a blank in the block's colour).
std::string frame_text(const ReplayFrame& frame, bool blocks_as_blanks = false);

// Cells that differ between two frames.
int changed_cells(const ReplayFrame& a, const ReplayFrame& b);

// A fixed sequence whose last frame is the one measured; the frames before it set
// the terminal up (the first of them is sent as a full first frame).
struct MicroCase {
    std::string name;
    std::vector<ReplayFrame> frames;
    int measured_cells = 0;  // cells that change in the measured frame
};

// Full text screen, 100 scattered cells, one cell, one-line scroll on a coloured
// background.
std::vector<MicroCase> micro_cases();

// What a replayer measured: bytes[i] is what frame i cost.
struct ReplayResult {
    std::vector<std::size_t> bytes;
};

// Prints the report of a frames-file replay ("key value" lines) to `out`.
void print_sequence_report(std::ostream& out, const std::string& label,
                           const std::vector<ReplayFrame>& frames, const ReplayResult& result);

}  // namespace accessgate::bench
