/*
 * Pins the generator's output for known seeds and checks the bounds of its two draws. The raw draw
 * yields 0 to 32767, and the bounded one scales such a value down to the range asked for. Other
 * rules rely on the exact sequence, so a changed constant or scaling fails here first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rules/random.h"

using namespace orbitrant;

namespace {

TEST(Random, SequenceFromSeedOne) {
    Random random(1);
    std::vector<int> values;
    for (int i = 0; i < 5; ++i) {
        values.push_back(random.next());
    }
    EXPECT_EQ(values, (std::vector<int>{346, 130, 10982, 1090, 11656}));
}

// The results are the raw values of the test above times 250 / 32768, rounded down: 10982 gives
// 83.8 and so 83. A remainder would give 232 instead.
TEST(Random, BelowFromSeedOne) {
    Random random(1);
    std::vector<int> values;
    for (int i = 0; i < 5; ++i) {
        values.push_back(random.below(250));
    }
    EXPECT_EQ(values, (std::vector<int>{2, 0, 83, 8, 88}));
}

TEST(Random, SeedZeroStartsAtZero) {
    Random random(0);
    EXPECT_EQ(random.next(), 0);
}

TEST(Random, TheSameSeedRepeatsTheSequence) {
    Random random(54321);
    const int a = random.next();
    const int b = random.next();
    random = Random(54321);
    EXPECT_EQ(random.next(), a);
    EXPECT_EQ(random.next(), b);
}

TEST(Random, RangesHold) {
    Random random(65535);
    bool sawTop = false;
    for (int i = 0; i < 20000; ++i) {
        const int r = random.next();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
        const int below = random.below(250);
        ASSERT_GE(below, 0);
        ASSERT_LT(below, 250);
        // Only raw values from 32637 up scale to 249, so this shows that the top of the range can
        // be reached.
        sawTop = sawTop || below == 249;
        ASSERT_EQ(random.below(1), 0);
        // A limit of 0 has no valid result below it and must still return 0.
        ASSERT_EQ(random.below(0), 0);
        const int big = random.below(32767);
        ASSERT_GE(big, 0);
        ASSERT_LT(big, 32767);
    }
    EXPECT_TRUE(sawTop);
}

}  // namespace
