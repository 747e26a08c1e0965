/*
 * Carries out what the gate's screens ask for by handing each operation to the part of the machine
 * that does it, such as the screen, the keys, the music or the waiter. Every service method calls
 * enter before anything else, so the calling line is already recorded when the work behind it
 * raises an error. What the calls share is the Machine behind m_, above all its errors object,
 * which the real-number arithmetic is given and check_real_error then consults.
 */
#include "gate/gate_services.h"

#include <string_view>

#include "core/runtime_error.h"
#include "date_time/date_time_text.h"
#include "gate/entry_check.h"
#include "gate/machine.h"
#include "input/key_source.h"
#include "input/line_input.h"
#include "numbers/floor_and_whole.h"
#include "numbers/number_text.h"

namespace accessgate {

namespace {

// The gate's source files, numbered like code segments: an error location is the
// file's number times 65536 plus the line of the failing call.
constexpr std::string_view kGateFiles[] = {
    "gate_flow.cpp",      "login_prompt.cpp", "wrong_entry_notice.cpp",
    "access_granted.cpp", "lockout.cpp",      "fake_crash.cpp",
};

std::uint32_t location_of(const CallSite& here) {
    const std::string_view file = here.file;
    std::uint32_t segment = 0;
    for (std::size_t i = 0; i < std::size(kGateFiles); ++i) {
        if (file.ends_with(kGateFiles[i])) {
            segment = static_cast<std::uint32_t>(i);
        }
    }
    return segment * 65536 + here.line;
}

}  // namespace

// In a nested expression such as store(add(a, b)) the inner call enters first and the outer one
// then overwrites the location, so it belongs to the latest service entered.
void GateServices::enter(Here here) {
    m_.errors.call_location = location_of(here);
    if (m_.injected_fault) {
        const int code = *m_.injected_fault;
        // Cleared before the raise, which does not return; otherwise the same fault would fire
        // again at the next service call.
        m_.injected_fault.reset();
        raise_error(code);
    }
}

void GateServices::clear_screen(Here here) {
    enter(here);
    // Has to run while the screen still holds its old contents, which the next call removes.
    m_.waiter.show_before_clear();
    m_.screen.clear_screen();
}

void GateServices::set_colour(std::optional<int> foreground, std::optional<int> background,
                              Here here) {
    enter(here);
    m_.screen.set_colour(foreground, background);
}

void GateServices::move_cursor(int row, int column, Here here) {
    enter(here);
    m_.screen.move_cursor(row, column);
}

void GateServices::print_text(const Text& text, Here here) {
    enter(here);
    m_.screen.print_text(text);
}

void GateServices::print_line_end(Here here) {
    enter(here);
    m_.screen.print_line_end();
}

Text GateServices::repeat_char(int count, int code, Here here) {
    enter(here);
    // The namespace is spelled out because the plain name would find this member function first.
    // The same holds for the other services that share their name with a free function.
    return accessgate::repeat_char(count, code);
}

Text GateServices::char_text(int code, Here here) {
    enter(here);
    return accessgate::char_text(code);
}

Text GateServices::read_field(const Text& prompt, bool question_mark, bool stay_on_line,
                              bool masked_echo, Here here) {
    enter(here);
    return accessgate::read_field(m_.screen, m_.keys, prompt,
                                  FieldOptions{.question_mark = question_mark,
                                               .stay_on_line = stay_on_line,
                                               .masked_echo = masked_echo});
}

Text GateServices::poll_key(Here here) {
    enter(here);
    return accessgate::poll_key(m_.keys);
}

Text GateServices::join_text(const Text& a, const Text& b, Here here) {
    enter(here);
    return accessgate::join_text(a, b);
}

std::strong_ordering GateServices::compare_text(const Text& a, const Text& b, Here here) {
    enter(here);
    return accessgate::compare_text(a, b);
}

bool GateServices::matches_expected_password(const Text& entry, Here here) {
    enter(here);
    // The check may read the entry on another thread, but check_entry returns only once that
    // thread is done, so a reference is enough. An expected password must be set, as it is
    // dereferenced untested.
    return check_entry(*m_.settings.expected_password, entry, m_.waiter, m_.host);
}

void GateServices::beep(Here here) {
    enter(here);
    m_.sound.beep();
}

void GateServices::play_music(const Text& music, Here here) {
    enter(here);
    m_.music.play_music(music);
}

Text GateServices::variable_reference(const Text& variable, Here here) {
    enter(here);
    return m_.music.variable_reference(variable);
}

Text GateServices::date_text(Here here) {
    enter(here);
    return accessgate::date_text(m_.host.wall_clock());
}

Text GateServices::time_text(Here here) {
    enter(here);
    return accessgate::time_text(m_.host.wall_clock());
}

Extended GateServices::random_unit(Extended x, Here here) {
    enter(here);
    return m_.random.random_unit(x);
}

Extended GateServices::floor_value(Extended x, Here here) {
    enter(here);
    return accessgate::floor_value(x);
}

std::int16_t GateServices::nearest_whole(Extended x, Here here) {
    enter(here);
    return accessgate::nearest_whole(m_.errors, x);
}

Text GateServices::number_text(Extended x, Here here) {
    enter(here);
    return accessgate::number_text(x);
}

Extended GateServices::add(Extended a, Extended b, Here here) {
    enter(here);
    return real_add(m_.errors, a, b);
}

Extended GateServices::multiply(Extended a, Extended b, Here here) {
    enter(here);
    return real_multiply(m_.errors, a, b);
}

Single GateServices::store(Extended x, Here here) {
    enter(here);
    return store_single(m_.errors, x);
}

bool GateServices::less_equal(Extended a, Extended b, Here here) {
    enter(here);
    return real_less_equal(m_.errors, a, b);
}

bool GateServices::equal(Extended a, Extended b, Here here) {
    enter(here);
    return real_equal(m_.errors, a, b);
}

void GateServices::increment_counter(std::int16_t& counter, Here here) {
    enter(here);
    accessgate::increment_counter(counter);
}

void GateServices::check_real_error(Here here) {
    enter(here);
    // By now enter has moved the location to the line of this check, no longer that of the
    // arithmetic before it, so the screens place a check close behind each calculation.
    m_.errors.check_real_error();
}

void GateServices::wait_periods(std::int64_t periods, Here here) {
    enter(here);
    m_.waiter.wait_pass(periods);
}

}  // namespace accessgate
