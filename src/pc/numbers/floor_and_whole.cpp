#include "numbers/floor_and_whole.h"

#include <cmath>
#include <limits>

#include "core/runtime_error.h"

namespace accessgate {

Extended floor_value(Extended x) {
    return std::floor(x);
}

std::int16_t nearest_whole(ErrorState& errors, Extended x) {
    if (std::isnan(x)) {
        errors.record_real_fault(error_code::kOverflow);
        return kIntegerIndefinite;
    }
    // Below 2^63 the fraction x - floor(x) is exact, so the tie test is exact too; larger
    // values are whole already and fail the range test anyway.
    Extended whole = std::floor(x);
    const Extended fraction = x - whole;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0)) {
        whole += 1;
    }
    if (whole < std::numeric_limits<std::int16_t>::min() ||
        whole > std::numeric_limits<std::int16_t>::max()) {
        errors.record_real_fault(error_code::kOverflow);
        return kIntegerIndefinite;
    }
    return static_cast<std::int16_t>(whole);
}

}  // namespace accessgate
