/*
 * Checks the two ways an extended real becomes whole: floor_value, which stays in extended
 * precision, and nearest_whole, which gives a 16-bit integer. For a value that does not fit,
 * nearest_whole does not throw; it records the fault in the ErrorState it is given, and
 * check_real_error raises it later. A recorded fault stays pending, so each case has an ErrorState
 * of its own.
 */
#include "numbers/floor_and_whole.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "core/runtime_error.h"

namespace accessgate {
namespace {

constexpr Extended kInf = std::numeric_limits<Extended>::infinity();
constexpr Extended kNan = std::numeric_limits<Extended>::quiet_NaN();

TEST(NumbersFloor, GreatestWholeNotAbove) {
    struct Case {
        Extended x, floor;
    };
    // From 2^digits up, neighbouring reals are 2 apart, so big + 2 is exact and already whole.
    const Extended big = std::ldexp(Extended{1}, std::numeric_limits<Extended>::digits);
    const Case cases[] = {
        {-0.5L, -1},    {2, 2},         {20.999L, 20},      {0.999999L, 0},       {-2, -2},
        {-2.25L, -3},   {1e30L, 1e30L}, {big + 2, big + 2}, {-big - 2, -big - 2}, {kInf, kInf},
        {-kInf, -kInf},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(floor_value(c.x), c.floor) << static_cast<double>(c.x);
    }
    EXPECT_TRUE(std::signbit(floor_value(-0.0L))) << "-0 stays -0";
    EXPECT_TRUE(std::isnan(floor_value(kNan)));
}

TEST(NumbersFloor, DoesNotDependOnOrChangeTheRoundingMode) {
    // In this mode a plain rounding to whole would turn 20.5 into 21.
    std::fesetround(FE_UPWARD);
    EXPECT_EQ(floor_value(20.5L), 20);
    EXPECT_EQ(floor_value(-20.5L), -21);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    // The mode outlives the test, so round to nearest is put back for those after it.
    set_arithmetic_mode();
}

TEST(NumbersWhole, NearestWithTiesToEven) {
    struct Case {
        Extended x;
        std::int16_t whole;
    };
    const Case cases[] = {
        {2.5L, 2},       {3.5L, 4},       {-2.5L, -2},        {-3.5L, -4},      {23, 23},
        {2.4999999L, 2}, {2.5000001L, 3}, {-0.5L, 0},         {0.5L, 0},        {1.5L, 2},
        {80, 80},        {32767, 32767},  {32767.49L, 32767}, {-32768, -32768}, {-32768.5L, -32768},
    };
    for (const Case& c : cases) {
        ErrorState errors;
        EXPECT_EQ(nearest_whole(errors, c.x), c.whole) << static_cast<double>(c.x);
        EXPECT_EQ(errors.pending_real_error(), 0) << static_cast<double>(c.x);
    }
}

TEST(NumbersWhole, OutOfRangeFlagsOverflowAtTheNextCheck) {
    // The range applies after rounding: 32767.5 ties to the even 32768 and overflows, while
    // -32768.5 in the test above ties to -32768 and fits. A NaN gives error 6 as well.
    const Extended cases[] = {40000, 32767.5L, 32768, -32769, -32768.51L, 1e30L, kInf, -kInf, kNan};
    for (const Extended x : cases) {
        ErrorState errors;
        EXPECT_EQ(nearest_whole(errors, x), kIntegerIndefinite) << static_cast<double>(x);
        try {
            errors.check_real_error();
            ADD_FAILURE() << "no error for " << static_cast<double>(x);
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), 6) << static_cast<double>(x);
        }
    }
}

TEST(NumbersWhole, ConversionFaultDoesNotReplaceAnEarlierOne) {
    ErrorState errors;
    errors.record_real_fault(11);
    nearest_whole(errors, 40000);
    EXPECT_EQ(errors.pending_real_error(), 11);
}

}  // namespace
}  // namespace accessgate
