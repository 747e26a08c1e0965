/*
 * Checks real arithmetic that keeps going after a fault. An operation returns its result and notes
 * a fault in the ErrorState: 5 for an invalid operation, 6 for overflow, 11 for division. The
 * first one noted stays pending until check_real_error throws it as a RuntimeError and clears it,
 * so the table cases use fresh states. Storing to a single notes faults the same way, while
 * increment_counter throws at once. Rounding follows the floating-point mode, which
 * set_arithmetic_mode sets to nearest.
 */
#include "numbers/real_number.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>

#include "core/runtime_error.h"

namespace accessgate {
namespace {

constexpr Extended kInf = std::numeric_limits<Extended>::infinity();
constexpr Extended kNan = std::numeric_limits<Extended>::quiet_NaN();
constexpr Extended kMax = std::numeric_limits<Extended>::max();

// The code that the next check_real_error raises, 0 when it returns.
int raised_code(ErrorState& errors) {
    try {
        errors.check_real_error();
    } catch (const RuntimeError& e) {
        return e.code();
    }
    return 0;
}

enum class Op { kAdd, kSubtract, kMultiply, kDivide };

Extended apply(ErrorState& errors, Op op, Extended a, Extended b) {
    switch (op) {
        case Op::kAdd:
            return real_add(errors, a, b);
        case Op::kSubtract:
            return real_subtract(errors, a, b);
        case Op::kMultiply:
            return real_multiply(errors, a, b);
        case Op::kDivide:
            return real_divide(errors, a, b);
    }
    // Every enumerator has returned above; this line covers the other values an enum can hold in
    // the compiler's eyes.
    return 0;
}

TEST(NumbersReal, ArithmeticRecordsFaultsInsteadOfStopping) {
    struct Case {
        const char* name;
        Op op;
        Extended a, b;
        int fault;
    };
    // Overflow counts only for finite operands, so inf + 1 and inf / 0 are exact. Division reports
    // 0 / 0 and inf / inf as 11, not as the 5 of the other invalid operations, and a NaN operand
    // adds no fault.
    const Case cases[] = {
        {"1 + 2", Op::kAdd, 1, 2, 0},
        {"max + max overflows", Op::kAdd, kMax, kMax, 6},
        {"inf + 1 is exact", Op::kAdd, kInf, 1, 0},
        {"inf + -inf is invalid", Op::kAdd, kInf, -kInf, 5},
        {"-max - max overflows", Op::kSubtract, -kMax, kMax, 6},
        {"inf - inf is invalid", Op::kSubtract, kInf, kInf, 5},
        {"max * 2 overflows", Op::kMultiply, kMax, 2, 6},
        {"0 * inf is invalid", Op::kMultiply, 0, kInf, 5},
        {"tiny * tiny underflows silently", Op::kMultiply, LDBL_MIN, LDBL_MIN, 0},
        {"1 / 3 is inexact only", Op::kDivide, 1, 3, 0},
        {"1 / 0", Op::kDivide, 1, 0, 11},
        {"-1 / -0", Op::kDivide, -1, -0.0L, 11},
        {"0 / 0 is an invalid division", Op::kDivide, 0, 0, 11},
        {"inf / inf is an invalid division", Op::kDivide, kInf, kInf, 11},
        {"inf / 0 is exact", Op::kDivide, kInf, 0, 0},
        {"max / 0.5 overflows", Op::kDivide, kMax, 0.5L, 6},
        {"a NaN operand passes quietly", Op::kAdd, kNan, 1, 0},
        {"a NaN divisor passes quietly", Op::kDivide, 1, kNan, 0},
    };
    for (const Case& c : cases) {
        ErrorState errors;
        apply(errors, c.op, c.a, c.b);
        EXPECT_EQ(errors.pending_real_error(), c.fault) << c.name;
    }
}

TEST(NumbersReal, ResultsAreExtendedPrecision) {
    set_arithmetic_mode();
    ErrorState errors;
    // With 64 digits this is 2^63, and big + 1 needs all 64 bits; cut to a 53-bit double, the 1
    // would be lost and the difference would be 0.
    const Extended big = std::ldexp(Extended{1}, std::numeric_limits<Extended>::digits - 1);
    // 2^(p-1) + 1 is exact only with the full significand.
    EXPECT_EQ(real_subtract(errors, real_add(errors, big, 1), big), 1);
    EXPECT_EQ(real_divide(errors, 1, 4), 0.25L);
    EXPECT_EQ(errors.pending_real_error(), 0);
}

TEST(NumbersReal, FirstFaultCountsUntilRaised) {
    ErrorState errors;
    real_divide(errors, 1, 0);
    // This and the next line would give 6 and 5 by themselves, but 11 is already pending.
    real_multiply(errors, kMax, kMax);
    store_single(errors, kNan);
    EXPECT_EQ(raised_code(errors), 11);
    EXPECT_EQ(raised_code(errors), 0) << "the raise clears the fault";
    real_multiply(errors, kMax, kMax);
    EXPECT_EQ(raised_code(errors), 6) << "after the raise a new fault counts";
}

TEST(NumbersReal, StoreSingleRoundsToNearestEven) {
    set_arithmetic_mode();
    struct Case {
        const char* name;
        Extended x;
        Single stored;
        int fault;
    };
    const Extended half_ulp = std::ldexp(Extended{1}, -24);  // half an ulp of 1.0f
    // Singles just above 1.0 are 2^-23 apart. 1 + 3 * half_ulp lies midway between one step and
    // two steps above 1, and the even neighbour is two steps up, which is 1 + 4 * half_ulp. At
    // FLT_MAX the step is 2^104, and half_ulp / 2 of it adds slightly less than the half step
    // 2^103, so the value rounds down instead of overflowing.
    const Case cases[] = {
        {"exact", 0.5L, 0.5f, 0},
        {"tie goes down to even", 1 + half_ulp, 1.0f, 0},
        {"tie goes up to even", 1 + 3 * half_ulp, 1.0f + 4 * static_cast<float>(half_ulp), 0},
        {"above the tie goes up", 1 + half_ulp + half_ulp / 1024, 1.0f + FLT_EPSILON, 0},
        {"0.1 to the nearest single", 0.1L, 0.1f, 0},
        {"just above the largest single rounds down", FLT_MAX * (1 + half_ulp / 2), FLT_MAX, 0},
        {"too large", FLT_MAX * 2.0L, std::numeric_limits<Single>::infinity(), 6},
        {"too large negative", -1e39L, -std::numeric_limits<Single>::infinity(), 6},
        {"infinity stores as is", kInf, std::numeric_limits<Single>::infinity(), 0},
        {"too small underflows silently", 1e-50L, 0.0f, 0},
    };
    for (const Case& c : cases) {
        ErrorState errors;
        EXPECT_EQ(store_single(errors, c.x), c.stored) << c.name;
        EXPECT_EQ(errors.pending_real_error(), c.fault) << c.name;
    }
    ErrorState errors;
    // A NaN equals nothing, itself included, so it cannot go through the table's EXPECT_EQ.
    EXPECT_TRUE(std::isnan(store_single(errors, kNan)));
    EXPECT_EQ(errors.pending_real_error(), 5) << "a NaN stored";
}

TEST(NumbersReal, ComparingNanIsInvalid) {
    ErrorState errors;
    EXPECT_TRUE(real_less_equal(errors, 1, 1));
    EXPECT_TRUE(real_less_equal(errors, -kInf, 1));
    EXPECT_FALSE(real_less_equal(errors, 2, 1));
    EXPECT_TRUE(real_equal(errors, 0.0L, -0.0L));
    EXPECT_FALSE(real_equal(errors, 1, 2));
    EXPECT_EQ(errors.pending_real_error(), 0);

    // A comparison with a NaN is false and notes 5. raised_code clears it, so the check after
    // real_equal can only see that call's own fault.
    EXPECT_FALSE(real_less_equal(errors, kNan, 1));
    EXPECT_EQ(raised_code(errors), 5);
    EXPECT_FALSE(real_equal(errors, 1, kNan));
    EXPECT_EQ(raised_code(errors), 5);
}

TEST(NumbersReal, ArithmeticModeIsRoundToNearestWithoutTraps) {
    // Starting from another mode shows that set_arithmetic_mode really changes it.
    std::fesetround(FE_UPWARD);
    set_arithmetic_mode();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    ErrorState errors;
    // With traps enabled these would stop the test with a signal.
    real_divide(errors, 1, 0);
    real_subtract(errors, kInf, kInf);
    EXPECT_EQ(errors.pending_real_error(), 11);
    // Far below half an ulp: to nearest gives 1, upward would give the next real.
    EXPECT_EQ(real_add(errors, 1, std::ldexp(Extended{1}, -100)), 1);
}

TEST(NumbersReal, CounterRaisesOverflowWhenLeavingRange) {
    std::int16_t counter = 32766;
    increment_counter(counter);
    EXPECT_EQ(counter, 32767);
    try {
        increment_counter(counter);
        FAIL() << "no error at 32767";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 6);
    }
    // The refused step leaves the counter at 32767 instead of wrapping it to -32768.
    EXPECT_EQ(counter, 32767);

    std::int16_t low = -32768;
    increment_counter(low);
    EXPECT_EQ(low, -32767);
    // Going from -1 to 0 carries out of all 16 bits but is no overflow.
    std::int16_t below_zero = -1;
    increment_counter(below_zero);
    EXPECT_EQ(below_zero, 0);
}

}  // namespace
}  // namespace accessgate
