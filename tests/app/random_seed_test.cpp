// The seed of the run's random generator: the system's randomness, all 32
// bits of it; the clock only where the system has none; a test's fixed seed
// when one is given.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <optional>

#include "app/random_seed.h"
#include "rules/random.h"
#include "support/test_names.h"

using namespace orbitrant;

namespace {

constexpr std::time_t kNow = 1709634600;  // 2024-03-05 10:30:00 UTC

struct SeedCase {
    const char* name;
    const char* fixed;  // the variable's value; nullptr when it is not set
    std::optional<std::uint64_t> systemBits;
    std::uint32_t seed;
};

void PrintTo(const SeedCase& c, std::ostream* out) { *out << c.name; }

const SeedCase kSeedCases[] = {
    {"the system's bits, both halves folded", nullptr, 0x0123456789ABCDEFull, 0x01234567u ^ 0x89ABCDEFu},
    {"the system's bits above 16 bits kept", nullptr, 0x00000000DEAD0001ull, 0xDEAD0001u},
    {"no bits from the system: the clock", nullptr, std::nullopt, static_cast<std::uint32_t>(kNow)},
    {"a fixed seed goes first", "4242", 0x0123456789ABCDEFull, 4242},
    {"the largest fixed seed", "4294967295", std::nullopt, 4294967295u},
    {"a fixed seed of 0", "0", 77, 0},
    {"an empty value is no seed", "", 77, 77},
    {"a value beyond 32 bits is no seed", "4294967296", 77, 77},
    {"a value with more after the number is no seed", "12abc", 77, 77},
    {"a negative value is no seed", "-1", 77, 77},
};

class RandomSeed : public ::testing::TestWithParam<SeedCase> {};

TEST_P(RandomSeed, ComesFromTheSystemUnlessATestFixesIt) {
    const SeedCase& c = GetParam();
    EXPECT_EQ(randomSeed(c.fixed, c.systemBits, kNow), c.seed);
}

INSTANTIATE_TEST_SUITE_P(App, RandomSeed, ::testing::ValuesIn(kSeedCases), NamedBy<&SeedCase::name>());

TEST(RandomSeedState, EveryBitOfTheSeedCounts) {
    // Seeds that differ above their low 16 bits draw apart, so that runs a
    // second apart no longer step through neighbouring seeds.
    Random low(0x0001);
    Random high(0x10001);
    bool apart = false;
    for (int i = 0; i < 4; ++i) apart = apart || low.next() != high.next();
    EXPECT_TRUE(apart);
}

}  // namespace
