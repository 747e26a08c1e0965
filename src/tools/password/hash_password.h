#pragma once
// Making the stored password: a yescrypt hash of its UTF-8 form, made with libxcrypt and
// a salt from the system's random source.
#include <string>
#include <string_view>

namespace accessgate {

// A new yescrypt hash of the UTF-8 form of `cp437`; `cost` 0 = library default.
// Throws std::invalid_argument for a password holding code 0 or a cost out of range.
std::string hash_password(std::string_view cp437, unsigned long cost = 0);

}  // namespace accessgate
