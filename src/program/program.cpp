#include "program/program.h"

#include <iostream>
#include <new>

#include "core/runtime_error.h"
#include "gate/gate.h"
#include "gate/machine.h"
#include "numbers/number_text.h"
#include "numbers/real_number.h"
#include "os/host_error.h"

namespace accessgate {

namespace {

void program_start(Machine& m) {
    m.errors.reset();
    m.random.reset_random();
    m.sound.reset_sound();
    m.music.reset_music();
    set_arithmetic_mode();
}

void end_program(Machine& m) {
    m.sound.finish_sound();
    m.host.close_display(m.screen);
}

// The code to report: a real-number fault still pending takes precedence.
int reported_code(Machine& m, int raised) {
    const int pending = m.errors.take_pending();
    return pending != 0 ? pending : raised;
}

void report_and_end(Machine& m, int raised) {
    set_arithmetic_mode();
    const int code = reported_code(m, raised);
    const std::uint32_t location = code < error_code::kFirstInternal ? m.errors.call_location : 0;
    report_error(m, code, location);
    end_program(m);
}

}  // namespace

void report_error(Machine& m, int code, std::uint32_t location) {
    m.sound.wait_while_playing();
    m.screen.set_attribute(TextAttribute{0x07});
    m.screen.print_line_end();
    m.screen.put_text(Text("Error"));
    m.screen.put_text(Text(plain_number_text(code)));
    if (location != 0) {
        m.screen.put_text(Text(" at pgm-ctr:"));
        m.screen.put_text(Text(plain_number_text(location)));
    }
}

int run_program(Machine& m) {
    try {
        try {
            program_start(m);
            Gate gate(m);
            gate.gate_start();
            end_program(m);
            return exit_status::kGranted;
        } catch (const RuntimeError& error) {
            report_and_end(m, error.code());
        } catch (const std::bad_alloc&) {
            report_and_end(m, error_code::kOutOfMemory);
        }
        return exit_status::kRuntimeError;
    } catch (const ProgramExit& exit) {
        // A signal or a lost terminal: hand the display back at once, tones or not.
        m.host.close_display(m.screen);
        return exit.status;
    } catch (const HostError& error) {
        // The host failed under the program: the display back where it still can be,
        // then the reason on a sane terminal.
        m.host.close_display(m.screen);
        std::cerr << "accessgate: " << error.what() << '\n';
        return error.terminal_lost() ? exit_status::kDisplayLost : exit_status::kRuntimeError;
    }
}

}  // namespace accessgate
