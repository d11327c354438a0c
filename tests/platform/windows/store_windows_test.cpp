// The store on Windows, where no file that a handle keeps open can be
// replaced: a rebuild of ZORVELIX.DAT closes the store's own handle first,
// and one that another run keeps open is said to be in use and kept whole.

#include <gtest/gtest.h>

#include <vector>

#include "rules/status_texts.h"
#include "store/planet_store.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

std::vector<PlanetRecord> planets(std::size_t count) {
    std::vector<PlanetRecord> records(count);
    for (std::size_t slot = 1; slot < count; ++slot) {
        records[slot] = makeWanderer("Wanderer", static_cast<std::int16_t>(slot));
    }
    return records;
}

std::vector<RegenRecord> regens(std::size_t count) {
    std::vector<RegenRecord> records(count);
    for (std::size_t i = 0; i < count; ++i) records[i].oreAmount = static_cast<std::int32_t>(100 + i);
    return records;
}

TEST(WindowsStore, ARebuildReplacesTheRegenFileThatTheStoreItselfHasOpen) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets(4)));
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(regens(4)));
    PlanetStore store(dir.files());
    ASSERT_TRUE(store.isOpen());
    // The game adds a slot; the next operation rebuilds the settings file,
    // which the store holds open since it was made.
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets(5)));
    ASSERT_TRUE(store.readPair(4).ok());
    EXPECT_EQ(store.planetCount().value(), 5);
    std::vector<RegenRecord> kept = regens(4);
    kept.push_back(kept[0]);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(kept));
    EXPECT_EQ(dir.readFile("ZORVELIX.BAK"), regenFileBytes(regens(4)));
    EXPECT_EQ(temporaryFilesIn(dir.access()), std::vector<std::string>());
}

TEST(WindowsStore, ARegenFileThatAnotherRunKeepsOpenIsInUseAndKeptWhole) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets(4)));
    const Bytes old = regenFileBytes(regens(4));
    dir.writeFile("ZORVELIX.DAT", old);
    // An operator's menu, open meanwhile, holds ZORVELIX.DAT.
    PlanetStore menu(dir.files());
    ASSERT_TRUE(menu.isOpen());
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets(5)));
    {
        PlanetStore move(dir.files());
        ASSERT_EQ(move.openStatus(), StoreStatus::regenFileNotReady);
        const StoreFailure& failure = *move.openFailure();
        ASSERT_TRUE(failure.cause);
        EXPECT_EQ(failure.cause->file, "ZORVELIX.DAT");
        EXPECT_EQ(failure.cause->kind, FailureKind::busy);
        EXPECT_EQ(explain(failure), "ZORVELIX.DAT: Device or resource busy");
    }
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), old);
    EXPECT_EQ(temporaryFilesIn(dir.access()), std::vector<std::string>());
}

}  // namespace
