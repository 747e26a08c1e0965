#pragma once
// Which passwords the login prompt can deliver. The prompt's line editor takes Backspace
// (8), Enter (13) and Escape (27) as editing keys, and its field parser drops leading
// blanks (space, tab, line feed), ends a field at a comma and reads a field that starts
// with a double quote up to the next double quote.
#include <cstddef>
#include <string>
#include <string_view>

namespace accessgate {

// The password is exactly this many code page 437 characters.
inline constexpr std::size_t kPasswordLength = 7;

enum class PasswordTyping {
    as_it_is,       // typed exactly as it is
    inside_quotes,  // only inside double quotes: it starts with a blank or holds a comma
    impossible,     // no typed line gives it as the field
};

// How a password (code page 437 bytes) can be typed at the login prompt, by the field
// rules alone.
PasswordTyping password_typing(std::string_view cp437);

// Why a password (code page 437 bytes) can't be used, or empty when it can: it must be
// exactly 7 characters, without code 0 or an editing key, and deliverable as one field.
std::string password_problem(std::string_view cp437);

// Why it must be typed inside double quotes ("it starts with a blank"), for advice.
std::string why_quotes_needed(std::string_view cp437);

}  // namespace accessgate
