// A new wanderer's record drawn from a seeded random generator, without a
// file: its draws in their order and ranges, and the fixed bytes.

#include <gtest/gtest.h>

#include <cstdint>

#include "rules/new_wanderer.h"
#include "rules/random.h"

using namespace orbitrant;

namespace {

// Pins the draw order, since swapping two draws changes the values. The raw draws for seed 1 begin
// 346, 130, 10982: 346 gives kind 0, 130 scaled to 500 sectors gives 1, plus 1 is sector 2, and
// 10982 scaled to 250 gives 83, on a base of 250 is ore 333.
TEST(NewWanderer, TheDrawsOfSeedOneInTheirOrder) {
    Random random(1);
    const PlanetRecord planet = newWanderer(500, random);
    // kind, sector, ore, org, equ, fighters and the three colonist groups.
    EXPECT_EQ(planet.kind, 0);
    EXPECT_EQ(planet.sector, 2);
    EXPECT_EQ(planet.ore, 333);
    EXPECT_EQ(planet.org, 258);
    EXPECT_EQ(planet.equ, 338);
    EXPECT_EQ(planet.fighters, 554);
    EXPECT_EQ(planet.colonistsOre, 26);
    EXPECT_EQ(planet.colonistsOrg, 9);
    EXPECT_EQ(planet.colonistsEqu, 35);
}

TEST(NewWanderer, EverySeedGivesARecordWithinItsRanges) {
    struct Case {
        std::uint16_t seed;
        std::int16_t sectors;
    };
    // One sector leaves only sector 1, while 32767 is the largest count its 16-bit type holds,
    // where the draw plus 1 must still fit.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {77, 10}, {4242, 1000}, {65535, 32767}, {12345, 20000}};
    for (const Case& c : cases) {
        Random random(c.seed);
        const PlanetRecord planet = newWanderer(c.sectors, random);
        const std::string name = "seed " + std::to_string(c.seed);
        EXPECT_EQ(planet.name(), "Wanderer") << name;
        EXPECT_TRUE(carriesMarkerAlone(planet)) << name;
        EXPECT_EQ(planet.creatorLength, 11) << name;
        EXPECT_EQ(planet.active, 1) << name;
        EXPECT_EQ(planet.credits, 0.0) << name;
        EXPECT_EQ(planet.moveCleared, 0) << name;
        EXPECT_LE(planet.kind, 6) << name;
        EXPECT_GE(planet.sector, 1) << name;
        EXPECT_LE(planet.sector, c.sectors) << name;
        // Commodities are a base of 250 plus a draw below 250, so 499 is the highest; fighters run
        // from 500 to 749 and each colonist group from 0 to 49.
        for (const std::int32_t stock : {planet.ore, planet.org, planet.equ}) {
            EXPECT_GE(stock, 250) << name;
            EXPECT_LT(stock, 500) << name;
        }
        EXPECT_GE(planet.fighters, 500) << name;
        EXPECT_LT(planet.fighters, 750) << name;
        for (const std::int32_t group : {planet.colonistsOre, planet.colonistsOrg, planet.colonistsEqu}) {
            EXPECT_GE(group, 0) << name;
            EXPECT_LT(group, 50) << name;
        }
    }
}

// Two separate generators are used, so the record may depend on nothing but the seed and the
// sector count.
TEST(NewWanderer, TheSameSeedDrawsTheSameRecord) {
    Random random(999);
    const PlanetRecord first = newWanderer(300, random);
    Random again(999);
    EXPECT_EQ(newWanderer(300, again), first);
}

}  // namespace
