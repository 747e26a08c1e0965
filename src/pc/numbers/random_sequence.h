#pragma once
// The pseudo-random sequence of the gate: a linear congruential generator on a 32-bit seed
// (multiplier 134,775,813, increment 1, modulus 2^32), started from all ones. Every run
// draws the same sequence; nothing reseeds it but a negative argument.
#include <cstdint>

#include "numbers/real_number.h"

namespace accessgate {

class RandomSequence {
  public:
    static constexpr std::uint32_t kStartSeed = 0xFFFF'FFFF;

    // x > 0 (and NaN): the next value, a multiple of 2^-31 in [0, 1 - 2^-31].
    // x = 0: the last value again, without a step; 0 before the first draw.
    // x < 0: the seed becomes the bits of x rounded to a single-precision real, then the
    // next value is drawn from it.
    Extended random_unit(Extended x);
    // Seed back to all ones and the last value to 0, as at program start.
    void reset_random();
    std::uint32_t seed() const { return seed_; }

  private:
    Extended last_result() const;

    std::uint32_t seed_ = kStartSeed;
    // The top 31 bits of the seed after the latest draw.
    std::uint32_t last_value_ = 0;
};

}  // namespace accessgate
