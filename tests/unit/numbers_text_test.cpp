/*
 * Checks number_text and plain_number_text by comparing the bytes they produce with literal
 * strings. Every expected text starts with a sign place, a space or a minus, and has no zero
 * before a leading decimal point. The number_text tests go from whole values through rounded
 * fractions to the exponent form, then cover the rounding mode and signs of zero, infinity and
 * NaN. Most tests loop over a local table of cases, so a new value is one more row.
 */
#include "numbers/number_text.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>

namespace accessgate {
namespace {

std::string text_of(Extended x) {
    return std::string(number_text(x).bytes());
}

TEST(NumbersText, WholeValuesOfUpToSevenDigits) {
    struct Case {
        Extended x;
        const char* text;
    };
    const Case cases[] = {
        {3, " 3"},
        {0, " 0"},
        {-3, "-3"},
        {1'000'000, " 1000000"},
        {9'999'999, " 9999999"},
        {-1'234'567, "-1234567"},
        {80, " 80"},
        {100, " 100"},
        {10, " 10"},
    };
    for (const Case& c : cases) {
        // The double goes into the failure message alone; the comparison uses the full Extended
        // value.
        EXPECT_EQ(text_of(c.x), c.text) << static_cast<double>(c.x);
    }
}

TEST(NumbersText, FractionsAndRoundingToSevenDigits) {
    struct Case {
        Extended x;
        const char* text;
    };
    const Case cases[] = {
        {0.5L, " .5"},
        {-1.5L, "-1.5"},
        {1234.567L, " 1234.567"},
        {0.1L, " .1"},
        {1.0L / 3, " .3333333"},
        {2.0L / 3, " .6666667"},
        {0.0001234L, " .0001234"},
        {0.0000001L, " .0000001"},
        {0.1234567L, " .1234567"},
        {123.45674L, " 123.4567"},
        {123.45676L, " 123.4568"},
        // Exact halves of the seventh digit go to the even neighbour.
        {1'234'567.5L, " 1234568"},
        {1'234'568.5L, " 1234568"},
        {-0.03125L, "-.03125"},
        {0.99999996L, " 1"},
        {9'999'999.4L, " 9999999"},
        {static_cast<float>(0.1), " .1"},
        {static_cast<float>(1.1), " 1.1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_of(c.x), c.text) << static_cast<double>(c.x);
    }
}

TEST(NumbersText, ExponentFormBeyondSevenDigitPlaces) {
    struct Case {
        Extended x;
        const char* text;
    };
    const Case cases[] = {
        {123'456'789, " 1.234568E+08"},
        {10'000'000, " 1E+07"},
        {9'999'999.5L, " 1E+07"},
        {-25'000'000, "-2.5E+07"},
        {0.00012345L, " 1.2345E-04"},
        {0.01234567L, " 1.234567E-02"},
        {0.00000001L, " 1E-08"},
        {1e100L, " 1E+100"},
        {std::numeric_limits<float>::max(), " 3.402823E+38"},
        {std::numeric_limits<Extended>::denorm_min(), " 3.6452E-4951"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_of(c.x), c.text) << static_cast<double>(c.x);
    }
}

TEST(NumbersText, RoundsToNearestWhateverTheMode) {
    // Rounding upward would turn 1,234,568.5 into 1234569. The checks below are EXPECT, which
    // carry on after a failure, so the last line still restores the mode for later tests.
    std::fesetround(FE_UPWARD);
    EXPECT_EQ(text_of(1.0L / 3), " .3333333");
    EXPECT_EQ(text_of(1'234'567.5L), " 1234568");
    EXPECT_EQ(text_of(1'234'568.5L), " 1234568");
    EXPECT_EQ(std::fegetround(), FE_UPWARD) << "the caller's mode comes back";
    std::fesetround(FE_TONEAREST);
}

TEST(NumbersText, SignPlaceFollowsTheSignBit) {
    EXPECT_EQ(text_of(-0.0L), "-0");
    EXPECT_EQ(text_of(std::numeric_limits<Extended>::infinity()), " INF");
    EXPECT_EQ(text_of(-std::numeric_limits<Extended>::infinity()), "-INF");
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    // copysign fixes the sign bit, which a comparison with zero could not reveal for a NaN.
    EXPECT_EQ(text_of(std::copysign(nan, Extended{1})), " NAN");
    EXPECT_EQ(text_of(std::copysign(nan, Extended{-1})), "-NAN");
}

TEST(NumbersText, PlainFormHasAllDigits) {
    struct Case {
        std::int64_t n;
        const char* text;
    };
    const Case cases[] = {
        {5, " 5"},
        {1234, " 1234"},
        {-7, "-7"},
        {0, " 0"},
        {123'456'789'012, " 123456789012"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plain_number_text(c.n), c.text);
    }
}

}  // namespace
}  // namespace accessgate
