// The access-granted screen, the only normal end of the program.
#include "gate/gate.h"

namespace accessgate {

GateScreen Gate::show_access_granted() {
    services_.clear_screen();  // foreground 7 on background 0, as the prompt leaves them
    draw_frame();
    services_.set_colour(7);

    services_.move_cursor(3, 3);
    services_.print_text(Text("PASSWORD CORRECT"));
    services_.print_line_end();
    services_.move_cursor(4, 3);
    services_.print_text(Text("Access Granted"));
    services_.print_line_end();
    services_.move_cursor(5, 3);
    services_.print_text(Text());
    services_.print_line_end();
    // Each clock reading is taken when its own line is printed, after its label.
    services_.move_cursor(6, 3);
    services_.print_text(Text("Current Date:  "));
    services_.print_text(services_.date_text());
    services_.print_line_end();
    services_.move_cursor(7, 3);
    services_.print_text(Text("Current Time:  "));
    services_.print_text(services_.time_text());
    services_.print_line_end();

    pause_loops(40);
    services_.set_colour(0, 0);
    services_.clear_screen();
    return GateScreen::end;
}

}  // namespace accessgate
