#pragma once
// One run of libxcrypt's crypt_rn on secrets: the phrase in the UTF-8 form that is
// hashed, and the library's work area, both wiped when they go.
#include <string_view>

#include "password/secret_bytes.h"

namespace accessgate {

// The UTF-8 form of a password given in code page 437, built in place. Throws
// std::invalid_argument for one longer than the line editor delivers.
SecretBytes utf8_phrase(std::string_view cp437);

// libxcrypt's work area (32 KiB, so on the heap): zeroed before use as crypt_rn asks, and
// wiped afterwards because it holds the phrase and the computed hash.
class CryptWork {
  public:
    CryptWork();

    // The hash of `phrase` with `setting`, or null (errno set) when crypt fails. Valid
    // while this work area lives.
    const char* hash(const char* phrase, const char* setting);

  private:
    SecretBytes area_;
};

// Whether the memory of one check is short now: crypt failing on a sound hash is most
// likely that, as libxcrypt does not say.
bool memory_short();

}  // namespace accessgate
