// The notice after each of the first three wrong entries.
#include "gate/gate.h"

namespace accessgate {

GateScreen Gate::wrong_entry_notice() {
    services_.set_colour(7);
    services_.move_cursor(11, 3);
    services_.print_text(Text("INCORRECT TRY AGAIN"));
    services_.print_line_end();
    services_.beep();
    pause_loops(13);
    // Back to the prompt on the same screen: no clear, no new frame.
    return GateScreen::prompt;
}

}  // namespace accessgate
