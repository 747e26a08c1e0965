#pragma once
// The exit key of the fake crash screen as the settings file and accessgate-setup name it:
// one character, a control character U+0001 to U+001F (or U+007F) by its value, any other
// character by its code page 437 code.
#include <cstdint>
#include <string>
#include <string_view>

namespace accessgate {

struct ExitKeyReading {
    std::uint8_t code = 0;  // 1..255 when `problem` is empty
    std::string problem;    // why the text is no exit key, or empty
};

// The exit key named by a UTF-8 text of exactly one character.
ExitKeyReading read_exit_key(std::string_view utf8);

// As read_exit_key, and also caret notation for control keys ("^C" is code 3, "^?" 127),
// for the command line.
ExitKeyReading read_exit_key_argument(std::string_view utf8);

// The key shown readably: "q", "^C (code 3)", "space (code 32)", "é (code 130)".
std::string describe_exit_key(std::uint8_t code);

// The UTF-8 text stored in the settings file for the key.
std::string exit_key_setting(std::uint8_t code);

}  // namespace accessgate
