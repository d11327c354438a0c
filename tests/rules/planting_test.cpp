// Planting new wanderers, without a screen: which slots they take, which
// names are asked for, and what stops the planting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/new_wanderer.h"
#include "rules/planting.h"
#include "support/faulty_file_access.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

// Slots 0 and 2 taken by the game, 1, 3 and 5 free, 4 a wanderer.
void writeGame(const GameDirectory& dir) {
    // Slot 3 holds a game planet with active 0, which counts as free just like the blank records
    // in slots 1 and 5.
    std::vector<PlanetRecord> planets = {makeGamePlanet("Home", 1), PlanetRecord{}, makeGamePlanet("Rock", 2),
                                         makeGamePlanet("Ruin", 3, 0), makeWanderer("Old", 4), PlanetRecord{}};
    std::vector<RegenRecord> regens(6);
    // A value set only in slot 0, so finding it in a new wanderer's slot shows that the settings
    // were copied from there.
    regens[0].oreAmount = 4321;  // the defaults every new wanderer gets
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(regens));
}

TEST(Planting, TakesTheFreeSlotsInOrderAndAsksANameOnlyForPlanetsWithASlot) {
    GameDirectory dir;
    writeGame(dir);
    PlanetStore store(dir.files());
    std::vector<std::string> announced;
    int named = 0;
    // Five planets are asked for and three slots are free. The first callback names a planet
    // before it is written, the second hears of it afterwards.
    const Planting result = plantWanderers(
        store, CreationMode::batch, makeWanderer("Wanderer", 9), 5,
        [&](PlanetRecord& planet) { planet.setName("Nova " + std::to_string(++named), false); },
        [&](const PlanetRecord& planet) { announced.push_back(planet.name()); });
    // The three planets that fit are kept even though the outcome is nothingToDo, so callers need
    // to look at slots as well as the outcome.
    EXPECT_EQ(result.slots, (std::vector<Slot>{1, 3, 5}));
    EXPECT_EQ(result.result.outcome, Outcome::nothingToDo) << "a planet found no slot";
    EXPECT_EQ(named, 3) << "no name is taken for a planet without a slot";
    EXPECT_EQ(announced, (std::vector<std::string>{"Nova 1", "Nova 2", "Nova 3"}));
    const Bytes planets = dir.readFile("TWPLAN.DAT");
    const Bytes regens = dir.readFile("ZORVELIX.DAT");
    // Planet and settings go to the same slot number in two files, and both halves are checked.
    for (const Slot slot : result.slots) {
        EXPECT_TRUE(carriesMarkerAlone(planetAt(planets, slot))) << slot;
        EXPECT_EQ(regenAt(regens, slot).oreAmount, 4321) << slot;
    }
    // A wanderer already there keeps its slot.
    EXPECT_EQ(planetAt(planets, 4).name(), "Old");
}

TEST(Planting, AFailedWriteStopsItAndSaysWhy) {
    GameDirectory dir;
    writeGame(dir);
    FaultyFileAccess files(dir.access());
    files.failCall(FileOperation::writeRecords, 2, "TWPLAN");  // the second planet
    PlanetStore store(dir.files().through(files));
    const Planting result = plantWanderers(store, CreationMode::batch, makeWanderer("Wanderer", 9), 3,
                                           [](PlanetRecord&) {}, [](const PlanetRecord&) {});
    // The first planet was complete before the failure and stays listed. The second is left out,
    // and the third is not tried.
    EXPECT_EQ(result.slots, std::vector<Slot>{1});
    EXPECT_EQ(result.result.outcome, Outcome::failed);
    ASSERT_EQ(result.result.lines.size(), 2u);
    EXPECT_EQ(result.result.lines[0], "Could not write the new wanderer.");
    // The second line gives the reason and starts with the file's name.
    EXPECT_EQ(result.result.lines[1].rfind("TWPLAN.DAT: ", 0), 0u) << result.result.lines[1];
}

}  // namespace
