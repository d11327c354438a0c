/*
 * Checks that makeSampleGame builds files which a PlanetStore can open and search, that equal
 * options give an equal planet file, and that unsuitable options are refused. An empty string
 * means success, and other text means refusal.
 */
#include <gtest/gtest.h>

#include "data/planet_store.h"
#include "support/game_dir.h"
#include "tools/sample_game.h"

TEST(SampleGame, MakesAGameTheStoreServes) {
    GameDirectory dir;
    SampleGameOptions options;
    options.records = 60;
    options.sectors = 1234;
    options.gamePlanets = 7;
    options.wanderers = 5;
    ASSERT_EQ(makeSampleGame(dir.path(), options), "");
    EXPECT_EQ(dir.readFile("TWPLAN.DAT").size(), 60 * kPlanetFileRecordSize);
    EXPECT_EQ(readSectorCount(), std::optional<std::int16_t>(1234));

    PlanetStore store;
    ASSERT_EQ(store.isOpen(), 1);
    EXPECT_EQ(store.planetCount(), 60);
    ASSERT_EQ(store.readPair(0, primary), 1);
    EXPECT_EQ(store.primaryPlanet.active, 0);
    EXPECT_EQ(store.primaryPlanet.name(), "");
    // Game planets fill slots 1 to 7, right after the blank slot 0.
    for (std::int16_t slot = 1; slot <= 7; ++slot) {
        ASSERT_EQ(store.readPair(slot, primary), 1);
        EXPECT_EQ(store.primaryPlanet.active, 1);
        EXPECT_FALSE(carriesMarker(store.primaryPlanet));
        EXPECT_FALSE(store.primaryPlanet.name().empty());
        EXPECT_GE(store.primaryPlanet.sector, 1);
        EXPECT_LE(store.primaryPlanet.sector, 1234);
    }
    int wanderers = 0;
    // The start slot is itself examined, so each new search begins one past the last hit; -1 ends
    // the loop.
    for (std::int16_t slot = store.findActiveWanderer(CreatorMarker, 1, 1); slot > 0;
         slot = store.findActiveWanderer(CreatorMarker, static_cast<std::int16_t>(slot + 1), 1)) {
        ASSERT_EQ(store.readPair(slot, primary), 1);
        EXPECT_TRUE(carriesMarkerAlone(store.primaryPlanet));
        EXPECT_EQ(store.primaryPlanet.name(), "Wanderer");
        EXPECT_GE(store.primaryPlanet.ore, 250);
        EXPECT_LE(store.primaryPlanet.ore, 499);
        EXPECT_GE(store.primaryPlanet.sector, 1);
        EXPECT_LE(store.primaryPlanet.sector, 1234);
        ++wanderers;
    }
    EXPECT_EQ(wanderers, 5);
    // The blank slot 0, 7 game planets and 5 wanderers take slots 0 to 12, so 13 is the first one
    // left.
    EXPECT_EQ(store.firstFreeSlot(), 13);
}

TEST(SampleGame, SameOptionsMakeTheSameFiles) {
    GameDirectory dir;
    ASSERT_EQ(makeSampleGame(dir.path(), SampleGameOptions{}), "");
    const Bytes first = dir.readFile("TWPLAN.DAT");
    // The second run replaces the file in the same directory, so contents that depend on time or
    // chance would show as a difference.
    ASSERT_EQ(makeSampleGame(dir.path(), SampleGameOptions{}), "");
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), first);
    EXPECT_EQ(dir.readFile("TWCFIG.DAT").size(), 256u);
}

TEST(SampleGame, RefusesOptionsThatDoNotFit) {
    GameDirectory dir;
    // Slot 0 stays blank, so 5 + 5 planets need 11 records and do not fit in 10, while the 5 + 4
    // tried last just fit.
    const SampleGameOptions wrong[] = {{0, 100, 0, 0}, {40000, 100, 0, 0}, {10, 0, 0, 0},
                                       {10, 100, 5, 5}, {10, 100, -1, 0}};
    for (const SampleGameOptions& options : wrong) {
        EXPECT_NE(checkSampleGameOptions(options), "");
        EXPECT_NE(makeSampleGame(dir.path(), options), "");
    }
    EXPECT_FALSE(dir.exists("TWPLAN.DAT"));
    EXPECT_EQ(checkSampleGameOptions({10, 100, 5, 4}), "");
}
