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

// Plays one note in three music calls: the length first, then the octave, then the note. The note
// is kept in state_.note_text because the last call passes a reference to that variable, not the
// literal.
void Gate::lockout_tone(const Text& note, const Text& length) {
    state_.note_text = note;
    services_.play_music(length);
    state_.octave_counter = 3;
    // One pass only: the counter starts at 3, plays octave 3, becomes 4 and fails the test.
    while (state_.octave_counter <= 3) {
        services_.play_music(
            services_.join_text(Text("O"), services_.number_text(state_.octave_counter)));
        services_.play_music(
            services_.join_text(Text("X"), services_.variable_reference(state_.note_text)));
        services_.increment_counter(state_.octave_counter);
    }
}

GateScreen Gate::run_lockout() {
    // The limit is inclusive: line runs from 1 to 1000, so 1000 lines are printed, and the loop
    // ends with line at 1001.
    state_.flood_count = services_.store(kFloodLines);
    services_.check_real_error();
    services_.clear_screen();
    services_.set_colour(7);

    // The flood loop runs on copies of its limit and step.
    Single line = services_.store(1);
    services_.check_real_error();
    const Single limit = state_.flood_count;
    const Single step = services_.store(1);
    services_.check_real_error();
    while (services_.less_equal(line, limit)) {
        // This checks the comparison that let the loop go on; the check after the loop covers the
        // one that ended it.
        services_.check_real_error();
        services_.print_text(Text(kFloodLine));
        services_.print_line_end();
        services_.wait_periods(gate_timing::kFloodLinePeriods);
        line = services_.store(services_.add(line, step));
        services_.check_real_error();
    }
    services_.check_real_error();
    services_.print_text(Text());
    services_.print_line_end();
    services_.print_text(Text(kTaunt));
    services_.print_line_end();
    pause_loops(52);

    draw_frame();  // over the flood, without a clear
    services_.set_colour(7);
    // This wipes the frame just drawn, so it has to be drawn again before the warning goes inside
    // it.
    services_.clear_screen();
    draw_frame();
    services_.set_colour(7);
    services_.move_cursor(10, 15);
    services_.print_text(Text(kWarning));
    services_.print_line_end();
    pause_loops(55);

    services_.clear_screen();
    lockout_tone(Text("A"), Text("L50"));
    draw_frame();
    services_.set_colour(7);
    // Each word overwrites the one before without a clear, so "TWO" is padded to five characters
    // to cover "THREE".
    const char* const countdown[] = {"FIVE", "FOUR", "THREE", "TWO  ", "ONE!!"};
    for (int word = 0; word < 5; ++word) {
        // The first word already had its tone, the longer-named "L50" call before the frame was
        // drawn.
        if (word > 0) {
            lockout_tone(Text("f"), Text("L30"));
        }
        services_.move_cursor(11, 37);
        services_.print_text(Text(countdown[word]));
        services_.print_line_end();
        pause_loops(20);
    }
    services_.print_text(Text());  // where the pause left the cursor
    services_.print_line_end();
    draw_frame();  // over the frame already there
    services_.set_colour(7);
    // Eight characters from column 36 reach column 43 and so cover "ONE!!" in columns 37 to 41.
    services_.move_cursor(11, 36);
    services_.print_text(Text("GOOD BYE"));
    services_.print_line_end();
    pause_loops(20);
    return GateScreen::fake_crash;
}

}  // namespace accessgate
