#pragma once
// The 16 PC text colours on a terminal. A true-colour terminal gets the standard VGA
// RGB values; a 256-colour one the nearest entries among 16 to 255 (0 to 15 follow
// the user's theme); 16- and 8-colour ones the ordinary SGR colours, whose numbering
// swaps bits 0 and 2 against the PC's (PC 1 is blue, SGR 1 red).
#include <string_view>

#include "core/host_choices.h"
#include "text_screen/vga_palette.h"

namespace accessgate {

enum class ColourMode { none, ansi8, ansi16, indexed256, direct };

// From terminfo's colour count, its RGB or Tc flag (`terminfo_direct`) and the COLORTERM
// variable ("truecolor" or "24bit"): direct colour when either says so, else the count.
ColourMode choose_colour_mode(int terminfo_colors, std::string_view colorterm,
                              bool terminfo_direct = false);
// The user's choice, with `automatic` as choose_colour_mode has it.
ColourMode choose_colour_mode(ColourChoice choice, int terminfo_colors, std::string_view colorterm,
                              bool terminfo_direct);

// The VGA palette's colour for PC colour 0-15.
Rgb vga_rgb(int pc_colour);
// The xterm palette entry 16-255 nearest to the VGA colour.
int xterm256_index(int pc_colour);
// What xterm shows for palette entry 16-255.
Rgb xterm256_rgb(int index);
// The SGR colour number 0-15 of PC colour 0-15.
int ansi_colour(int pc_colour);

}  // namespace accessgate
