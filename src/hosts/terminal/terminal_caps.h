#pragma once
// What the user's terminal can do, read once from terminfo through ncurses' tinfo
// layer (never its screen layer, which would switch to the alternate screen). The
// presenter works only from this plain struct, so it can be tested for any
// terminal type without a terminal.
#include <stdexcept>
#include <string>
#include <string_view>

namespace accessgate {

class TerminalCapsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TerminalCaps {
    std::string name;
    int colors = 0;  // colors: 0 when the terminal has none
    int lines = 0;   // lines and cols: terminfo's idea of the size
    int columns = 0;
    bool auto_margins = false;        // am: writing the last column wraps
    bool eat_newline_glitch = false;  // xenl: that wrap waits for the next character
    bool back_color_erase = false;    // bce: erased cells take the current background
    // RGB (ncurses' name) or Tc (tmux's): the terminal shows direct RGB colour.
    bool direct_colour = false;

    // Plain strings (padding removed); empty when the terminal lacks them.
    std::string clear_screen;         // clear
    std::string cursor_home;          // home
    std::string carriage_return;      // cr
    std::string cursor_down;          // cud1
    std::string cursor_up;            // cuu1
    std::string cursor_right;         // cuf1
    std::string cursor_left;          // cub1
    std::string scroll_reverse;       // ri: up a row (scrolls only at the top margin)
    std::string clr_eol;              // el
    std::string clr_eos;              // ed
    std::string scroll_forward;       // ind
    std::string exit_attribute_mode;  // sgr0
    std::string enter_bold_mode;      // bold
    std::string enter_blink_mode;     // blink
    std::string cursor_invisible;     // civis
    std::string cursor_normal;        // cnorm
    std::string cursor_visible;       // cvvis
    std::string enter_am_mode;        // smam
    std::string exit_am_mode;         // rmam
    std::string bell;                 // bel

    // Parameterised strings, expanded with expand_cap.
    std::string cursor_address;        // cup row col (0-based)
    std::string change_scroll_region;  // csr top bottom (0-based)
    std::string parm_index;            // indn n
    std::string erase_chars;           // ech n
    std::string repeat_char;           // rep char n
    std::string parm_down_cursor;      // cud n
    std::string parm_up_cursor;        // cuu n
    std::string parm_right_cursor;     // cuf n
    std::string parm_left_cursor;      // cub n
    std::string column_address;        // hpa col (0-based)
    std::string row_address;           // vpa row (0-based)
    std::string set_a_foreground;      // setaf n
    std::string set_a_background;      // setab n
};

// Reads the terminfo entry of `term`. Throws TerminalCapsError when terminfo does
// not know it.
TerminalCaps load_terminal_caps(const std::string& term);

// A parameterised capability with its parameters filled in and padding removed;
// empty when `cap` is empty.
std::string expand_cap(std::string_view cap, int p1, int p2 = 0);

// A capability string without its $<...> padding.
std::string strip_padding(std::string_view cap);

}  // namespace accessgate
