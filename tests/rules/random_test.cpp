#include <gtest/gtest.h>

#include <vector>

#include "rules/random.h"

using namespace orbitrant;

namespace {

TEST(Random, SequenceFromSeedOne) {
    seedRandom(1);
    std::vector<int> values;
    for (int i = 0; i < 5; ++i) {
        values.push_back(nextRandom());
    }
    EXPECT_EQ(values, (std::vector<int>{346, 130, 10982, 1090, 11656}));
}

TEST(Random, RandomBelowFromSeedOne) {
    seedRandom(1);
    std::vector<int> values;
    for (int i = 0; i < 5; ++i) {
        values.push_back(randomBelow(250));
    }
    EXPECT_EQ(values, (std::vector<int>{2, 0, 83, 8, 88}));
}

TEST(Random, SeedZeroStartsAtZero) {
    seedRandom(0);
    EXPECT_EQ(nextRandom(), 0);
}

TEST(Random, ReseedingRepeatsTheSequence) {
    seedRandom(54321);
    const int a = nextRandom();
    const int b = nextRandom();
    seedRandom(54321);
    EXPECT_EQ(nextRandom(), a);
    EXPECT_EQ(nextRandom(), b);
}

TEST(Random, RangesHold) {
    seedRandom(65535);
    bool sawTop = false;
    for (int i = 0; i < 20000; ++i) {
        const int r = nextRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
        const int below = randomBelow(250);
        ASSERT_GE(below, 0);
        ASSERT_LT(below, 250);
        sawTop = sawTop || below == 249;
        ASSERT_EQ(randomBelow(1), 0);
        ASSERT_EQ(randomBelow(0), 0);
        const int big = randomBelow(32767);
        ASSERT_GE(big, 0);
        ASSERT_LT(big, 32767);
    }
    EXPECT_TRUE(sawTop);
}

}  // namespace
