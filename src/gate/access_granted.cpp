// The access-granted screen, the only normal end of the program.
#include "gate/gate.h"

namespace accessgate {

GateScreen Gate::show_access_granted() {
    s_.clear_screen();  // foreground 7 on background 0, as the prompt leaves them
    draw_frame();
    s_.set_colour(7);

    s_.move_cursor(3, 3);
    s_.print_text(Text("PASSWORD CORRECT"));
    s_.print_line_end();
    s_.move_cursor(4, 3);
    s_.print_text(Text("Access Granted"));
    s_.print_line_end();
    s_.move_cursor(5, 3);
    s_.print_text(Text());
    s_.print_line_end();
    // Each clock reading is taken when its own line is printed, after its label.
    s_.move_cursor(6, 3);
    s_.print_text(Text("Current Date:  "));
    s_.print_text(s_.date_text());
    s_.print_line_end();
    s_.move_cursor(7, 3);
    s_.print_text(Text("Current Time:  "));
    s_.print_text(s_.time_text());
    s_.print_line_end();

    pause_loops(40);
    s_.set_colour(0, 0);
    s_.clear_screen();
    return GateScreen::end;
}

}  // namespace accessgate
