// The login prompt and the count of wrong entries.
#include "gate/gate.h"

namespace accessgate {

namespace {
constexpr int kTextColour = 7;
constexpr int kBlankStretch = 29;
constexpr int kLockoutThreshold = 5;
}  // namespace

GateScreen Gate::login_prompt() {
    const Text blanks = s_.repeat_char(kBlankStretch, ' ');
    s_.set_colour(kTextColour);
    // The notice sits on this row and returns here without a clear, so 29 blanks over columns 3 to
    // 31 remove it.
    s_.move_cursor(11, 3);
    s_.print_text(blanks);
    s_.print_line_end();
    // Blanks the earlier prompt and its asterisks before the prompt is written again at the same
    // place.
    s_.move_cursor(10, 25);
    s_.print_text(blanks);
    s_.print_line_end();
    s_.move_cursor(10, 25);
    state_.entry_text.wipe();
    state_.entry_text = s_.read_field(Text("ENTER PASSWORD? "), /*question_mark=*/false,
                                      /*stay_on_line=*/false, /*masked_echo=*/true);

    const bool equal = s_.matches_expected_password(state_.entry_text);
    // Wiped before the branch, so neither outcome leaves the entry in the state.
    state_.entry_text.wipe();
    if (equal) {
        return GateScreen::granted;
    }
    return wrong_entry();
}

// The count starts at 1: three wrong entries make it 2, 3 and 4 and give the notice, the fourth
// makes 5 and gives the lockout.
GateScreen Gate::wrong_entry() {
    state_.attempt_count = s_.store(s_.add(state_.attempt_count, 1));
    s_.check_real_error();
    const bool lockout = s_.equal(state_.attempt_count, kLockoutThreshold);
    s_.check_real_error();
    return lockout ? GateScreen::lockout : GateScreen::notice;
}

}  // namespace accessgate
