#pragma once
// The console's sixteen colours set to the VGA's while the gate runs. The console keeps
// its palette in ANSI order (entry 1 red, 4 blue, 3 brown-yellow, 6 cyan), the PC in
// its own (1 blue, 4 red, 6 brown, 3 cyan): entry n gets the PC colour with bits 0 and
// 2 of n swapped.
//
// Set with the console's own sequences (ESC ] P n rrggbb), which change this console
// alone, and given back with ESC ] R, which resets it to the palette map that PIO_CMAP
// (setvtrgb, console-setup) last loaded, the one GIO_CMAP reads: the user's palette,
// not the kernel's built-in one. The other consoles are never touched.
#include <string>

namespace accessgate {

// The sixteen ESC ] P sequences of the VGA's palette.
std::string vga_palette_bytes();
// ESC ] R.
std::string palette_reset_bytes();

}  // namespace accessgate
