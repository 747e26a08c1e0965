// The state machine, the frame and the pause.
#include "gate/gate.h"

#include "gate/machine.h"

namespace accessgate {

namespace {
constexpr int kFullBlock = 219;
constexpr int kFrameColour = 1;
}  // namespace

const char* to_string(GateScreen state) {
    switch (state) {
        case GateScreen::start:
            return "start";
        case GateScreen::prompt:
            return "prompt";
        case GateScreen::notice:
            return "notice";
        case GateScreen::granted:
            return "granted";
        case GateScreen::lockout:
            return "lockout";
        case GateScreen::fake_crash:
            return "fake_crash";
        case GateScreen::end:
            return "end";
    }
    return "?";
}

void Gate::gate_start() {
    GateScreen state = GateScreen::start;
    while (state != GateScreen::end) {
        switch (state) {
            case GateScreen::start:
                state = start_login();
                break;
            case GateScreen::prompt:
                state = login_prompt();
                break;
            case GateScreen::notice:
                state = wrong_entry_notice();
                break;
            case GateScreen::granted:
                state = show_access_granted();
                break;
            case GateScreen::lockout:
                state = run_lockout();
                break;
            case GateScreen::fake_crash:
                state = run_fake_crash();
                break;
            case GateScreen::end:
                break;
        }
    }
}

GateScreen Gate::start_login() {
    state_.attempt_count = services_.store(1);
    services_.check_real_error();
    services_
        .clear_screen();  // in the colours in force: 7 on 0 at the first start and after a restart
    draw_frame();
    return GateScreen::prompt;
}

void Gate::draw_frame() {
    services_.set_colour(kFrameColour);
    services_.move_cursor(1, 1);
    services_.print_text(services_.repeat_char(80, kFullBlock));

    // The row loop runs on copies of its limit and step, as a real-valued loop does.
    Single row = services_.store(2);
    services_.check_real_error();
    const Single limit = services_.store(24);
    const Single step = services_.store(1);
    services_.check_real_error();
    while (services_.less_equal(row, limit)) {
        services_.check_real_error();
        const int screen_row = services_.nearest_whole(row);
        services_.check_real_error();
        services_.move_cursor(screen_row, 1);
        services_.print_text(services_.char_text(kFullBlock));
        services_.move_cursor(screen_row, 80);
        services_.print_text(services_.char_text(kFullBlock));
        row = services_.store(services_.add(row, step));
        services_.check_real_error();
    }
    services_.check_real_error();

    services_.move_cursor(25, 1);
    services_.print_text(services_.repeat_char(80, kFullBlock));
}

void Gate::pause_loops(int n) {
    // Each loop's passes move the cursor to row 1, print nothing and end the line: the
    // cells stay, the cursor ends on row 2, column 1. One pass leaves exactly what
    // 32765 would; the loop's length is a fixed time instead of a pass count.
    services_.move_cursor(1, 1);
    services_.print_text(Text());
    services_.print_line_end();
    services_.wait_periods(n * gate_timing::kPauseLoopPeriods);
}

}  // namespace accessgate
