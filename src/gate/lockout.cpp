// The lockout show after the fourth wrong entry: the flood, the taunt, the warning
// and the countdown with its tones.
#include "gate/gate.h"

namespace accessgate {

namespace {
const char* const kFloodLine =
    " ACCESS DENIED!!!    ACCESS DENIED!!!     ACCESS DENIED!!!     ACCESS DENIED!!!";
const char* const kTaunt = "                   AH AH AH, YOU DIDN'T SAY THE MAGIC WORD!!!";
const char* const kWarning = "THIS SYSTEM WILL CRASH IN APPROXIMATELY  5 SECONDS";
constexpr int kFloodLines = 1000;
}  // namespace

void Gate::lockout_tone(const Text& note, const Text& length) {
    state_.note_text = note;
    s_.play_music(length);
    state_.octave_counter = 3;
    while (state_.octave_counter <= 3) {
        s_.play_music(s_.join_text(Text("O"), s_.number_text(state_.octave_counter)));
        s_.play_music(s_.join_text(Text("X"), s_.variable_reference(state_.note_text)));
        s_.increment_counter(state_.octave_counter);
    }
}

GateScreen Gate::run_lockout() {
    state_.flood_count = s_.store(kFloodLines);
    s_.check_real_error();
    s_.clear_screen();
    s_.set_colour(7);

    // The flood loop runs on copies of its limit and step.
    Single line = s_.store(1);
    s_.check_real_error();
    const Single limit = state_.flood_count;
    const Single step = s_.store(1);
    s_.check_real_error();
    while (s_.less_equal(line, limit)) {
        s_.check_real_error();
        s_.print_text(Text(kFloodLine));
        s_.print_line_end();
        s_.wait_periods(gate_timing::kFloodLinePeriods);
        line = s_.store(s_.add(line, step));
        s_.check_real_error();
    }
    s_.check_real_error();
    s_.print_text(Text());
    s_.print_line_end();
    s_.print_text(Text(kTaunt));
    s_.print_line_end();
    pause_loops(52);

    draw_frame();  // over the flood, without a clear
    s_.set_colour(7);
    s_.clear_screen();
    draw_frame();
    s_.set_colour(7);
    s_.move_cursor(10, 15);
    s_.print_text(Text(kWarning));
    s_.print_line_end();
    pause_loops(55);

    s_.clear_screen();
    lockout_tone(Text("A"), Text("L50"));
    draw_frame();
    s_.set_colour(7);
    const char* const countdown[] = {"FIVE", "FOUR", "THREE", "TWO  ", "ONE!!"};
    for (int word = 0; word < 5; ++word) {
        if (word > 0) {
            lockout_tone(Text("f"), Text("L30"));
        }
        s_.move_cursor(11, 37);
        s_.print_text(Text(countdown[word]));
        s_.print_line_end();
        pause_loops(20);
    }
    s_.print_text(Text());  // where the pause left the cursor
    s_.print_line_end();
    draw_frame();  // over the frame already there
    s_.set_colour(7);
    s_.move_cursor(11, 36);
    s_.print_text(Text("GOOD BYE"));
    s_.print_line_end();
    pause_loops(20);
    return GateScreen::fake_crash;
}

}  // namespace accessgate
