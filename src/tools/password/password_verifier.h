#pragma once
// The gate never holds the password itself: it hashes each entry with the stored hash as
// the setting and compares the two hashes.
#include <string>
#include <string_view>

#include "core/text.h"
#include "gate/gate_settings.h"

namespace accessgate {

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

// Byte strings compared in a time that depends only on the length of `expected`.
bool equal_in_constant_time(std::string_view actual, std::string_view expected);

}  // namespace accessgate
