/*
 * Turns the terminfo entry of a terminal type into a TerminalCaps and expands its parameterised
 * strings. load_terminal_caps() removes the padding of plain strings at once, but checks the
 * parameterised ones and stores them as they are. Those have to pass through expand_cap(), which
 * fills in the numbers and then strips the padding, before they are sent. Any refusal throws, so a
 * caller gets a full struct or none.
 */
#include "terminal/terminal_caps.h"

#include <algorithm>

#include "terminal/cap_parameters.h"
#include "terminal/terminfo.h"

namespace accessgate {

// Copies byte by byte and leaves out each span from "$<" to the next '>', whatever stands between:
// "ab$<5/>c" becomes "abc".
std::string strip_padding(std::string_view cap) {
    // Padding is "$<" digits, '.', '*' or '/' ">"; tputs would turn it into delays,
    // which no terminal of today needs.
    std::string out;
    out.reserve(cap.size());
    std::size_t i = 0;
    while (i < cap.size()) {
        if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
            const std::size_t close = cap.find('>', i + 2);
            // A "$<" with no '>' after it is no padding: its bytes are copied like any others.
            if (close != std::string_view::npos) {
                i = close + 1;
                continue;
            }
        }
        out.push_back(cap[i]);
        ++i;
    }
    return out;
}

std::string expand_cap(std::string_view cap, int p1, int p2) {
    if (cap.empty()) {
        return {};
    }
    // The numbers go in first, because terminfo_expand() gets the string as load_terminal_caps()
    // checked it.
    return strip_padding(terminfo_expand(cap, p1, p2));
}

TerminalCaps load_terminal_caps(const std::string& term) {
    if (term.empty()) {
        throw TerminalCapsError("TERM is not set");
    }
    const auto entry = TerminfoEntry::load(term);
    if (!entry) {
        throw TerminalCapsError("terminal type '" + term + "' is unknown to terminfo");
    }
    const auto plain = [&](const char* name) { return strip_padding(entry->string(name)); };
    // Parameterised strings keep their padding until expanded. Each is checked to take
    // the numbers it will be given and nothing else; one the check cannot prove so is
    // refused.
    const auto param = [&](const char* name, int count) {
        // The check runs on the stored string, before any expansion, so a bad entry is refused at
        // load time and not in the middle of painting.
        std::string cap = entry->string(name);
        if (!takes_numbers_only(cap, count)) {
            throw TerminalCapsError("terminal type '" + term + "': its '" + name +
                                    "' capability may take parameters other than " +
                                    (count == 1 ? "one number" : "two numbers"));
        }
        return cap;
    };

    TerminalCaps caps;
    caps.name = term;
    // A negative count becomes 0, the value TerminalCaps uses for no colours; the line and column
    // counts below are stored as they come.
    caps.colors = std::max(0, entry->number("colors"));
    caps.lines = entry->number("lines");
    caps.columns = entry->number("cols");
    caps.auto_margins = entry->flag("am");
    caps.eat_newline_glitch = entry->flag("xenl");
    caps.back_color_erase = entry->flag("bce");
    // RGB is a flag in most entries, a number or a string (bits per channel) in some.
    caps.direct_colour = entry->flag("RGB") || entry->number("RGB") > 0 ||
                         !entry->string("RGB").empty() || entry->flag("Tc");

    caps.clear_screen = plain("clear");
    caps.cursor_home = plain("home");
    caps.carriage_return = plain("cr");
    caps.cursor_down = plain("cud1");
    caps.cursor_up = plain("cuu1");
    caps.cursor_right = plain("cuf1");
    caps.cursor_left = plain("cub1");
    caps.scroll_reverse = plain("ri");
    caps.clr_eol = plain("el");
    caps.clr_eos = plain("ed");
    caps.scroll_forward = plain("ind");
    caps.exit_attribute_mode = plain("sgr0");
    caps.enter_bold_mode = plain("bold");
    caps.enter_blink_mode = plain("blink");
    caps.cursor_invisible = plain("civis");
    caps.cursor_normal = plain("cnorm");
    caps.cursor_visible = plain("cvvis");
    caps.enter_am_mode = plain("smam");
    caps.exit_am_mode = plain("rmam");
    caps.bell = plain("bel");

    // The second argument is how many numbers expand_cap() will be given for this string, so it
    // must match the use: cup takes a row and a column, while indn takes one count. For rep, the
    // first of the two is the character, passed as a number.
    caps.cursor_address = param("cup", 2);
    caps.change_scroll_region = param("csr", 2);
    caps.parm_index = param("indn", 1);
    caps.erase_chars = param("ech", 1);
    caps.repeat_char = param("rep", 2);
    caps.parm_down_cursor = param("cud", 1);
    caps.parm_up_cursor = param("cuu", 1);
    caps.parm_right_cursor = param("cuf", 1);
    caps.parm_left_cursor = param("cub", 1);
    caps.column_address = param("hpa", 1);
    caps.row_address = param("vpa", 1);
    caps.set_a_foreground = param("setaf", 1);
    caps.set_a_background = param("setab", 1);
    return caps;
}

}  // namespace accessgate
