/*
 * Turns the bytes a program sends to a terminal into a grid of cells, and compares that grid with
 * the text screen it should show. feed() takes the bytes in pieces of any length, holds an
 * unfinished escape sequence or UTF-8 character in pending_, and passes each finished one to
 * print(), control(), escape() or csi(). These share the cursor, the scroll region from top_ to
 * bottom_, the pen_ that new characters copy, and wrap_pending_. Input the emulator does not know
 * is recorded in unknown_ instead of stopping it. screen_mismatch() then reads the cells and
 * describes the differences as text.
 */
#include "terminal_test_emulator.h"

#include <algorithm>

#include "text_screen/cp437.h"

namespace accessgate::testing {

namespace {
constexpr char kEsc = '\x1b';
// The screen's last row: a scroll that moves it moved the real terminal.
constexpr int kScreenRowsForScrollCheck = 25;
}  // namespace

// Rows and columns count from 1 throughout. The tab stops have one entry more than there are
// columns, so that a column is its own index and entry 0 stays unused. The stops start at columns
// 6, 11, 16 and so on.
TerminalEmulator::TerminalEmulator(EmulatorOptions options)
    : options_(options),
      cells_(static_cast<std::size_t>(options.rows) * options.columns),
      bottom_(options.rows) {
    tab_stops_.resize(options.columns + 1, false);
    for (int c = 6; c <= options.columns; c += 5) {
        tab_stops_[c] = true;
    }
}

// Cells lie row after row in one vector. With 80 columns, row 2 column 3 is index 80 + 2 = 82.
// Nothing checks the range, so callers must clamp the row and column first.
EmulatedCell& TerminalEmulator::at(int row, int column) {
    return cells_[static_cast<std::size_t>(row - 1) * options_.columns + (column - 1)];
}

const EmulatedCell& TerminalEmulator::cell(int row, int column) const {
    return cells_[static_cast<std::size_t>(row - 1) * options_.columns + (column - 1)];
}

// The cell that erasing and scrolling leave behind. It takes the pen's background only where the
// emulated terminal erases in the current colour. Bold, blink and the foreground are not carried
// over in either case.
EmulatedCell TerminalEmulator::blank() const {
    EmulatedCell cell;
    if (options_.back_color_erase) {
        cell.background = pen_.background;
    }
    return cell;
}

// Compares only the colours, bold and blink. The pen is a whole cell, but its character means
// nothing here, as print() overwrites it.
bool TerminalEmulator::attributes_reset() const {
    return pen_.foreground == EmulatedColour{} && pen_.background == EmulatedColour{} &&
           !pen_.bold && !pen_.blink;
}

std::string TerminalEmulator::row_text(int row) const {
    std::string out;
    for (int column = 1; column <= options_.columns; ++column) {
        append_utf8(out, cell(row, column).ch);
    }
    return out;
}

// Keeps the top left part that both sizes share. The copy has to finish before options_ changes,
// because cell() works out its index from the old column count. The scroll region becomes the
// whole screen again and the cursor is pulled inside it.
void TerminalEmulator::resize(int rows, int columns) {
    std::vector<EmulatedCell> cells(static_cast<std::size_t>(rows) * columns);
    for (int r = 1; r <= std::min(rows, options_.rows); ++r) {
        for (int c = 1; c <= std::min(columns, options_.columns); ++c) {
            cells[static_cast<std::size_t>(r - 1) * columns + (c - 1)] = cell(r, c);
        }
    }
    cells_ = std::move(cells);
    options_.rows = rows;
    options_.columns = columns;
    // Columns gained by widening have no tab stops until the program sets some.
    tab_stops_.resize(columns + 1, false);
    top_ = 1;
    bottom_ = rows;
    row_ = std::min(row_, rows);
    column_ = std::min(column_, columns);
    wrap_pending_ = false;
}

// While pending_ holds anything, each byte belongs to it and is not looked at as a character of
// its own. This is what lets a sequence be split at any point between two calls.
void TerminalEmulator::feed(std::string_view bytes) {
    for (char ch : bytes) {
        const auto byte = static_cast<std::uint8_t>(ch);
        if (!pending_.empty()) {
            pending_.push_back(ch);
            if (pending_[0] == kEsc) {
                const std::size_t n = pending_.size();
                const char second = pending_[1];
                bool complete = false;
                if (second == '[') {
                    // The '[' is itself within 0x40 to 0x7E, so without the length check "\x1b["
                    // would count as finished before its parameters arrive.
                    complete = n >= 3 && byte >= 0x40 && byte <= 0x7E;
                } else if (second == '(' || second == ')') {
                    complete = n == 3;
                } else {
                    complete = true;
                }
                if (complete) {
                    // The sequence is taken out and pending_ emptied before it is carried out, so
                    // that the next byte starts afresh.
                    const std::string sequence = std::move(pending_);
                    pending_.clear();
                    if (second == '[') {
                        csi(sequence);
                    } else {
                        escape(sequence);
                    }
                }
            } else if (const auto decoded = decode_utf8(pending_)) {
                pending_.clear();
                print(decoded->value);
            } else if (!utf8_incomplete(pending_)) {
                // Bytes that neither decode nor could still become a character are recorded once
                // and dropped together.
                unknown_.push_back("bad UTF-8");
                pending_.clear();
            }
            continue;
        }
        if (ch == kEsc) {
            pending_.push_back(ch);
        } else if (byte < 0x20 || byte == 0x7F) {
            control(byte);
        } else if (byte < 0x80) {
            print(byte);
        } else {
            pending_.push_back(ch);
        }
    }
}

// A wrap left over from the last column is carried out here, before the cell is chosen, so the new
// character lands at the start of the next line. Without auto-wrap the cursor stays in the last
// column and further characters overwrite that cell.
void TerminalEmulator::print(char32_t ch) {
    if (wrap_pending_ && auto_wrap_) {
        column_ = 1;
        line_feed();
    }
    wrap_pending_ = false;
    EmulatedCell& target = at(row_, column_);
    target = pen_;
    target.ch = ch;
    last_ = ch;
    if (column_ < options_.columns) {
        ++column_;
    } else if (auto_wrap_) {
        // With deferred wrap, filling the last column moves nothing yet: a full bottom line does
        // not scroll until another character comes. Otherwise the cursor goes to the next line at
        // once, which scrolls if it was on the bottom line.
        if (options_.deferred_wrap) {
            wrap_pending_ = true;
        } else {
            column_ = 1;
            line_feed();
        }
    }
}

void TerminalEmulator::control(std::uint8_t byte) {
    switch (byte) {
        case '\r':
            column_ = 1;
            wrap_pending_ = false;
            break;
        case '\n':
            line_feed();
            wrap_pending_ = false;
            break;
        case '\b':
            if (column_ > 1) {
                --column_;
            }
            wrap_pending_ = false;
            break;
        case '\a':
            ++bells_;
            break;
        case '\t':
            tab_forward(1);
            break;
        case 0x0E:
        case 0x0F:
            break;  // character set shifts: nothing to show
        default:
            unknown_.push_back("control " + std::to_string(byte));
    }
}

// Scrolls only when the cursor is on the region's last row. Below the region it moves down and
// stops at the last row of the terminal without scrolling. The column is kept, and wrap_pending_
// is left for the callers to clear.
void TerminalEmulator::line_feed() {
    if (row_ == bottom_) {
        scroll_up(top_, bottom_, 1);
    } else if (row_ < options_.rows) {
        ++row_;
    }
}

// The mirror of line_feed(): it scrolls down on the region's first row, and above the region it
// stops at row 1.
void TerminalEmulator::reverse_index() {
    if (row_ == top_) {
        scroll_down(top_, bottom_, 1);
    } else if (row_ > 1) {
        --row_;
    }
}

void TerminalEmulator::tab_forward(int n) {
    // To the next stop, or to the last column where there is none.
    for (int i = 0; i < n; ++i) {
        // Moves at least one column, so a tab on a stop goes on to the next: from 6 to 11. The
        // column is compared before the stop is looked up, because from the last column the step
        // leads one past the end of tab_stops_.
        do {
            ++column_;
        } while (column_ < options_.columns && !tab_stops_[column_]);
        column_ = std::min(column_, options_.columns);
    }
    wrap_pending_ = false;
}

// From column 13 with the initial stops, one step back gives 11, the next 6 and the next 1, where
// it stays.
void TerminalEmulator::tab_back(int n) {
    for (int i = 0; i < n && column_ > 1; ++i) {
        do {
            --column_;
        } while (column_ > 1 && !tab_stops_[column_]);
    }
    wrap_pending_ = false;
}

// Counts one screen scroll for a call, whatever n is, if the region includes the row being
// watched. A count larger than the region is cut to its height and blanks all of it.
void TerminalEmulator::scroll_up(int top, int bottom, int n) {
    if (top <= kScreenRowsForScrollCheck && kScreenRowsForScrollCheck <= bottom) {
        ++screen_scrolls_;
    }
    n = std::min(n, bottom - top + 1);
    // Goes from the top down so that each row is copied from one not yet overwritten.
    // scroll_down() goes from the bottom up for the same reason.
    for (int r = top; r <= bottom; ++r) {
        for (int c = 1; c <= options_.columns; ++c) {
            at(r, c) = r + n <= bottom ? cell(r + n, c) : blank();
        }
    }
}

void TerminalEmulator::scroll_down(int top, int bottom, int n) {
    if (top <= kScreenRowsForScrollCheck && kScreenRowsForScrollCheck <= bottom) {
        ++screen_scrolls_;
    }
    n = std::min(n, bottom - top + 1);
    for (int r = bottom; r >= top; --r) {
        for (int c = 1; c <= options_.columns; ++c) {
            at(r, c) = r - n >= top ? cell(r - n, c) : blank();
        }
    }
}

void TerminalEmulator::escape(std::string_view sequence) {
    if (sequence == "\x1bM") {
        reverse_index();
        wrap_pending_ = false;
    } else if (sequence == "\x1bH") {
        tab_stops_[column_] = true;
    } else if (sequence == "\x1b=" || sequence == "\x1b>" || sequence == "\x1b(B") {
        // keypad modes and the ASCII character set: nothing to show
    } else {
        // Recorded without its leading escape byte, so that it can be read in a test's message.
        unknown_.emplace_back(sequence.substr(1));
    }
}

// Expects a complete sequence from feed(): two bytes of introducer, the parameters and one final
// byte. For "\x1b[3;7H" the body is "3;7" and the final byte 'H'.
void TerminalEmulator::csi(std::string_view sequence) {
    std::string_view body = sequence.substr(2, sequence.size() - 3);
    const char final_byte = sequence.back();
    bool is_private = false;
    if (!body.empty() && body[0] == '?') {
        is_private = true;
        body.remove_prefix(1);
    }
    std::vector<int> params;
    // -1 marks a parameter that was left out. "3;" gives 3 and -1, and an empty body gives a
    // single -1, so params is never empty.
    int value = -1;
    for (char c : body) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (c == ';') {
            params.push_back(value);
            value = -1;
        } else {
            unknown_.emplace_back(sequence.substr(1));
            return;
        }
    }
    params.push_back(value);
    // For counts and positions, where a zero or missing parameter means the default. raw() keeps
    // the two apart for commands where 0 is a value of its own.
    const auto param = [&](std::size_t i, int fallback) {
        return i < params.size() && params[i] > 0 ? params[i] : fallback;
    };
    const auto raw = [&](std::size_t i) { return i < params.size() ? params[i] : -1; };
    const int n = param(0, 1);
    const auto erase = [&](int row, int from, int to) {
        for (int c = from; c <= to; ++c) {
            at(row, c) = blank();
        }
    };
    if (is_private) {
        if (final_byte == 'h' || final_byte == 'l') {
            const bool on = final_byte == 'h';
            for (int p : params) {
                if (p == 7) {
                    auto_wrap_ = on;
                } else if (p == 25) {
                    // Modes 1 and 12 are accepted without effect. Any other unknown mode records
                    // the whole sequence, and the remaining modes in it are still applied.
                    cursor_visible_ = on;
                } else if (p != 12 && p != 1) {
                    unknown_.emplace_back(sequence.substr(1));
                }
            }
        } else if (final_byte != 'c') {
            unknown_.emplace_back(sequence.substr(1));
        }
        return;
    }
    switch (final_byte) {
        case 'm':
            sgr(params);
            return;
        case 'H':
        case 'f':
            row_ = std::clamp(param(0, 1), 1, options_.rows);
            column_ = std::clamp(param(1, 1), 1, options_.columns);
            break;
        case 'A':
            // The margin stops the cursor only if it starts on or below it. With a region of rows
            // 5 to 20, ten up from row 8 ends at 5, but from row 3 at 1. Moving down treats
            // bottom_ the same way.
            row_ = std::max(row_ - n, row_ >= top_ ? top_ : 1);
            break;
        case 'B':
            row_ = std::min(row_ + n, row_ <= bottom_ ? bottom_ : options_.rows);
            break;
        case 'C':
            column_ = std::min(column_ + n, options_.columns);
            break;
        case 'D':
            column_ = std::max(column_ - n, 1);
            break;
        case 'G':
            column_ = std::clamp(n, 1, options_.columns);
            break;
        case 'd':
            row_ = std::clamp(n, 1, options_.rows);
            break;
        case 'J': {
            const int mode = std::max(raw(0), 0);
            for (int r = 1; r <= options_.rows; ++r) {
                const bool below = r > row_ || (r == row_ && mode == 0);
                const bool above = r < row_ || (r == row_ && mode == 1);
                if (mode == 2 || (mode == 0 && below) || (mode == 1 && above)) {
                    if (r == row_ && mode == 0) {
                        erase(r, column_, options_.columns);
                    } else if (r == row_ && mode == 1) {
                        erase(r, 1, column_);
                    } else {
                        erase(r, 1, options_.columns);
                    }
                }
            }
            return;  // erasing leaves the cursor and its wrap state alone
        }
        case 'K': {
            const int mode = std::max(raw(0), 0);
            // Mode 0 erases from the cursor to the end of the row, mode 1 from the start up to and
            // including the cursor, and mode 2 the whole row.
            erase(row_, mode == 0 ? column_ : 1, mode == 1 ? column_ : options_.columns);
            return;
        }
        case 'X':
            // Stops at the row's end: ten characters from column 78 of 80 erase only 78 to 80.
            erase(row_, column_, std::min(options_.columns, column_ + n - 1));
            wrap_pending_ = false;
            return;
        case 'b':
            // As tmux does: only a character of 7-bit ASCII is repeated. A repeat of any
            // other is an error of the sender here, where tmux silently drops it.
            if (last_ >= 0x80) {
                unknown_.push_back("rep of a character outside 7-bit ASCII");
                return;
            }
            // Repeats go through print(), so they wrap and scroll like characters that were sent.
            for (int i = 0; i < n; ++i) {
                print(last_);
            }
            return;
        case 'r': {
            const int top = param(0, 1);
            const int bottom = std::min(param(1, options_.rows), options_.rows);
            // A region needs at least two rows. A smaller or reversed one is ignored and the
            // cursor stays; a valid one also sends the cursor home.
            if (top < bottom) {
                top_ = top;
                bottom_ = bottom;
                row_ = 1;
                column_ = 1;
            }
            break;
        }
        case 'I':
            tab_forward(n);
            return;
        case 'Z':
            tab_back(n);
            return;
        case 'g':
            if (std::max(raw(0), 0) == 3) {
                std::fill(tab_stops_.begin(), tab_stops_.end(), false);
            } else if (std::max(raw(0), 0) == 0) {
                tab_stops_[column_] = false;
            } else {
                unknown_.emplace_back(sequence.substr(1));
            }
            return;
        case 'S':
            scroll_up(top_, bottom_, n);
            return;
        case 'T':
            scroll_down(top_, bottom_, n);
            return;
        case 'h':
        case 'l':
            if (raw(0) != 34) {
                unknown_.emplace_back(sequence.substr(1));
            }
            return;
        default:
            unknown_.emplace_back(sequence.substr(1));
            return;
    }
    // Reached only by the cases that break, the cursor moves and the setting of the region. Those
    // that return decide about the pending wrap themselves.
    wrap_pending_ = false;
}

// A parameter left out counts as 0, so "\x1b[m" resets the pen.
void TerminalEmulator::sgr(const std::vector<int>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int p = std::max(params[i], 0);
        // Reads the colour that follows 38 or 48 and moves i over what it used. In 38;5;208;1 it
        // takes 5 and 208, and the loop goes on with 1 as bold. An unknown form ends the loop, as
        // its numbers could be mistaken for attributes.
        const auto extended = [&](EmulatedColour& colour) {
            if (i + 2 < params.size() && params[i + 1] == 5) {
                colour = {EmulatedColour::Kind::indexed, params[i + 2]};
                i += 2;
            } else if (i + 4 < params.size() && params[i + 1] == 2) {
                colour = {EmulatedColour::Kind::rgb, 0, static_cast<std::uint8_t>(params[i + 2]),
                          static_cast<std::uint8_t>(params[i + 3]),
                          static_cast<std::uint8_t>(params[i + 4])};
                i += 4;
            } else {
                unknown_.push_back("sgr 38/48 form");
                i = params.size();
            }
        };
        if (p == 0) {
            pen_ = EmulatedCell{};
        } else if (p == 1) {
            pen_.bold = true;
        } else if (p == 22) {
            pen_.bold = false;
        } else if (p == 5) {
            pen_.blink = true;
        } else if (p == 25) {
            pen_.blink = false;
        } else if (p >= 30 && p <= 37) {
            pen_.foreground = {EmulatedColour::Kind::indexed, p - 30};
        } else if (p >= 90 && p <= 97) {
            // The bright colours follow the eight normal ones: 90 becomes index 8 and 97 becomes
            // 15.
            pen_.foreground = {EmulatedColour::Kind::indexed, p - 90 + 8};
        } else if (p >= 40 && p <= 47) {
            pen_.background = {EmulatedColour::Kind::indexed, p - 40};
        } else if (p >= 100 && p <= 107) {
            pen_.background = {EmulatedColour::Kind::indexed, p - 100 + 8};
        } else if (p == 39) {
            pen_.foreground = {};
        } else if (p == 49) {
            pen_.background = {};
        } else if (p == 38) {
            extended(pen_.foreground);
        } else if (p == 48) {
            extended(pen_.background);
        } else {
            unknown_.push_back("sgr " + std::to_string(p));
        }
    }
}

}  // namespace accessgate::testing

namespace accessgate::testing {

// The colour a cell should have for the PC colour pc in each mode. With eight colours only the low
// three bits remain, and screen_mismatch() looks for a bright foreground in the bold attribute
// instead. Without colours the terminal's default is expected.
EmulatedColour expected_colour(ColourMode mode, int pc) {
    switch (mode) {
        case ColourMode::direct: {
            const Rgb rgb = vga_rgb(pc);
            return {EmulatedColour::Kind::rgb, 0, rgb.r, rgb.g, rgb.b};
        }
        case ColourMode::indexed256:
            return {EmulatedColour::Kind::indexed, xterm256_index(pc)};
        case ColourMode::ansi16:
            return {EmulatedColour::Kind::indexed, ansi_colour(pc)};
        case ColourMode::ansi8:
            return {EmulatedColour::Kind::indexed, ansi_colour(pc) & 7};
        case ColourMode::none:
            break;
    }
    return {};
}

namespace {

constexpr std::uint8_t kFullBlockCode = 219;

std::string describe(const EmulatedColour& colour) {
    switch (colour.kind) {
        case EmulatedColour::Kind::default_colour:
            return "default";
        case EmulatedColour::Kind::indexed:
            return "#" + std::to_string(colour.index);
        case EmulatedColour::Kind::rgb:
            return "rgb(" + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," +
                   std::to_string(colour.b) + ")";
    }
    return {};
}

}  // namespace

// Returns an empty string when the screens agree. The terminal must have at least kScreenRows rows
// and kScreenColumns columns, since cell() does not check its range.
std::string screen_mismatch(const TerminalEmulator& terminal, const TextScreen& screen,
                            ColourMode mode, bool skip_last_cell) {
    std::string out;
    int reported = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            if (skip_last_cell && row == kScreenRows && column == kScreenColumns) {
                continue;
            }
            const Cell& want = screen.cell(row, column);
            const EmulatedCell& got = terminal.cell(row, column);
            char32_t glyph = cp437_to_unicode(want.code);
            int fg = want.attribute.foreground();
            int bg = want.attribute.background();
            // A full block covers its cell, so a space on the block's foreground colour looks the
            // same and is accepted. A blinking block is not, because a space has nothing that
            // could blink.
            if (want.code == kFullBlockCode && !want.attribute.blink() && got.ch == U' ') {
                // Painted: a blank whose background is the block's colour.
                glyph = U' ';
                bg = fg;
            }
            // A space and a no-break space look alike and count as equal. On a blank cell only the
            // background is compared, as foreground, bold and blink would not show.
            const bool blank = glyph == U' ' || glyph == U'\u00A0';
            std::string problem;
            const bool got_blank = got.ch == U' ' || got.ch == U'\u00A0';
            if (blank ? !got_blank : got.ch != glyph) {
                problem += " glyph U+" + std::to_string(static_cast<unsigned>(got.ch)) + " not U+" +
                           std::to_string(static_cast<unsigned>(glyph));
            }
            if (mode != ColourMode::none) {
                if (got.background != expected_colour(mode, bg)) {
                    problem += " background " + describe(got.background) + " not " +
                               describe(expected_colour(mode, bg));
                }
                if (!blank && got.foreground != expected_colour(mode, fg)) {
                    problem += " foreground " + describe(got.foreground) + " not " +
                               describe(expected_colour(mode, fg));
                }
                if (!blank && got.bold != (mode == ColourMode::ansi8 && fg >= 8)) {
                    problem += " bold " + std::to_string(got.bold);
                }
            }
            if (!blank && got.blink != want.attribute.blink()) {
                problem += " blink " + std::to_string(got.blink);
            }
            // The counter goes up for each differing cell, but only the first five are described.
            // With 12 differences the text has five lines and then the total of 12.
            if (!problem.empty() && reported++ < 5) {
                out += "row " + std::to_string(row) + " column " + std::to_string(column) + ":" +
                       problem + "\n";
            }
        }
    }
    if (reported > 5) {
        out += std::to_string(reported) + " cells differ\n";
    }
    return out;
}

}  // namespace accessgate::testing
