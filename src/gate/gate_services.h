#pragma once
// The services as the gate's statements call them. Each call records where it
// stands in the gate's code, so that a run-time error report can name the failing
// call, and gives the simulator's injected fault its chance; then it forwards to
// the part that does the work.
#include <compare>
#include <cstdint>
#include <optional>

#include "core/text.h"
#include "numbers/real_number.h"

namespace accessgate {

class Machine;

// Where a service was called from. The builtins, evaluated as default arguments, name
// the caller's line as std::source_location does; every compiler of the fuzz build has
// them, and not all have std::source_location.
struct CallSite {
    const char* file = "";
    unsigned line = 0;

    static constexpr CallSite current(const char* file = __builtin_FILE(),
                                      unsigned line = __builtin_LINE()) {
        return CallSite{file, line};
    }
};

class GateServices {
  public:
    using Here = CallSite;

    explicit GateServices(Machine& machine) : m_(machine) {}

    // Text screen.
    void clear_screen(Here here = Here::current());
    void set_colour(std::optional<int> foreground, std::optional<int> background = std::nullopt,
                    Here here = Here::current());
    void move_cursor(int row, int column, Here here = Here::current());
    void print_text(const Text& text, Here here = Here::current());
    void print_line_end(Here here = Here::current());
    Text repeat_char(int count, int code, Here here = Here::current());
    Text char_text(int code, Here here = Here::current());

    // Keyboard and texts.
    Text read_field(const Text& prompt, bool question_mark, bool stay_on_line, bool masked_echo,
                    Here here = Here::current());
    Text poll_key(Here here = Here::current());
    Text join_text(const Text& a, const Text& b, Here here = Here::current());
    std::strong_ordering compare_text(const Text& a, const Text& b, Here here = Here::current());
    bool matches_expected_password(const Text& entry, Here here = Here::current());

    // Sound.
    void beep(Here here = Here::current());
    void play_music(const Text& music, Here here = Here::current());
    Text variable_reference(const Text& variable, Here here = Here::current());

    // Clock and numbers.
    Text date_text(Here here = Here::current());
    Text time_text(Here here = Here::current());
    Extended random_unit(Extended x, Here here = Here::current());
    Extended floor_value(Extended x, Here here = Here::current());
    std::int16_t nearest_whole(Extended x, Here here = Here::current());
    Text number_text(Extended x, Here here = Here::current());

    // Real arithmetic of the statements, and the check that follows them.
    Extended add(Extended a, Extended b, Here here = Here::current());
    Extended multiply(Extended a, Extended b, Here here = Here::current());
    Single store(Extended x, Here here = Here::current());
    bool less_equal(Extended a, Extended b, Here here = Here::current());
    bool equal(Extended a, Extended b, Here here = Here::current());
    void increment_counter(std::int16_t& counter, Here here = Here::current());
    void check_real_error(Here here = Here::current());

    // A wait of `periods` on the machine clock (the pause loops and the pacing of
    // the lockout and the fake crash screen).
    void wait_periods(std::int64_t periods, Here here = Here::current());

  private:
    void enter(Here here);
    Machine& m_;
};

}  // namespace accessgate
