/*
 * Checks that a generated sample game is one the store can open and serve, that equal options give
 * an equal planet file, and that options that do not fit are refused before a planet file is made.
 * The first test reads the generated files back through the store, first by slot and then by
 * searching for wanderers.
 */
#include <gtest/gtest.h>

#include "store/game_config.h"
#include "store/planet_store.h"
#include "support/game_dir.h"
#include "tools/sample_game.h"

using namespace orbitrant;

TEST(SampleGame, MakesAGameTheStoreServes) {
    GameDirectory dir;
    SampleGameOptions options;
    options.records = 60;
    options.sectors = 1234;
    options.gamePlanets = 7;
    options.wanderers = 5;
    // An empty string means success; otherwise the text says what is wrong.
    ASSERT_EQ(makeSampleGame(dir.path(), options), "");
    EXPECT_EQ(dir.readFile("TWPLAN.DAT").size(), 60 * kPlanetFileRecordSize);
    EXPECT_EQ(readSectorCount(dir.files()).valueOr(0), 1234);

    PlanetStore store(dir.files());
    ASSERT_TRUE(store.isOpen());
    EXPECT_EQ(store.planetCount().value(), 60);
    const PlanetRecord slotZero = store.readPair(0)->planet;
    EXPECT_EQ(slotZero.active, 0);
    EXPECT_EQ(slotZero.name(), "");
    for (Slot slot = 1; slot <= 7; ++slot) {
        const StoreResult<RecordPair> pair = store.readPair(slot);
        ASSERT_TRUE(pair.ok());
        EXPECT_EQ(pair->planet.active, 1);
        EXPECT_FALSE(carriesMarker(pair->planet));
        EXPECT_FALSE(pair->planet.name().empty());
        EXPECT_GE(pair->planet.sector, 1);
        EXPECT_LE(pair->planet.sector, 1234);
    }
    // Each search starts one slot behind the last hit, or it would find the same wanderer again.
    // An empty slot number, not an error, ends the loop.
    int wanderers = 0;
    for (std::optional<Slot> slot = store.findWanderer(1, Direction::forward, WandererFilter::existing).value();
         slot; slot = store.findWanderer(*slot + 1, Direction::forward, WandererFilter::existing).value()) {
        const StoreResult<RecordPair> pair = store.readPair(*slot);
        ASSERT_TRUE(pair.ok());
        EXPECT_TRUE(carriesMarkerAlone(pair->planet));
        EXPECT_EQ(pair->planet.name(), "Wanderer");
        EXPECT_GE(pair->planet.ore, 250);
        EXPECT_LE(pair->planet.ore, 499);
        EXPECT_GE(pair->planet.sector, 1);
        EXPECT_LE(pair->planet.sector, 1234);
        ++wanderers;
    }
    EXPECT_EQ(wanderers, 5);
    // Slot 0 is set aside, so 7 game planets and 5 wanderers fill slots 1 to 12 and 13 is the
    // first free one.
    EXPECT_EQ(store.firstFreeSlot().value(), 13);
}

TEST(SampleGame, SameOptionsMakeTheSameFiles) {
    GameDirectory dir;
    ASSERT_EQ(makeSampleGame(dir.path(), SampleGameOptions{}), "");
    const Bytes first = dir.readFile("TWPLAN.DAT");
    // Runs again over the files already there, so this also shows that existing files are no
    // obstacle.
    ASSERT_EQ(makeSampleGame(dir.path(), SampleGameOptions{}), "");
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), first);
    EXPECT_EQ(dir.readFile("TWCFIG.DAT").size(), 256u);
}

TEST(SampleGame, RefusesOptionsThatDoNotFit) {
    GameDirectory dir;
    // Slot 0 is not available, so 10 records have room for 9 planets: 5 + 5 is refused here, while
    // 5 + 4 passes at the end.
    const SampleGameOptions wrong[] = {{0, 100, 0, 0}, {40000, 100, 0, 0}, {10, 0, 0, 0},
                                       {10, 100, 5, 5}, {10, 100, -1, 0}};
    for (const SampleGameOptions& options : wrong) {
        EXPECT_NE(checkSampleGameOptions(options), "");
        EXPECT_NE(makeSampleGame(dir.path(), options), "");
    }
    EXPECT_FALSE(dir.exists("TWPLAN.DAT"));
    EXPECT_EQ(checkSampleGameOptions({10, 100, 5, 4}), "");
}
