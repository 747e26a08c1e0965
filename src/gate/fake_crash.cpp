// The fake crash screen: garbage scattered at random places until the exit key.
#include "gate/gate.h"

#include "gate/machine.h"

namespace accessgate {

namespace {
const char* const kGarbage = "*#7$H*h@#(BU&>";
}  // namespace

GateScreen Gate::run_fake_crash() {
    s_.set_colour(0, 0);
    s_.clear_screen();
    // The clear runs in black on black; bright white is set only afterwards, for the texts.
    s_.set_colour(15, 0);
    for (;;) {
        // A random value of 0.5 gives floor(10.5) + 1 = row 11 and floor(39) + 2 = column 41,
        // which the offsets below move to 13 and 42.
        state_.crash_row = s_.store(s_.add(1, s_.floor_value(s_.multiply(21, s_.random_unit(1)))));
        s_.check_real_error();
        state_.crash_column =
            s_.store(s_.add(2, s_.floor_value(s_.multiply(78, s_.random_unit(1)))));
        s_.check_real_error();
        const int row = s_.nearest_whole(s_.add(state_.crash_row, 2));
        const int column = s_.nearest_whole(s_.add(state_.crash_column, 1));
        s_.check_real_error();
        s_.move_cursor(row, column);
        s_.print_text(Text(kGarbage));
        s_.print_line_end();

        // Polled after drawing, so one text appears even if the exit key is already waiting.
        const Text key = s_.poll_key();
        const Text exit_key = s_.char_text(machine_.settings.crash_exit_key);
        if (s_.compare_text(key, exit_key) == std::strong_ordering::equal) {
            break;
        }
        s_.wait_periods(gate_timing::kCrashPassPeriods);
    }
    s_.beep();  // over the scattered texts
    // Background 0 is still in force, so the restart clears in 7 on 0.
    s_.set_colour(7);
    return GateScreen::start;
}

}  // namespace accessgate
