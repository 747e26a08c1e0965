// The login prompt and the count of wrong entries.
#include "gate/gate.h"

namespace accessgate {

namespace {
constexpr int kTextColour = 7;
constexpr int kBlankStretch = 29;
// The count starts at 1 and grows by one at each wrong entry, so the fourth wrong entry
// brings it here and starts the lockout.
constexpr int kAttemptCountAtLockout = 5;
}  // namespace

GateScreen Gate::login_prompt() {
    const Text blanks = services_.repeat_char(kBlankStretch, ' ');
    services_.set_colour(kTextColour);
    services_.move_cursor(11, 3);
    services_.print_text(blanks);
    services_.print_line_end();
    services_.move_cursor(10, 25);
    services_.print_text(blanks);
    services_.print_line_end();
    services_.move_cursor(10, 25);
    state_.entry_text.wipe();
    state_.entry_text = services_.read_field(Text("ENTER PASSWORD? "), /*question_mark=*/false,
                                             /*stay_on_line=*/false, /*masked_echo=*/true);

    const bool equal = services_.matches_expected_password(state_.entry_text);
    state_.entry_text.wipe();
    if (equal) {
        return GateScreen::granted;
    }
    return wrong_entry();
}

GateScreen Gate::wrong_entry() {
    state_.attempt_count = services_.store(services_.add(state_.attempt_count, 1));
    services_.check_real_error();
    const bool lockout = services_.equal(state_.attempt_count, kAttemptCountAtLockout);
    services_.check_real_error();
    return lockout ? GateScreen::lockout : GateScreen::notice;
}

}  // namespace accessgate
