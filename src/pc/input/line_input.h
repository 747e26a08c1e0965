#pragma once
// Prompted line input: a prompt, a line of up to 255 characters edited with an
// echo on the text screen, and the first field of the typed line as the result.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/text.h"

namespace accessgate {

class KeySource;
class TextScreen;

// The line being edited and then parsed.
struct InputLine {
    static constexpr std::size_t kCapacity = 255;
    std::array<std::uint8_t, kCapacity> characters{};
    std::size_t length = 0;
    std::size_t read_position = 0;
};

struct FieldOptions {
    bool question_mark = false;  // write "? " after the prompt
    bool stay_on_line = false;   // no line end after Enter
    bool masked_echo = false;    // echo every character as an asterisk
};

Text read_field(TextScreen& screen, KeySource& keys, const std::optional<Text>& prompt,
                FieldOptions options);

// The first field of a typed line, from its read position (which moves past it).
Text parse_field(InputLine& line);

}  // namespace accessgate
