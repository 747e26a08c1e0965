#pragma once
// The display server gone under the window (the window killed with xkill, the server
// ended): Xlib calls its I/O error handler, whose default prints a line and exits with
// status 1, which would read as a run-time error report. The gate ends instead as it
// does when its terminal goes away: one line on standard error and status 129. Xlib
// gives the handler no way back into the program, so it ends the process there: no
// terminal is held (the window host has given it back), and the server it would talk
// to is gone.

namespace accessgate {

// Installs the handler for every display of the process (SDL's among them).
void end_on_lost_display();

}  // namespace accessgate
