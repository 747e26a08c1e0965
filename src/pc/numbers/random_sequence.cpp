#include "numbers/random_sequence.h"

#include <bit>

namespace accessgate {

namespace {

constexpr std::uint32_t kMultiplier = 134'775'813;
constexpr std::uint32_t kIncrement = 1;
// 2^-31: a 31-bit value times this is exact in any binary format.
constexpr Extended kUnitScale = 0x1p-31L;

}  // namespace

Extended RandomSequence::random_unit(Extended x) {
    if (x == 0) {
        return last_result();
    }
    if (x < 0) {
        seed_ = std::bit_cast<std::uint32_t>(static_cast<Single>(x));
    }
    // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus.
    seed_ = seed_ * kMultiplier + kIncrement;
    last_value_ = seed_ >> 1;
    return last_result();
}

void RandomSequence::reset_random() {
    *this = RandomSequence{};
}

Extended RandomSequence::last_result() const {
    return static_cast<Extended>(last_value_) * kUnitScale;
}

}  // namespace accessgate
