#pragma once
// Wiping the stack after a secret has passed through it: the frames of the calls that
// handled it are gone, but their locals (a typed key, a copy of an entry) stay in the
// memory below the caller's frame until something else overwrites them.
#include <cstddef>

namespace accessgate {

// More than the calls of a key read, a line edit or a password check use.
inline constexpr std::size_t kStackWipeBytes = 64 * 1024;

// Zeroes kStackWipeBytes of the stack below the caller's frame.
void wipe_stack_below() noexcept;

}  // namespace accessgate
