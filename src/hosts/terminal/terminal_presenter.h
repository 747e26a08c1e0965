#pragma once
// Shows the 80 x 25 text screen in a terminal: model in, bytes out. The screen sits
// at the terminal's top left. The presenter remembers what the terminal shows (the
// front buffer) and sends only the cells that differ from the model (the back buffer),
// with the cheapest moves, the terminal's scroll region when rows 1 to 24 moved up,
// repeats for runs of one 7-bit character and erases for runs of blanks. A full block
// is painted as a blank in its colour, which fills the cell exactly in every terminal. It never
// lets the terminal scroll, also when the last cell of row 25 is written, and never uses the
// alternate screen. It writes nothing itself: the host sends each frame in one write.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "terminal/cell_look.h"
#include "terminal/terminal_caps.h"
#include "terminal/terminal_colours.h"
#include "terminal/terminal_cursor.h"
#include "terminal/terminal_pen.h"
#include "text_screen/text_screen.h"

namespace accessgate {

struct TerminalSize {
    int rows = kScreenRows;
    int columns = kScreenColumns;
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// Shown, centred, while the terminal is smaller than the screen.
inline constexpr const char* kTerminalTooSmallNotice = "Please enlarge the terminal to 80 x 25";
inline constexpr const char* kTerminalTooSmallShort = "Need 80 x 25";

class TerminalPresenter {
  public:
    TerminalPresenter(const TerminalCaps& caps, ColourMode mode, TerminalSize size);

    // The bytes that make the terminal show `screen`: empty when it already does. The
    // first frame erases the display once and paints everything.
    std::string frame(const TextScreen& screen);
    // The terminal has a new size: the next frame repaints fully, or shows the notice
    // while the terminal is smaller than 80 x 25.
    void resize(TerminalSize size);
    // The terminal's contents are unknown (it was handed to another program): the
    // next frame repaints fully.
    void invalidate();
    // The last frame's screen again, after resize or invalidate.
    std::string refresh();
    // The last frame, then the terminal handed back (see release). A screen left all
    // blank and black, as the access-granted end leaves it, is handed back as the
    // terminal's own blank instead: erased in the terminal's default colours.
    std::string close(const TextScreen& screen);
    // Hands the terminal back as the screen leaves it: attributes reset, scroll region
    // reset, automatic margins on, cursor at the model's cursor (row 24, column 80
    // while a wrap is pending) and shown. Nothing is cleared. A later frame repaints fully.
    std::string release();
    // The same without knowing the screen, for a crash: prepared in advance, sent by a
    // signal handler.
    std::string emergency_restore() const;
    // The terminal's audible bell.
    const std::string& bell() const { return bell_; }

    TerminalSize size() const { return size_; }
    bool too_small() const;

  private:
    struct Model {
        LookGrid looks{};
        int cursor_row = 1;
        int cursor_column = 1;
        bool wrap_pending = false;
        bool cursor_visible = false;
    };

    Look look_of(const Cell& cell) const;
    Look blank_look(int background) const;
    // What an erase leaves in the cells (unknown without back-colour erase).
    Look erased_look(int background) const;
    static PenNeed need_of(Look look);
    static int index(int row, int column) { return cell_index(row, column); }

    // Takes the screen's cells and cursor as the next frame to show.
    void take_model(const TextScreen& screen);
    std::string render();
    bool left_blank_and_black() const;
    // release's steps, the display erased first when `erase` is set.
    std::string hand_back(bool erase);
    void show_notice(std::string& out);
    void repaint_start(std::string& out);
    void scroll_if_cheaper(std::string& out);
    std::string scroll_sequence(int k) const;
    // How a piece of a row is painted: one cell, a repeat of one 7-bit character, an
    // erase of cells or of the rest of the row.
    enum class Way { one_cell, repeat, erase, erase_line };
    struct Piece {
        Way way = Way::one_cell;
        int row = 1;
        int column = 1;
        int cells = 1;
        Look look;
    };
    // Pieces painted one after another with no move between them: [first, last).
    struct Stroke {
        std::size_t first = 0;
        std::size_t last = 0;
    };
    // Where a stroke leaves the cursor and the pen, from a given pen.
    struct StrokeEnd {
        TerminalCursor cursor;
        Pen pen;
    };

    void paint_rows(std::string& out);
    Piece plan_from(int row, int column);
    void group_strokes();
    std::vector<std::size_t> stroke_order() const;
    std::size_t entry_bytes(const TerminalCursor& cursor, const Pen& pen,
                            const Stroke& stroke) const;
    StrokeEnd stroke_end(const Stroke& stroke, Pen pen) const;
    void paint(std::string& out, const Piece& piece);
    void move_to(std::string& out, int row, int column, bool printing);
    std::string move_string(const TerminalCursor& from, const Pen& pen, int row, int column,
                            bool printing) const;
    TerminalCursor cursor_after_write(int row, int last_column) const;
    bool writable(int row, int column) const;
    void erase_display(std::string& out);
    void place_cursor(std::string& out);
    void hide_cursor(std::string& out);
    void show_cursor(std::string& out);
    std::string scroll_region_reset() const;

    TerminalCaps caps_;
    ColourMode mode_;
    TerminalSize size_;
    PenWriter pens_;
    CursorMoves moves_;
    std::string bell_;
    std::string show_cursor_;
    // Repeat: expand(rep, 'X', n) is "X" followed by this tail.
    bool can_repeat_ = false;
    std::vector<std::string> repeat_tail_;  // index n: n cells in all
    std::vector<std::string> erase_chars_;  // index n: ech n
    bool can_scroll_ = false;
    // No deferred wrap but a way to switch automatic margins off.
    bool use_margins_off_ = false;
    bool blink_supported_ = false;

    std::optional<Model> model_;
    std::array<Cell, kScreenCells> model_cells_{};  // the cells model_'s looks were made from
    LookGrid front_{};
    bool front_valid_ = false;
    bool touched_ = false;  // anything sent yet
    bool notice_shown_ = false;
    bool margins_off_ = false;
    Pen pen_;
    TerminalCursor cursor_;
    // The frame being painted: its pieces in the order of the rows, and its strokes.
    std::vector<Piece> pieces_;
    std::vector<Stroke> strokes_;
    std::optional<bool> cursor_shown_;
};

}  // namespace accessgate
