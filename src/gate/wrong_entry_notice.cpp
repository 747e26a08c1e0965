// The notice after each of the first three wrong entries.
#include "gate/gate.h"

namespace accessgate {

GateScreen Gate::wrong_entry_notice() {
    s_.set_colour(7);
    s_.move_cursor(11, 3);
    s_.print_text(Text("INCORRECT TRY AGAIN"));
    s_.print_line_end();
    s_.beep();
    pause_loops(13);
    // Back to the prompt on the same screen: no clear, no new frame.
    return GateScreen::prompt;
}

}  // namespace accessgate
