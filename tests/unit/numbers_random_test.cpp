/*
 * Checks a random sequence that steps a 32-bit seed and returns its top 31 bits as a real from 0
 * up to but not including 1. The sign of the argument picks the action: positive draws the next
 * value, zero repeats the last one, and negative reseeds from the argument before drawing. The
 * expected numbers are exact, so the tests pin the sequence itself, down to the screen positions
 * computed from it.
 */
#include "numbers/random_sequence.h"

#include <gtest/gtest.h>

#include <cmath>

#include "numbers/floor_and_whole.h"

namespace accessgate {
namespace {

TEST(NumbersRandom, FirstValuesFromTheStartSeed) {
    struct Draw {
        std::uint32_t seed;
        double about;
    };
    // The first step can be followed by hand. The start seed is -1 modulo 2^32, so times 134775813
    // plus 1 it becomes 2^32 - 134775812 = 4160191484.
    const Draw draws[] = {
        {4'160'191'484, 0.968620}, {866'343'917, 0.201711}, {2'231'304'098, 0.519516}};
    RandomSequence random;
    EXPECT_EQ(random.seed(), 0xFFFF'FFFFu);
    for (const Draw& d : draws) {
        const Extended u = random.random_unit(1);
        EXPECT_EQ(random.seed(), d.seed);
        // Exactly the top 31 bits of the seed times 2^-31.
        EXPECT_EQ(u, std::ldexp(static_cast<Extended>(d.seed >> 1), -31));
        EXPECT_NEAR(static_cast<double>(u), d.about, 5e-7);
    }
}

// One coordinate as the fake crash screen computes it: first + floor(span * u).
Extended coordinate(ErrorState& errors, Extended first, Extended span, Extended u) {
    return real_add(errors, first, floor_value(real_multiply(errors, span, u)));
}

TEST(NumbersRandom, FakeCrashPositionsFromTheStart) {
    struct Position {
        int screen_row, screen_column;
    };
    const Position expected[] = {{23, 18}, {13, 13}, {21, 4}};
    RandomSequence random;
    ErrorState errors;
    // Each position takes two draws, the row first, so swapping the two statements would change
    // both. From the start, 21 * 0.968620 = 20.34 gives row 1 + 20 = 21 and screen row 23; 78 *
    // 0.201711 = 15.73 gives column 2 + 15 = 17 and screen column 18.
    for (const Position& p : expected) {
        const Single row = store_single(errors, coordinate(errors, 1, 21, random.random_unit(1)));
        const Single column =
            store_single(errors, coordinate(errors, 2, 78, random.random_unit(1)));
        EXPECT_EQ(nearest_whole(errors, real_add(errors, row, 2)), p.screen_row);
        EXPECT_EQ(nearest_whole(errors, real_add(errors, column, 1)), p.screen_column);
    }
    EXPECT_EQ(errors.pending_real_error(), 0);
}

TEST(NumbersRandom, FirstTwoDrawsGiveRowAndColumn) {
    RandomSequence random;
    ErrorState errors;
    EXPECT_EQ(coordinate(errors, 1, 21, random.random_unit(1)), 21);
    EXPECT_EQ(coordinate(errors, 2, 78, random.random_unit(1)), 17);
}

TEST(NumbersRandom, LargestValueStaysBelowOne) {
    // The largest last value is 2^31 - 1, whatever the seed.
    const Extended largest = std::ldexp(static_cast<Extended>(0x7FFF'FFFF), -31);
    EXPECT_EQ(largest, 1 - std::ldexp(Extended{1}, -31));
    ErrorState errors;
    // Even the largest value leaves the product just under the span, so the rows stay within 1 to
    // 21 and the columns within 2 to 79.
    EXPECT_EQ(floor_value(real_multiply(errors, 21, largest)), 20);
    EXPECT_EQ(floor_value(real_multiply(errors, 78, largest)), 77);

    RandomSequence random;
    for (int i = 0; i < 100'000; ++i) {
        const Extended u = random.random_unit(1);
        ASSERT_GE(u, 0);
        ASSERT_LT(u, 1);
        const Extended scaled = std::ldexp(u, 31);
        ASSERT_EQ(scaled, std::floor(scaled)) << "a multiple of 2^-31";
    }
}

TEST(NumbersRandom, ZeroRepeatsTheLastValue) {
    RandomSequence random;
    // The last value is kept apart from the seed: before any draw it is 0, not the value that the
    // start seed's bits would give.
    EXPECT_EQ(random.random_unit(0), 0) << "before the first draw";
    EXPECT_EQ(random.seed(), RandomSequence::kStartSeed) << "zero does not step";
    const Extended first = random.random_unit(1);
    EXPECT_EQ(random.random_unit(0), first);
    EXPECT_EQ(random.random_unit(0), first);
    EXPECT_EQ(random.seed(), 4'160'191'484u);
    EXPECT_NEAR(static_cast<double>(random.random_unit(1)), 0.201711, 5e-7);
}

TEST(NumbersRandom, NegativeArgumentReseedsFromItsSingleBits) {
    struct Case {
        Extended x;
        std::uint32_t seed_after;
    };
    // The argument is rounded to a single and its bit pattern becomes the seed, which then takes
    // one step. For -1 the pattern is 0xBF800000. The product wraps modulo 2^32, as unsigned
    // arithmetic does.
    const Case cases[] = {
        {-1, 0xBF80'0000u * 134'775'813u + 1},
        // -(1 + 2^-24) is a tie between two singles: it rounds to the even one, -1.
        {-(1 + std::ldexp(Extended{1}, -24)), 0xBF80'0000u * 134'775'813u + 1},
        {-0.75L, 0xBF40'0000u * 134'775'813u + 1},
    };
    for (const Case& c : cases) {
        RandomSequence random;
        random.random_unit(1);  // the earlier state does not matter
        const Extended u = random.random_unit(c.x);
        EXPECT_EQ(random.seed(), c.seed_after) << static_cast<double>(c.x);
        EXPECT_EQ(u, std::ldexp(static_cast<Extended>(c.seed_after >> 1), -31));
    }
    // The same negative argument restarts the same sequence.
    RandomSequence a;
    RandomSequence b;
    // Moves b two draws ahead of a, so equal results below can only come from the reseeding.
    b.random_unit(1);
    b.random_unit(1);
    EXPECT_EQ(a.random_unit(-3), b.random_unit(-3));
    EXPECT_EQ(a.random_unit(1), b.random_unit(1));
}

TEST(NumbersRandom, ResetStartsTheSequenceAgain) {
    RandomSequence random;
    const Extended first = random.random_unit(1);
    random.random_unit(1);
    random.reset_random();
    EXPECT_EQ(random.seed(), RandomSequence::kStartSeed);
    // The reset clears the remembered value as well as the seed.
    EXPECT_EQ(random.random_unit(0), 0);
    EXPECT_EQ(random.random_unit(1), first);
}

}  // namespace
}  // namespace accessgate
