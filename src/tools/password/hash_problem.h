#pragma once
// Judging a stored password hash before the gate relies on it: a method libxcrypt rates
// as sound, a bounded amount of work, a complete hash.
#include <string>
#include <string_view>

namespace accessgate {

// Why `hash` can't be the stored password hash, or empty when it can: libxcrypt must rate
// its method as sound (crypt_checksalt), its work must stay within hash_limits.h, and the
// hash must be complete.
std::string password_hash_problem(std::string_view hash);

// The name of the hash's method, from its prefix: "yescrypt", "sha512crypt", ...
std::string_view hash_method_name(std::string_view hash);

}  // namespace accessgate
