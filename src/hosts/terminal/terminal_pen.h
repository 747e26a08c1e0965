#pragma once
// The terminal's drawing attributes (its "pen") and the SGR strings that change them.
// The pen is kept in PC terms: a foreground 0-15, a background 0-15 (8-15 only where the
// terminal has them; the PC's own backgrounds are 0-7, the others paint full blocks),
// blink; on an 8-colour terminal foregrounds 8-15 are drawn bold.
#include <array>
#include <cstdint>
#include <string>

#include "terminal/terminal_caps.h"
#include "terminal/terminal_colours.h"

namespace accessgate {

// What the terminal draws with now. -1: its default colour, which no cell may show.
struct Pen {
    int foreground = -1;
    int background = -1;
    bool blink = false;
    bool bold = false;
    friend bool operator==(const Pen&, const Pen&) = default;
};

// What one cell needs of the pen. A blank needs only its background.
struct PenNeed {
    int foreground = -1;  // -1: any
    int background = 0;
    bool blink = false;
    bool glyph = true;  // false: a blank, where only the background shows
};

class PenWriter {
  public:
    PenWriter(const TerminalCaps& caps, ColourMode mode);

    // Whether the pen already draws a cell of that need correctly.
    bool fits(const Pen& pen, const PenNeed& need) const;
    // Appends what makes the pen fit the need, and updates the pen.
    void change(std::string& out, Pen& pen, const PenNeed& need) const;
    // Attributes back to the terminal's defaults; the pen then says so.
    void reset(std::string& out, Pen& pen) const;
    const std::string& reset_string() const { return reset_; }
    // Whether PC colour 0-15 can be a background.
    bool has_background(int pc_colour) const;
    // The mode in use: none when the terminal cannot set colours after all.
    ColourMode mode() const { return mode_; }

  private:
    bool wants_bold(const PenNeed& need) const;
    void change_ansi(std::string& out, Pen& pen, const PenNeed& need) const;
    void change_plain(std::string& out, Pen& pen, const PenNeed& need) const;

    ColourMode mode_;
    // With ANSI SGR syntax several changes merge into one sequence; these are the
    // parameters, e.g. "34" or "38;5;19".
    bool ansi_ = false;
    std::array<std::string, 16> foreground_param_;
    std::array<std::string, 16> background_param_;
    std::string bold_param_, blink_param_;
    // Otherwise the terminal's own strings, one after another.
    std::array<std::string, 16> foreground_seq_;
    std::array<std::string, 16> background_seq_;
    std::string bold_, blink_;
    std::string reset_;
};

}  // namespace accessgate
