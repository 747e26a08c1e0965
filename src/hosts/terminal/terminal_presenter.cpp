#include "terminal/terminal_presenter.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "terminal/scroll_search.h"
#include "terminal/stroke_order.h"
#include "text_screen/cp437.h"

namespace accessgate {

namespace {
// A typical frame of many scattered changes stays within this many bytes.
constexpr std::size_t kFrameBytesReserved = 4096;

// Code page 437's full block: painted as a blank in its colour, since a font's glyph
// often leaves seams between cells.
constexpr int kFullBlockCode = 219;
constexpr int kBlinkBit = 0x80;
// Rough bytes a changed cell costs; weighs a scroll against repainting.
constexpr int kBytesPerChangedCell = 2;
// Rewriting up to this many unchanged cells may beat a cursor move.
constexpr int kResendLimit = 8;
// Beyond this many strokes a frame goes out in the rows' order (cheapest_order's own
// limit): costing every pair would take longer than it could save.
constexpr std::size_t kOrderedStrokes = 24;
// Rows 1 to 24 scroll; row 25 stays.
constexpr int kWindowRows = kScrollWindowRows;

}  // namespace

TerminalPresenter::TerminalPresenter(const TerminalCaps& caps, ColourMode mode, TerminalSize size)
    : caps_(caps),
      mode_(mode),
      size_(size),
      pens_(caps, mode),
      moves_(caps, kScreenRows, kScreenColumns) {
    mode_ = pens_.mode();
    bell_ = caps_.bell.empty() ? "\a" : caps_.bell;
    show_cursor_ = caps_.cursor_normal.empty() ? caps_.cursor_visible : caps_.cursor_normal;
    blink_supported_ = !caps_.enter_blink_mode.empty();
    use_margins_off_ =
        caps_.auto_margins && !caps_.eat_newline_glitch && !caps_.exit_am_mode.empty();
    can_scroll_ = !caps_.change_scroll_region.empty() &&
                  (!caps_.parm_index.empty() || !caps_.scroll_forward.empty());

    // rep prints its character, then repeats it: usable when the expansion of ('X', n)
    // is "X" and a tail that repeats the last glyph, whatever its encoding.
    repeat_tail_.resize(kScreenColumns + 1);
    if (!caps_.repeat_char.empty()) {
        can_repeat_ = true;
        for (int n = 2; n <= kScreenColumns && can_repeat_; ++n) {
            const std::string text = expand_cap(caps_.repeat_char, 'X', n);
            if (text.size() < 2 || text[0] != 'X' || text.find('X', 1) != std::string::npos) {
                can_repeat_ = false;
            } else {
                repeat_tail_[n] = text.substr(1);
            }
        }
    }
    erase_chars_.resize(kScreenColumns + 1);
    for (int n = 1; n <= kScreenColumns; ++n) {
        erase_chars_[n] = expand_cap(caps_.erase_chars, n);
    }
}

bool TerminalPresenter::too_small() const {
    return size_.rows < kScreenRows || size_.columns < kScreenColumns;
}

Look TerminalPresenter::look_of(const Cell& cell) const {
    const int code = cell.code == 0 ? kBlankCode : cell.code;
    int attribute = cell.attribute.value;
    if (!blink_supported_) {
        attribute &= ~kBlinkBit;
    }
    if (mode_ == ColourMode::none) {
        attribute &= kBlinkBit;
    }
    if (code == kBlankCode || code == kNoBreakSpaceCode) {
        return blank_look(cell.attribute.background());
    }
    if (code == kFullBlockCode && (attribute & kBlinkBit) == 0 &&
        pens_.has_background(attribute & 0x0F)) {
        return blank_look(attribute & 0x0F);
    }
    return Look{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(attribute)};
}

Look TerminalPresenter::blank_look(int background) const {
    return Look::blank(mode_ == ColourMode::none ? 0 : background);
}

Look TerminalPresenter::erased_look(int background) const {
    if (mode_ == ColourMode::none) {
        return blank_look(0);
    }
    return caps_.back_color_erase ? blank_look(background) : Look::unknown();
}

PenNeed TerminalPresenter::need_of(Look look) {
    const int attribute = look.attribute;
    PenNeed need;
    need.glyph = !look.is_blank();
    need.foreground = need.glyph ? attribute & 0x0F : -1;
    need.background = look.background();
    need.blink = need.glyph && (attribute & kBlinkBit) != 0;
    return need;
}

std::string TerminalPresenter::frame(const TextScreen& screen) {
    take_model(screen);
    return render();
}

void TerminalPresenter::take_model(const TextScreen& screen) {
    // Only the cells that changed since the last frame are looked at again: a look
    // depends on the cell and on this presenter's fixed choices alone.
    const bool first = !model_;
    if (first) {
        model_.emplace(Model{});
    }
    Model& model = *model_;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const int i = index(row, column);
            const Cell& cell = screen.cell(row, column);
            if (first || cell != model_cells_[i]) {
                model_cells_[i] = cell;
                model.looks[i] = look_of(cell);
            }
        }
    }
    model.cursor_row = screen.cursor_row();
    model.cursor_column = screen.cursor_column();
    model.wrap_pending = screen.wrap_pending();
    model.cursor_visible = screen.cursor_visible();
}

void TerminalPresenter::resize(TerminalSize size) {
    size_ = size;
    invalidate();
}

void TerminalPresenter::invalidate() {
    front_valid_ = false;
    notice_shown_ = false;
    cursor_ = TerminalCursor{};
    cursor_shown_.reset();
}

std::string TerminalPresenter::refresh() {
    return render();
}

std::string TerminalPresenter::close(const TextScreen& screen) {
    take_model(screen);
    if (left_blank_and_black()) {
        // The access-granted end: the terminal's own blank, not black cells painted
        // over a terminal whose background may be another colour.
        return hand_back(true);
    }
    std::string out = render();
    out += release();
    return out;
}

bool TerminalPresenter::left_blank_and_black() const {
    const bool can_erase = !caps_.clear_screen.empty() || !caps_.clr_eos.empty();
    return can_erase && model_ && !too_small() &&
           std::all_of(model_->looks.begin(), model_->looks.end(),
                       [black = blank_look(0)](Look look) { return look == black; });
}

std::string TerminalPresenter::scroll_region_reset() const {
    return expand_cap(caps_.change_scroll_region, 0, size_.rows - 1);
}

std::string TerminalPresenter::release() {
    if (!touched_) {
        return {};
    }
    return hand_back(false);
}

std::string TerminalPresenter::hand_back(bool erase) {
    std::string out;
    pens_.reset(out, pen_);
    out += scroll_region_reset();
    if (margins_off_) {
        out += caps_.enter_am_mode;
        margins_off_ = false;
    }
    if (erase) {
        // In the default colours the reset left: what the terminal's own blank is.
        erase_display(out);
    }
    if (model_ && !too_small()) {
        const bool wrap = model_->wrap_pending;
        out += moves_.address(wrap ? kWindowRows : model_->cursor_row,
                              wrap ? kScreenColumns : model_->cursor_column);
    } else {
        // Below the notice, where the shell's prompt can follow.
        out += expand_cap(caps_.cursor_address, std::max(0, size_.rows - 1), 0);
    }
    out += show_cursor_;
    invalidate();
    cursor_shown_ = true;
    return out;
}

std::string TerminalPresenter::emergency_restore() const {
    std::string out = pens_.reset_string();
    out += scroll_region_reset();
    if (use_margins_off_) {
        out += caps_.enter_am_mode;
    }
    out += expand_cap(caps_.cursor_address, std::clamp(size_.rows, 1, kScreenRows) - 1, 0);
    out += show_cursor_;
    return out;
}

std::string TerminalPresenter::render() {
    std::string out;
    if (!model_) {
        return out;
    }
    // Room for a busy frame at once, instead of growing it cell by cell.
    out.reserve(kFrameBytesReserved);
    if (too_small()) {
        if (!notice_shown_) {
            show_notice(out);
        }
    } else {
        if (!front_valid_) {
            repaint_start(out);
        }
        if (!model_->cursor_visible) {
            hide_cursor(out);
        }
        scroll_if_cheaper(out);
        paint_rows(out);
        place_cursor(out);
    }
    touched_ = touched_ || !out.empty();
    return out;
}

void TerminalPresenter::erase_display(std::string& out) {
    if (!caps_.clear_screen.empty()) {
        out += caps_.clear_screen;
    } else {
        out += moves_.address(1, 1);
        out += caps_.clr_eos;
    }
    cursor_ = TerminalCursor::at_cell(1, 1);
}

void TerminalPresenter::show_notice(std::string& out) {
    pens_.reset(out, pen_);
    erase_display(out);
    std::string text = kTerminalTooSmallNotice;
    if (static_cast<int>(text.size()) > size_.columns) {
        text = kTerminalTooSmallShort;
    }
    text.resize(std::min<std::size_t>(text.size(), std::max(size_.columns, 0)));
    const int row = std::max(1, (size_.rows + 1) / 2);
    const int column = std::max(1, (size_.columns - static_cast<int>(text.size())) / 2 + 1);
    out += expand_cap(caps_.cursor_address, row - 1, column - 1);
    out += text;
    cursor_shown_.reset();
    hide_cursor(out);
    cursor_ = TerminalCursor{};
    front_valid_ = false;
    notice_shown_ = true;
}

void TerminalPresenter::repaint_start(std::string& out) {
    pens_.reset(out, pen_);
    // A scroll region left by someone else would make moves and writes go astray.
    out += scroll_region_reset();
    if (use_margins_off_) {
        out += caps_.exit_am_mode;
        margins_off_ = true;
    }
    // Erase in the background most blanks have, so that with back-colour erase they
    // need not be sent again.
    std::array<int, 16> counts{};
    for (Look look : model_->looks) {
        if (look.is_blank()) {
            ++counts[look.background()];
        }
    }
    const int background =
        static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    if (caps_.back_color_erase && mode_ != ColourMode::none) {
        pens_.change(out, pen_, PenNeed{-1, background, false, false});
    }
    erase_display(out);
    const bool erased = !caps_.clear_screen.empty() || !caps_.clr_eos.empty();
    front_.fill(erased ? erased_look(background) : Look::unknown());
    front_valid_ = true;
    cursor_shown_.reset();
}

void TerminalPresenter::scroll_if_cheaper(std::string& out) {
    if (!can_scroll_) {
        return;
    }
    std::array<Look, 16> erased;
    for (int background = 0; background < 16; ++background) {
        erased[background] = erased_look(background);
    }
    const ScrollChoice best = cheapest_scroll(model_->looks, front_, erased);
    if (best.rows == 0) {
        return;
    }
    // Weigh the scroll's own bytes against the cells it saves.
    std::string pen_change;
    Pen pen = pen_;
    if (caps_.back_color_erase && mode_ != ColourMode::none) {
        pens_.change(pen_change, pen, PenNeed{-1, best.background, false, false});
    }
    const std::string scroll = scroll_sequence(best.rows);
    const int overhead = static_cast<int>(pen_change.size() + scroll.size());
    if (best.cells_left * kBytesPerChangedCell + overhead >=
        best.cells_in_place * kBytesPerChangedCell) {
        return;
    }
    out += pen_change;
    pen_ = pen;
    out += scroll;
    // Setting the region homes the cursor on most terminals; rely on nothing.
    cursor_ = TerminalCursor{};
    std::copy(front_.begin() + index(1 + best.rows, 1), front_.begin() + index(kWindowRows + 1, 1),
              front_.begin());
    std::fill(front_.begin() + index(kWindowRows - best.rows + 1, 1),
              front_.begin() + index(kWindowRows + 1, 1), erased[best.background]);
}

std::string TerminalPresenter::scroll_sequence(int k) const {
    std::string out = expand_cap(caps_.change_scroll_region, 0, kWindowRows - 1);
    if (!caps_.parm_index.empty()) {
        out += expand_cap(caps_.parm_index, k);
    } else {
        // A line feed at the region's bottom margin scrolls the region.
        out += moves_.address(kWindowRows, 1);
        for (int i = 0; i < k; ++i) {
            out += caps_.scroll_forward;
        }
    }
    out += scroll_region_reset();
    return out;
}

void TerminalPresenter::paint_rows(std::string& out) {
    // Plan every piece first, in the order of the rows (the front takes each piece's
    // cells as it is planned), then paint the strokes in the order of fewest bytes: a
    // frame goes out as a whole, so the order is free.
    pieces_.clear();
    for (int row = 1; row <= kScreenRows; ++row) {
        int column = 1;
        while (column <= kScreenColumns) {
            const int i = index(row, column);
            if (front_[i] == model_->looks[i]) {
                ++column;
            } else if (!writable(row, column)) {
                front_[i] = model_->looks[i];
                ++column;
            } else {
                pieces_.push_back(plan_from(row, column));
                column = pieces_.back().way == Way::erase_line ? kScreenColumns + 1
                                                               : column + pieces_.back().cells;
            }
        }
    }
    group_strokes();
    for (std::size_t s : stroke_order()) {
        for (std::size_t p = strokes_[s].first; p < strokes_[s].last; ++p) {
            paint(out, pieces_[p]);
        }
    }
}

bool TerminalPresenter::writable(int row, int column) const {
    // With automatic margins and no deferred wrap, the terminal's very last cell
    // scrolls it when written; leave that one cell alone (margins off are preferred).
    return !(row == size_.rows && column == size_.columns && caps_.auto_margins &&
             !caps_.eat_newline_glitch && !margins_off_);
}

TerminalPresenter::Piece TerminalPresenter::plan_from(int row, int column) {
    const Look look = model_->looks[index(row, column)];
    int run_end = column;
    while (run_end < kScreenColumns && model_->looks[index(row, run_end + 1)] == look &&
           writable(row, run_end + 1)) {
        ++run_end;
    }
    int last_changed = column;
    for (int x = column + 1; x <= run_end; ++x) {
        if (front_[index(row, x)] != look) {
            last_changed = x;
        }
    }
    const int n = last_changed - column + 1;
    const std::string_view glyph = cp437_glyph_utf8(look.code);
    const PenNeed need = need_of(look);

    Piece piece{Way::one_cell, row, column, 1, look};
    std::size_t best = n * glyph.size();  // the cells written one after another
    // Only a 7-bit character is repeated, as ncurses does on a UTF-8 screen: tmux, for
    // one, repeats nothing else.
    if (can_repeat_ && n >= 2 && glyph.size() == 1 &&
        glyph.size() + repeat_tail_[n].size() < best) {
        piece.way = Way::repeat;
        best = glyph.size() + repeat_tail_[n].size();
    }
    const bool erasable = look.code == kBlankCode && erased_look(need.background) == look;
    if (erasable && n >= 2 && !erase_chars_[n].empty()) {
        // An erase leaves the cursor at the run's start; count the move past it.
        const std::size_t past =
            column + n <= kScreenColumns
                ? moves_.move(TerminalCursor::at_cell(row, column), row, column + n, false).size()
                : 0;
        if (erase_chars_[n].size() + past < best) {
            piece.way = Way::erase;
            best = erase_chars_[n].size() + past;
        }
    }
    if (erasable && run_end == kScreenColumns && size_.columns == kScreenColumns &&
        !caps_.clr_eol.empty() && caps_.clr_eol.size() < best) {
        piece.way = Way::erase_line;
    }
    if (piece.way == Way::repeat || piece.way == Way::erase) {
        piece.cells = n;
    } else if (piece.way == Way::erase_line) {
        piece.cells = kScreenColumns - column + 1;
    }
    std::fill_n(front_.begin() + index(row, column), piece.cells, look);
    return piece;
}

void TerminalPresenter::group_strokes() {
    // A piece written where the one before left the cursor continues its stroke; an
    // erase leaves the cursor where it began, so the next piece needs a move.
    strokes_.clear();
    for (std::size_t p = 0; p < pieces_.size(); ++p) {
        const Piece& piece = pieces_[p];
        if (p > 0) {
            const Piece& before = pieces_[p - 1];
            const bool printed = before.way == Way::one_cell || before.way == Way::repeat;
            if (printed && before.row == piece.row &&
                before.column + before.cells == piece.column) {
                strokes_.back().last = p + 1;
                continue;
            }
        }
        strokes_.push_back(Stroke{p, p + 1});
    }
}

std::size_t TerminalPresenter::entry_bytes(const TerminalCursor& cursor, const Pen& pen,
                                           const Stroke& stroke) const {
    const Piece& piece = pieces_[stroke.first];
    const bool printing = piece.way == Way::one_cell || piece.way == Way::repeat;
    std::string bytes = move_string(cursor, pen, piece.row, piece.column, printing);
    Pen changed = pen;
    pens_.change(bytes, changed, need_of(piece.look));
    return bytes.size();
}

TerminalPresenter::StrokeEnd TerminalPresenter::stroke_end(const Stroke& stroke, Pen pen) const {
    std::string scratch;
    for (std::size_t p = stroke.first; p < stroke.last; ++p) {
        pens_.change(scratch, pen, need_of(pieces_[p].look));
    }
    const Piece& last = pieces_[stroke.last - 1];
    if (last.way == Way::erase || last.way == Way::erase_line) {
        return {TerminalCursor::at_cell(last.row, last.column), pen};
    }
    return {cursor_after_write(last.row, last.column + last.cells - 1), pen};
}

std::vector<std::size_t> TerminalPresenter::stroke_order() const {
    // What each stroke costs after each other one: its move and its pen change from
    // where the other left the cursor and the pen, and, where the model shows the
    // cursor, the move there after the last.
    StrokeCosts costs;
    const std::size_t n = costs.count = strokes_.size();
    if (n < 2 || n > kOrderedStrokes) {
        return cheapest_order(costs);
    }
    costs.start.resize(n);
    costs.finish.resize(n, 0);
    costs.between.resize(n * n, 0);
    std::vector<StrokeEnd> ends(n);
    for (std::size_t j = 0; j < n; ++j) {
        costs.start[j] = entry_bytes(cursor_, pen_, strokes_[j]);
        ends[j] = stroke_end(strokes_[j], pen_);
    }
    const bool place = model_->cursor_visible;
    const int cursor_row = model_->wrap_pending ? kWindowRows : model_->cursor_row;
    const int cursor_column = model_->wrap_pending ? kScreenColumns : model_->cursor_column;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            if (i != j) {
                costs.between[i * n + j] = entry_bytes(ends[i].cursor, ends[i].pen, strokes_[j]);
            }
        }
        if (place) {
            costs.finish[i] =
                move_string(ends[i].cursor, ends[i].pen, cursor_row, cursor_column, false).size();
        }
    }
    return cheapest_order(costs);
}

void TerminalPresenter::paint(std::string& out, const Piece& piece) {
    const std::string_view glyph = cp437_glyph_utf8(piece.look.code);
    const PenNeed need = need_of(piece.look);
    switch (piece.way) {
        case Way::one_cell:
            move_to(out, piece.row, piece.column, true);
            pens_.change(out, pen_, need);
            out += glyph;
            cursor_ = cursor_after_write(piece.row, piece.column);
            break;
        case Way::repeat:
            move_to(out, piece.row, piece.column, true);
            pens_.change(out, pen_, need);
            out += glyph;
            out += repeat_tail_[piece.cells];
            cursor_ = cursor_after_write(piece.row, piece.column + piece.cells - 1);
            break;
        case Way::erase:
            move_to(out, piece.row, piece.column, false);
            pens_.change(out, pen_, need);
            out += erase_chars_[piece.cells];
            break;
        case Way::erase_line:
            move_to(out, piece.row, piece.column, false);
            pens_.change(out, pen_, need);
            out += caps_.clr_eol;
            break;
    }
}

void TerminalPresenter::move_to(std::string& out, int row, int column, bool printing) {
    out += move_string(cursor_, pen_, row, column, printing);
    cursor_ = TerminalCursor::at_cell(row, column);
}

std::string TerminalPresenter::move_string(const TerminalCursor& from, const Pen& pen, int row,
                                           int column, bool printing) const {
    std::string move = moves_.move(from, row, column, printing);
    if (!move.empty() && from.kind == TerminalCursor::Kind::at && from.row == row &&
        from.column < column && column - from.column <= kResendLimit) {
        // Writing the cells in between again, as the terminal shows them at the end of
        // the frame, can be cheaper than a move.
        std::string resend;
        for (int x = from.column; x < column; ++x) {
            const Look look = front_[index(row, x)];
            if (!look.known || !pens_.fits(pen, need_of(look))) {
                resend.clear();
                break;
            }
            resend += cp437_glyph_utf8(look.code);
        }
        if (!resend.empty() && resend.size() < move.size()) {
            move = std::move(resend);
        }
    }
    return move;
}

TerminalCursor TerminalPresenter::cursor_after_write(int row, int last_column) const {
    if (last_column < size_.columns) {
        return TerminalCursor::at_cell(row, last_column + 1);
    }
    if (margins_off_ || !caps_.auto_margins) {
        return TerminalCursor::at_cell(row, last_column);
    }
    if (caps_.eat_newline_glitch) {
        return TerminalCursor{TerminalCursor::Kind::wrap_pending, row, last_column};
    }
    if (row < size_.rows) {
        return TerminalCursor::at_cell(row + 1, 1);
    }
    return TerminalCursor{};
}

void TerminalPresenter::hide_cursor(std::string& out) {
    if (cursor_shown_ != false && !caps_.cursor_invisible.empty()) {
        out += caps_.cursor_invisible;
        cursor_shown_ = false;
    }
}

void TerminalPresenter::show_cursor(std::string& out) {
    if (cursor_shown_ != true && !show_cursor_.empty()) {
        out += show_cursor_;
        cursor_shown_ = true;
    }
}

void TerminalPresenter::place_cursor(std::string& out) {
    if (!model_->cursor_visible) {
        return;
    }
    const bool wrap = model_->wrap_pending;
    move_to(out, wrap ? kWindowRows : model_->cursor_row,
            wrap ? kScreenColumns : model_->cursor_column, false);
    show_cursor(out);
}

}  // namespace accessgate
