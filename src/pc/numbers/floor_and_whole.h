#pragma once
// Floor of a real, and the conversion of a real to a 16-bit whole number.
#include <cstdint>

#include "numbers/real_number.h"

namespace accessgate {

// The greatest whole number not above x, still a real. Whole values, values too large to
// have a fraction, infinities and NaN come back unchanged (as the x87 rounds them, with no
// fault); -0 stays -0. Does not depend on the current rounding mode.
Extended floor_value(Extended x);

// The whole number that the x87 value "integer indefinite" stands for: what a failed
// conversion to a 16-bit whole number stores.
inline constexpr std::int16_t kIntegerIndefinite = -32768;

// x rounded to the nearest whole number, ties to the even neighbour. A result outside
// -32768..32767, or a NaN, records fault 6 and gives kIntegerIndefinite.
std::int16_t nearest_whole(ErrorState& errors, Extended x);

}  // namespace accessgate
