/*
 * Prepares the strings that select each of the 16 PC colours, bold and blink, then appends only
 * those that turn the current pen into what a cell needs. The constructor settles the colour mode
 * and tries to extract bare SGR parameters from the strings: if that works, a change goes out as
 * one merged sequence, otherwise as whole strings in a row. The caller holds the Pen, which must
 * match what was really sent, since whatever it already shows is skipped.
 */
#include "terminal/terminal_pen.h"

#include <optional>
#include <string_view>

namespace accessgate {

namespace {

// The parameters of an SGR sequence "ESC [ params m", if `seq` is one.
std::optional<std::string> sgr_params(std::string_view seq) {
    // Four bytes is the shortest form with a parameter: "\x1b[1m" gives "1", while a bare "\x1b[m"
    // is refused. A string with anything besides one SGR sequence, such as padding, fails here or
    // in the loop below.
    if (seq.size() < 4 || seq.substr(0, 2) != "\x1b[" || seq.back() != 'm') {
        return std::nullopt;
    }
    const std::string_view params = seq.substr(2, seq.size() - 3);
    for (char c : params) {
        if ((c < '0' || c > '9') && c != ';') {
            return std::nullopt;
        }
    }
    return std::string(params);
}

// With base 38 and the colour 0, 0, 170 this gives "38;2;0;0;170".
std::string rgb_param(int base, Rgb rgb) {
    return std::to_string(base) + ";2;" + std::to_string(rgb.r) + ";" + std::to_string(rgb.g) +
           ";" + std::to_string(rgb.b);
}

// The number of colours a mode asks of terminfo's setaf and setab.
int colours_needed(ColourMode mode) {
    switch (mode) {
        case ColourMode::indexed256:
            return 256;
        case ColourMode::ansi16:
            return 16;
        case ColourMode::ansi8:
            return 8;
        // Zero asks nothing of the entry: direct builds its own RGB strings and none sends no
        // colour.
        case ColourMode::direct:
        case ColourMode::none:
            break;
    }
    return 0;
}

// The SGR colour of terminal colour `n` (0-255) as a foreground (`base` 30) or a
// background (40): 30-37 and 90-97 for the first 16, the 256-colour form above.
std::string sgr_colour(int base, int n, ColourMode mode) {
    if (mode == ColourMode::indexed256) {
        return "\x1b[" + std::to_string(base + 8) + ";5;" + std::to_string(n) + "m";
    }
    // For a foreground, n = 4 gives 34 and n = 12 gives 30 + 60 + 4 = 94.
    const int code = n < 8 ? base + n : base + 60 + (n - 8);
    return "\x1b[" + std::to_string(code) + "m";
}

}  // namespace

PenWriter::PenWriter(const TerminalCaps& caps, ColourMode mode) : mode_(mode) {
    reset_ = caps.exit_attribute_mode.empty() ? "\x1b[m" : caps.exit_attribute_mode;
    bold_ = caps.enter_bold_mode;
    blink_ = caps.enter_blink_mode;

    // An entry's own setaf and setab serve when it has the colours the mode asks for as
    // palette entries. A mode the user forced beyond that, and an entry whose setaf takes
    // RGB values, get the standard SGR forms.
    const bool from_terminfo = !caps.direct_colour && caps.colors >= colours_needed(mode_);
    // This must come before the tables are filled: in mode none they stay empty, and mode() then
    // tells the caller that no colour will be sent.
    if (from_terminfo && mode_ != ColourMode::direct && mode_ != ColourMode::none &&
        (caps.set_a_foreground.empty() || caps.set_a_background.empty())) {
        mode_ = ColourMode::none;
    }
    const auto colour = [&](const std::string& cap, int base, int n) {
        return from_terminfo ? expand_cap(cap, n) : sgr_colour(base, n, mode_);
    };
    for (int c = 0; c < 16; ++c) {
        std::string& fg = foreground_seq_[c];
        std::string& bg = background_seq_[c];
        switch (mode_) {
            case ColourMode::direct:
                fg = "\x1b[" + rgb_param(38, vga_rgb(c)) + "m";
                bg = "\x1b[" + rgb_param(48, vga_rgb(c)) + "m";
                break;
            case ColourMode::indexed256:
                fg = colour(caps.set_a_foreground, 30, xterm256_index(c));
                bg = colour(caps.set_a_background, 40, xterm256_index(c));
                break;
            case ColourMode::ansi16:
                fg = colour(caps.set_a_foreground, 30, ansi_colour(c));
                bg = colour(caps.set_a_background, 40, ansi_colour(c));
                break;
            case ColourMode::ansi8:
                // Foregrounds 8-15 are their dark shade made bold; backgrounds 8-15 do
                // not exist.
                fg = colour(caps.set_a_foreground, 30, ansi_colour(c) & 7);
                // Backgrounds 8-15 keep an empty string, which is how has_background knows to
                // refuse them.
                if (c < 8) {
                    bg = colour(caps.set_a_background, 40, ansi_colour(c));
                }
                break;
            case ColourMode::none:
                break;
        }
    }

    // Merging is all or nothing: one string that is not plain SGR sends every change through
    // change_plain. Empty strings do not count against it. The reset string is not examined, since
    // it is sent on its own in either case.
    ansi_ = true;
    const auto take = [&](const std::string& seq, std::string& param) {
        if (seq.empty()) {
            return;
        }
        if (const auto p = sgr_params(seq)) {
            param = *p;
        } else {
            ansi_ = false;
        }
    };
    for (int c = 0; c < 16; ++c) {
        take(foreground_seq_[c], foreground_param_[c]);
    }
    for (int c = 0; c < 16; ++c) {
        take(background_seq_[c], background_param_[c]);
    }
    take(bold_, bold_param_);
    take(blink_, blink_param_);
}

bool PenWriter::has_background(int pc_colour) const {
    return mode_ != ColourMode::none && !background_seq_[pc_colour & 0x0F].empty();
}

bool PenWriter::wants_bold(const PenNeed& need) const {
    // In ansi8 mode foregrounds 4 and 12 share one colour string and differ only in bold. Without
    // a bold string the answer is false, so that fits does not ask for a bold that can never be
    // set.
    return mode_ == ColourMode::ansi8 && need.foreground >= 8 && !bold_.empty();
}

// Whatever the terminal cannot show is left out of the comparison; otherwise the pen would never
// fit and each cell would send a change. A blank is settled by its background alone, so the pen's
// foreground, bold and blink may stay as they are.
bool PenWriter::fits(const Pen& pen, const PenNeed& need) const {
    if (mode_ != ColourMode::none && pen.background != need.background) {
        return false;
    }
    if (!need.glyph) {
        return true;
    }
    if (!blink_.empty() && pen.blink != need.blink) {
        return false;
    }
    if (mode_ == ColourMode::none) {
        return true;
    }
    return pen.foreground == need.foreground && pen.bold == wants_bold(need);
}

void PenWriter::change(std::string& out, Pen& pen, const PenNeed& need) const {
    // Besides saving bytes, this keeps change_ansi from running with nothing to change, where it
    // would append "\x1b[m" and reset every attribute.
    if (fits(pen, need)) {
        return;
    }
    if (ansi_) {
        change_ansi(out, pen, need);
    } else {
        change_plain(out, pen, need);
    }
}

// Collects the differing parameters and sends them together: bold off, foreground 33 and
// background 44 become "\x1b[22;33;44m".
void PenWriter::change_ansi(std::string& out, Pen& pen, const PenNeed& need) const {
    std::string params;
    const auto add = [&](std::string_view p) {
        if (!params.empty()) {
            params.push_back(';');
        }
        params.append(p);
    };
    if (need.glyph) {
        const bool bold = wants_bold(need);
        if (pen.bold != bold) {
            // 22 ends bold, and 25 below ends blink, without touching the colours, so no reset is
            // needed here.
            add(bold ? bold_param_ : "22");
            pen.bold = bold;
        }
        if (!blink_.empty() && pen.blink != need.blink) {
            add(need.blink ? blink_param_ : "25");
            pen.blink = need.blink;
        }
        if (mode_ != ColourMode::none && pen.foreground != need.foreground) {
            // The need's foreground is the index, so a glyph's must be 0-15 when colours are in
            // use.
            add(foreground_param_[need.foreground]);
            pen.foreground = need.foreground;
        }
    }
    if (mode_ != ColourMode::none && pen.background != need.background) {
        add(background_param_[need.background]);
        pen.background = need.background;
    }
    out.append("\x1b[").append(params).push_back('m');
}

void PenWriter::change_plain(std::string& out, Pen& pen, const PenNeed& need) const {
    // Without ANSI syntax there is no way to switch bold or blink off but the reset.
    if (need.glyph && ((pen.bold && !wants_bold(need)) || (pen.blink && !need.blink))) {
        // The reset has to come first, as it also drops the colours. It leaves the pen's colours
        // at -1, so the tests below send both again: going from bold 12 to 4 on the same
        // background costs the reset, the foreground and the background.
        reset(out, pen);
    }
    if (need.glyph) {
        if (wants_bold(need) && !pen.bold) {
            out += bold_;
            pen.bold = true;
        }
        if (!blink_.empty() && need.blink && !pen.blink) {
            out += blink_;
            pen.blink = true;
        }
        if (mode_ != ColourMode::none && pen.foreground != need.foreground) {
            out += foreground_seq_[need.foreground];
            pen.foreground = need.foreground;
        }
    }
    if (mode_ != ColourMode::none && pen.background != need.background) {
        out += background_seq_[need.background];
        pen.background = need.background;
    }
}

void PenWriter::reset(std::string& out, Pen& pen) const {
    out += reset_;
    // The -1 colours differ from any 0-15, so the next need sends its colours afresh instead of
    // relying on the terminal's defaults.
    pen = Pen{};
}

}  // namespace accessgate
