// The fake crash screen: garbage scattered at random places until the exit key.
#include "gate/gate.h"

#include "gate/machine.h"

namespace accessgate {

namespace {
const char* const kGarbage = "*#7$H*h@#(BU&>";
}  // namespace

GateScreen Gate::run_fake_crash() {
    services_.set_colour(0, 0);
    services_.clear_screen();
    services_.set_colour(15, 0);
    for (;;) {
        // A draw of 0.5 gives floor(21 * 0.5) = 10, so 11 is stored; the cursor goes two rows
        // further down, to 13.
        state_.crash_row = services_.store(services_.add(
            1, services_.floor_value(services_.multiply(21, services_.random_unit(1)))));
        services_.check_real_error();
        // The same draw gives 2 + floor(39) = 41 here, and the cursor goes one further, to column
        // 42.
        state_.crash_column = services_.store(services_.add(
            2, services_.floor_value(services_.multiply(78, services_.random_unit(1)))));
        services_.check_real_error();
        const int row = services_.nearest_whole(services_.add(state_.crash_row, 2));
        const int column = services_.nearest_whole(services_.add(state_.crash_column, 1));
        services_.check_real_error();
        services_.move_cursor(row, column);
        services_.print_text(Text(kGarbage));
        services_.print_line_end();

        const Text key = services_.poll_key();
        const Text exit_key = services_.char_text(machine_.settings.crash_exit_key);
        // Equal only when length and bytes both agree, so any other key is used up and the garbage
        // goes on.
        if (services_.compare_text(key, exit_key) == std::strong_ordering::equal) {
            break;
        }
        services_.wait_periods(gate_timing::kCrashPassPeriods);
    }
    services_.beep();  // over the scattered texts
    // start_login clears the screen without choosing a colour first, so it takes over whatever is
    // set here.
    services_.set_colour(7);
    return GateScreen::start;
}

}  // namespace accessgate
