#include "numbers/real_number.h"

#include <cfenv>
#include <cmath>

#include "core/runtime_error.h"

namespace accessgate {

namespace {

bool either_nan(Extended a, Extended b) {
    return std::isnan(a) || std::isnan(b);
}

// The fault of an addition, subtraction or multiplication, judged from its result.
Extended checked(ErrorState& errors, Extended a, Extended b, Extended result) {
    if (std::isnan(result) && !either_nan(a, b)) {
        errors.record_real_fault(error_code::kOutOfRange);
    } else if (std::isinf(result) && std::isfinite(a) && std::isfinite(b)) {
        errors.record_real_fault(error_code::kOverflow);
    }
    return result;
}

}  // namespace

void set_arithmetic_mode() {
    std::fesetround(FE_TONEAREST);
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GLIBC__)
    // The standard interface cannot set the x87 precision; glibc's environment holds the
    // control word, so set 64-bit precision there and keep every exception masked.
    constexpr unsigned kExceptionMasks = 0x003F;  // bits 0-5: all six exceptions masked
    constexpr unsigned kPrecisionField = 0x0300;  // bits 8-9; 11 is the 64-bit significand
    constexpr unsigned kRoundingField = 0x0C00;   // bits 10-11; 00 is round to nearest
    std::fenv_t env;
    std::fegetenv(&env);
    unsigned control = env.__control_word;
    control = (control & ~kRoundingField) | kPrecisionField | kExceptionMasks;
    env.__control_word = static_cast<unsigned short>(control);
    std::fesetenv(&env);
#endif
    std::feclearexcept(FE_ALL_EXCEPT);
}

Extended real_add(ErrorState& errors, Extended a, Extended b) {
    return checked(errors, a, b, a + b);
}

Extended real_subtract(ErrorState& errors, Extended a, Extended b) {
    return checked(errors, a, b, a - b);
}

Extended real_multiply(ErrorState& errors, Extended a, Extended b) {
    return checked(errors, a, b, a * b);
}

Extended real_divide(ErrorState& errors, Extended a, Extended b) {
    const Extended result = a / b;
    if (either_nan(a, b)) {
        return result;
    }
    if (std::isnan(result)) {
        // 0 / 0 and infinity / infinity: an invalid division counts as division by zero.
        errors.record_real_fault(error_code::kDivisionByZero);
    } else if (b == 0 && std::isfinite(a)) {
        errors.record_real_fault(error_code::kDivisionByZero);
    } else if (std::isinf(result) && std::isfinite(a)) {
        errors.record_real_fault(error_code::kOverflow);
    }
    return result;
}

Single store_single(ErrorState& errors, Extended x) {
    const Single stored = static_cast<Single>(x);
    if (std::isnan(x)) {
        errors.record_real_fault(error_code::kOutOfRange);
    } else if (std::isinf(stored) && std::isfinite(x)) {
        errors.record_real_fault(error_code::kOverflow);
    }
    return stored;
}

bool real_less_equal(ErrorState& errors, Extended a, Extended b) {
    if (either_nan(a, b)) {
        errors.record_real_fault(error_code::kOutOfRange);
        return false;
    }
    return a <= b;
}

bool real_equal(ErrorState& errors, Extended a, Extended b) {
    if (either_nan(a, b)) {
        errors.record_real_fault(error_code::kOutOfRange);
        return false;
    }
    return a == b;
}

void increment_counter(std::int16_t& counter) {
    if (counter == std::numeric_limits<std::int16_t>::max()) {
        raise_error(error_code::kOverflow);
    }
    ++counter;
}

}  // namespace accessgate
