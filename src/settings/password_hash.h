#pragma once
// The stored password is a crypt(3) hash of its UTF-8 form, made and checked with
// libxcrypt. The gate never holds the password itself: it hashes each entry with the
// stored hash as the setting and compares the two hashes.
#include <cstddef>
#include <string>
#include <string_view>

#include "gate/gate_settings.h"
#include "machine/text.h"

namespace accessgate {

// The password is exactly this many code page 437 characters.
inline constexpr std::size_t kPasswordLength = 7;

// The yescrypt costs the gate takes: 1 (cheapest, for tests and the simulator) to 7 (64 MiB
// a check; libxcrypt goes on to 11, 1 GiB); 0 asks for the library's default (5).
inline constexpr unsigned long kCheapestYescryptCost = 1;

// Compares entries with a stored hash.
class PasswordVerifier : public PasswordCheck {
  public:
    explicit PasswordVerifier(std::string hash);

    // True only for an entry of exactly 7 bytes without a byte 0 whose UTF-8 form hashes
    // to the stored hash. The comparison takes the same time wherever the hashes differ,
    // and every copy of the entry made here is wiped before returning; the caller wipes
    // `entry` itself. Throws HostError when there is not the memory for the hash: that is
    // no wrong entry.
    bool matches(const Text& entry) const override;

  private:
    enum class Verdict { match, differs, failed };  // failed: errno says why
    Verdict hash_matches(const Text& entry) const;

    std::string hash_;
};

// A new yescrypt hash of the UTF-8 form of `cp437`; `cost` 0 = library default.
// Throws std::invalid_argument for a password holding code 0 or a cost out of range.
std::string hash_password(std::string_view cp437, unsigned long cost = 0);

// Why `hash` can't be the stored password hash, or empty when it can: libxcrypt must rate
// its method as sound (crypt_checksalt), and the hash must be complete.
std::string password_hash_problem(std::string_view hash);

// The name of the hash's method, from its prefix: "yescrypt", "sha512crypt", ...
std::string_view hash_method_name(std::string_view hash);

// Byte strings compared in a time that depends only on the length of `expected`.
bool equal_in_constant_time(std::string_view actual, std::string_view expected);

}  // namespace accessgate
