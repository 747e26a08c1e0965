// Sequences of text screen operations, decoded from the input, against the screen's
// invariants: the cursor stays on the screen, a deferred wrap stands only at row 24,
// column 80, row 25 changes only by writes made on it or by a clear (never by a
// scroll), an operation refused with error 5 changes nothing (set_colour keeps a
// valid foreground), and every visible change moves the version. A plain model of the
// screen runs alongside, and the two must agree on every cell and the cursor.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "core/runtime_error.h"
#include "fuzz_bytes.h"
#include "screen_model.h"
#include "text_screen/text_screen.h"

namespace {

using accessgate::Cell;
using accessgate::kScreenColumns;
using accessgate::kScreenRows;
using accessgate::RuntimeError;
using accessgate::Text;
using accessgate::TextAttribute;
using accessgate::TextScreen;
using accessgate::fuzz::ByteReader;
using accessgate::fuzz::check;
using accessgate::fuzz::ScreenModel;

constexpr int kFootRow = 24;  // the last row of the scroll window

// The input byte modulo `count` picks the operation, so 13 gives 4, set_colour. Inserting or
// reordering entries changes what existing inputs do; `count` has to stay last.
enum class Op : std::uint8_t {
    print_text,
    put_text,
    print_line_end,
    move_cursor,
    set_colour,
    clear_screen,
    carry_out_wrap,
    open_screen,
    set_cursor_visible,
    count
};

// A full copy of the screen's visible state, taken before and after an operation so that the two
// can be compared without relying on what the screen reports about itself.
struct Snapshot {
    explicit Snapshot(const TextScreen& s)
        : row(s.cursor_row()),
          column(s.cursor_column()),
          wrap(s.wrap_pending()),
          attribute(s.attribute()),
          visible(s.cursor_visible()),
          version(s.version()) {
        // The cells are one array, row after row: copied at once, which keeps the
        // target fast enough to explore long sequences.
        std::memcpy(cells.data(), &s.cell(1, 1), sizeof(cells));
    }
    Cell at(int r, int c) const {
        return cells[static_cast<std::size_t>((r - 1) * kScreenColumns + (c - 1))];
    }
    // Leaves the attribute out: a new colour alters nothing on show until something is written
    // with it, so it need not move the version.
    bool same_picture(const Snapshot& o) const {
        return std::memcmp(cells.data(), o.cells.data(), sizeof(cells)) == 0 && row == o.row &&
               column == o.column && wrap == o.wrap && visible == o.visible;
    }
    bool same_state(const Snapshot& o) const { return same_picture(o) && attribute == o.attribute; }

    std::array<Cell, kScreenRows * kScreenColumns> cells{};
    int row;
    int column;
    bool wrap;
    TextAttribute attribute;
    bool visible;
    std::uint64_t version;
};

std::string where(const Snapshot& s) {
    return "cursor " + std::to_string(s.row) + "," + std::to_string(s.column) +
           (s.wrap ? " wrap pending" : "");
}

// Texts up to 255 bytes from the input; a length byte with the top bit set repeats the
// one byte that follows, so that texts of several rows are cheap to reach.
Text read_text(ByteReader& in) {
    // Below 0x80 the byte is the length of a literal text, 0 to 127. With the top bit set the low
    // seven bits count in twenties: 0x83 followed by an A gives 60 of them, and 0xFF gives 2,540
    // bytes, more than the 2,000 cells of the screen.
    const std::uint8_t length = in.byte();
    if ((length & 0x80) != 0) {
        const std::size_t count = static_cast<std::size_t>(length & 0x7F) * 20;
        return Text(std::string(count, static_cast<char>(in.byte())));
    }
    return Text(in.bytes(length));
}

// Row 25 as it must be after `text` is written from `before`: only a text written with
// the cursor on row 25 reaches it, from the cursor up to column 80 at most.
std::array<Cell, kScreenColumns> expected_row_25(const Snapshot& before, const Text& text,
                                                 bool fit_rule) {
    std::array<Cell, kScreenColumns> row{};
    for (int c = 1; c <= kScreenColumns; ++c) {
        row[static_cast<std::size_t>(c - 1)] = before.at(kScreenRows, c);
    }
    const auto length = static_cast<int>(text.length());
    // The same fit rule as in the model, worked out apart from it. A text longer than a row is
    // never moved and is written from the cursor.
    const bool moved_by_fit = fit_rule && !before.wrap && length >= 1 && length <= kScreenColumns &&
                              before.column + length - 1 > kScreenColumns;
    // In these cases the bytes start in the scroll window, or are moved there first, and writing
    // never comes back down to row 25.
    if (before.row != kScreenRows || before.wrap || moved_by_fit) {
        return row;
    }
    // Stops at column 80, since the rest continues on row 24. Five bytes put at 25,78 change
    // columns 78 to 80 and leave two for row 24; under the fit rule 78 + 5 - 1 is 82, so the whole
    // text moves and row 25 keeps its cells.
    for (int i = 0; i < length && before.column + i <= kScreenColumns; ++i) {
        row[static_cast<std::size_t>(before.column + i - 1)] =
            Cell{text[static_cast<std::size_t>(i)], before.attribute};
    }
    return row;
}

void check_row_25(const TextScreen& screen, const std::array<Cell, kScreenColumns>& expected,
                  const char* op) {
    if (std::memcmp(&screen.cell(kScreenRows, 1), expected.data(), sizeof(expected)) == 0) {
        return;
    }
    int column = 1;
    // Has no bound of its own: the failed comparison above is what promises a differing column, so
    // the loop must not run without it.
    while (screen.cell(kScreenRows, column) == expected[static_cast<std::size_t>(column - 1)]) {
        ++column;
    }
    check(false, "row 25 changes only where a write on row 25 puts its bytes",
          std::string(op) + " at column " + std::to_string(column));
}

// Holds for every operation, whichever one ran. The version check goes one way only: a version
// that moves without a change of the picture is accepted.
void check_invariants(const TextScreen& screen, const Snapshot& before, const char* op) {
    const Snapshot after(screen);
    if (after.row < 1 || after.row > kScreenRows || after.column < 1 ||
        after.column > kScreenColumns) {
        check(false, "the cursor stays on the screen", std::string(op) + ": " + where(after));
    }
    if (after.wrap && (after.row != kFootRow || after.column != kScreenColumns)) {
        check(false, "a deferred wrap stands at row 24, column 80",
              std::string(op) + ": " + where(after));
    }
    check(after.same_picture(before) || after.version != before.version,
          "every change of the picture moves the version", op);
}

// Builds the expected attribute byte. The foreground's low four bits go to bits 0 to 3, and 16 or
// more sets bit 7, which a lower one clears; the background's low three bits go to bits 4 to 6.
// From 0x07, foreground 20 gives 0x84 and background 1 then gives 0x94; background 9 would give
// the same. An absent colour keeps its bits.
std::uint8_t composed(std::uint8_t a, std::optional<int> f, std::optional<int> b) {
    if (f) {
        a = static_cast<std::uint8_t>((a & 0x70) | (*f & 0x0F) | (*f >= 16 ? 0x80 : 0));
    }
    if (b) {
        a = static_cast<std::uint8_t>((a & 0x8F) | ((*b & 0x07) << 4));
    }
    return a;
}

void set_colour(TextScreen& screen, ScreenModel& model, ByteReader& in, const Snapshot& before) {
    const std::uint8_t which = in.byte();
    std::optional<int> f;
    std::optional<int> b;
    if ((which & 1) != 0) {
        // Read as signed, so that 0xFF becomes -1 and colours below the range are tried as well as
        // those above it.
        f = static_cast<std::int8_t>(in.byte());
    }
    if ((which & 2) != 0) {
        b = static_cast<std::int8_t>(in.byte());
    }
    const bool f_valid = !f || (*f >= 0 && *f <= 31);
    const bool b_valid = !b || (*b >= 0 && *b <= 15);
    try {
        screen.set_colour(f, b);
        check(f_valid && b_valid, "set_colour refuses a colour out of range");
        check(screen.attribute().value == composed(before.attribute.value, f, b),
              "set_colour composes the attribute");
        // The model takes the computed value, not the one the screen reports, so the later
        // comparison remains independent.
        model.set_attribute(composed(before.attribute.value, f, b));
    } catch (const RuntimeError& e) {
        check(e.code() == 5, "a bad colour is error 5");
        check(!f_valid || !b_valid, "set_colour takes every colour in range");
        const Snapshot after(screen);
        check(after.same_picture(before), "a refused set_colour leaves the screen alone");
        // The foreground is applied before the background is judged: foreground 4 with background
        // 20 is refused, yet the 4 stays. With a bad foreground nothing is applied, even if the
        // background is valid. The model must follow, or the next comparison would differ.
        const std::uint8_t kept =
            f_valid ? composed(before.attribute.value, f, std::nullopt) : before.attribute.value;
        model.set_attribute(kept);
        check(after.attribute.value == kept,
              f_valid ? "a valid foreground stays in force before a bad background"
                      : "a bad foreground changes no colour");
    }
}

void move_cursor(TextScreen& screen, ScreenModel& model, ByteReader& in, const Snapshot& before) {
    // Signed bytes reach from -128 to 127, which covers zero, negative positions and those past
    // either edge.
    const int row = static_cast<std::int8_t>(in.byte());
    const int column = static_cast<std::int8_t>(in.byte());
    const bool valid = row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
    try {
        screen.move_cursor(row, column);
        check(valid, "move_cursor refuses a cell off the screen");
        check(screen.cursor_row() == row && screen.cursor_column() == column &&
                  !screen.wrap_pending(),
              "move_cursor places the cursor and cancels the wrap");
        // Reached only after the screen has accepted the position, because the model does no range
        // check. After a refusal the model stays where it was.
        model.place_cursor(row, column);
    } catch (const RuntimeError& e) {
        check(e.code() == 5, "a bad position is error 5");
        check(!valid, "move_cursor takes every cell on the screen");
        check(Snapshot(screen).same_state(before), "a refused move_cursor changes nothing");
    }
}

// Runs one operation on the screen and on the model with the same arguments, then checks the
// screen against the snapshot, the expected row 25 and the model.
void run_one(TextScreen& screen, ScreenModel& model, ByteReader& in) {
    const Snapshot before(screen);
    const auto op = static_cast<Op>(in.byte() % static_cast<std::uint8_t>(Op::count));
    std::array<Cell, kScreenColumns> row_25{};
    // Row 25 is expected to stay as it was; only the text and clear cases below replace this.
    for (int c = 1; c <= kScreenColumns; ++c) {
        row_25[static_cast<std::size_t>(c - 1)] = before.at(kScreenRows, c);
    }
    const char* name = "";
    switch (op) {
        case Op::print_text:
        case Op::put_text: {
            const Text text = read_text(in);
            const bool fit = op == Op::print_text;
            name = fit ? "print_text" : "put_text";
            // Worked out from the snapshot, so it depends on neither the screen's nor the model's
            // own writing.
            row_25 = expected_row_25(before, text, fit);
            fit ? screen.print_text(text) : screen.put_text(text);
            fit ? model.print_text(text.bytes()) : model.put_text(text.bytes());
            if (text.empty()) {
                check(Snapshot(screen).same_state(before), "an empty text changes nothing");
            }
            break;
        }
        case Op::print_line_end:
            name = "print_line_end";
            screen.print_line_end();
            model.print_line_end();
            check(!screen.wrap_pending() && screen.cursor_column() == 1 &&
                      screen.cursor_row() <= kFootRow,
                  "a line end leaves the cursor at column 1 of the window");
            break;
        case Op::move_cursor:
            name = "move_cursor";
            move_cursor(screen, model, in, before);
            break;
        case Op::set_colour:
            name = "set_colour";
            set_colour(screen, model, in, before);
            break;
        case Op::clear_screen:
            name = "clear_screen";
            screen.clear_screen();
            model.clear_screen();
            // A clear is the one operation that blanks row 25, in the attribute in force before
            // it.
            row_25.fill(Cell{' ', before.attribute});
            break;
        case Op::carry_out_wrap:
            name = "carry_out_wrap";
            screen.carry_out_wrap();
            model.carry_out_wrap();
            check(!screen.wrap_pending(), "carry_out_wrap leaves no wrap owed");
            break;
        case Op::open_screen: {
            name = "open_screen";
            // Gives rows 0 to 26 and columns 0 to 81, one step off the screen on each side, to
            // exercise the clamping. Rows 25 and 26 both end at row 24 after a scroll.
            const int row = in.byte() % (kScreenRows + 2);
            const int column = in.byte() % (kScreenColumns + 2);
            screen.open_screen(row, column);
            model.open_screen(row, column);
            check(screen.cursor_row() <= kFootRow, "open_screen leaves the cursor in the window");
            break;
        }
        case Op::set_cursor_visible:
            name = "set_cursor_visible";
            // The model keeps no cursor visibility; the snapshot covers it, so a change here must
            // still move the version.
            screen.set_cursor_visible((in.byte() & 1) != 0);
            break;
        case Op::count:
            break;
    }
    check_invariants(screen, before, name);
    check_row_25(screen, row_25, name);
    // Comes last because it is the broadest: the checks before it name the broken rule, this one
    // only the first difference.
    if (const std::optional<std::string> difference = model.difference(screen)) {
        check(false, "the screen agrees with its model", std::string(name) + ": " + *difference);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    TextScreen screen;
    ScreenModel model;
    // Screen and model start fresh for each input and stay paired to its end. Each turn asks for
    // at least the operation byte, so the input runs out.
    while (!in.empty()) {
        run_one(screen, model, in);
    }
    return 0;
}
