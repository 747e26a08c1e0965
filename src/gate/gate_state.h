#pragma once
// The gate's own state: the states of its state machine and its working values.
#include <cstdint>

#include "core/text.h"
#include "numbers/real_number.h"

namespace accessgate {

enum class GateScreen { start, prompt, notice, granted, lockout, fake_crash, end };

const char* to_string(GateScreen state);

struct GateState {
    Single attempt_count = 0;  // 1 at Start, + 1 per wrong entry; the lockout comes at 5
    Text entry_text;           // the last entry as read_field returned it
    // The lockout's working values.
    Single flood_count = 0;
    Text note_text;
    std::int16_t octave_counter = 0;
    // The fake crash screen's position, drawn at each pass.
    Single crash_row = 0;
    Single crash_column = 0;
};

}  // namespace accessgate
