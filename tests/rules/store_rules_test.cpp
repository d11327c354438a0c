// The rules that work on the store, each as a table of planet files and
// results: the revive, the count, the report, the move's pass and the
// planting, over files in memory.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rules/move_pass.h"
#include "rules/planting.h"
#include "rules/random.h"
#include "rules/report_file.h"
#include "rules/revive.h"
#include "rules/wanderer_listing.h"
#include "store/planet_store.h"
#include "store/game_files.h"
#include "support/fake_clock.h"
#include "support/game_dir.h"
#include "support/memory_file_access.h"

using namespace orbitrant;

namespace {

// The game's files for one case, in memory: no disk, no screen.
class GameFilesForCase {
public:
    void setFile(const std::string& name, const Bytes& bytes) { access_.setFile(name, bytes); }
    // A file that does not exist reads as empty here, so a comparison with expected bytes simply
    // fails. Use exists() where a missing file and an empty one have to be told apart.
    Bytes file(const std::string& name) const { return access_.file(name).value_or(Bytes{}); }
    bool exists(const std::string& name) const { return access_.exists(name); }
    std::string directoryName() const { return game_.directoryName(); }
    // The store is made on the first call and then kept, so a case can lay out its files
    // beforehand, and later calls in the same case work on the same store.
    PlanetStore& store() {
        if (!store_) store_.emplace(game_);
        return *store_;
    }
    const GameFiles& files() const { return game_; }

private:
    // Members are initialised in this order, and the game's files are built from the access and
    // the clock, so those two have to come first. The store, made from the game's files, stands
    // last and is therefore destroyed before them.
    MemoryFileAccess access_;
    FakeClock clock_;
    GameFiles game_{"/games/tw2", access_, clock_};
    std::optional<PlanetStore> store_;
};

// The extra character goes directly behind the marker, at the index equal to its length. Such a
// planet still counts as a wanderer for the count and the report, but the revive must leave it
// alone.
PlanetRecord signedWanderer(const std::string& name, std::int16_t sector, std::uint8_t active) {
    PlanetRecord planet = makeWanderer(name, sector, active);
    planet.creatorText[CreatorMarker.size()] = 'X';  // the marker and more: no longer the program's alone
    return planet;
}

// The flags are read from the raw bytes of the planet file, not through the store, so they show
// what was really written. The bytes must hold at least `slots` records.
std::vector<std::uint8_t> activeBytes(const Bytes& planetFile, std::size_t slots) {
    std::vector<std::uint8_t> active;
    for (std::size_t slot = 0; slot < slots; ++slot) active.push_back(planetAt(planetFile, slot).active);
    return active;
}

// Each case checks the numbers that the revive returns as well as the file that it leaves.
TEST(StoreRules, Revive) {
    struct Case {
        std::string name;
        std::vector<PlanetRecord> planets;
        int revived;
        int existingAfter;
        std::vector<std::uint8_t> activeAfter;
    };
    const PlanetRecord home = makeGamePlanet("Home", 1);
    // Home fills slot 0, so the wanderers start at slot 1. In the second row A is brought back and
    // B already existed, which gives one revived and two existing, while the destroyed game planet
    // Ruin keeps its 0. The signed wanderer stays destroyed and is therefore not among the
    // existing ones.
    const Case cases[] = {
        {"nothing destroyed", {home, makeWanderer("A", 2), makeWanderer("B", 3)}, 0, 2, {1, 1, 1}},
        {"a destroyed wanderer",
         {home, makeWanderer("A", 2, 0), makeWanderer("B", 3), makeGamePlanet("Ruin", 4, 0)},
         1,
         2,
         {1, 1, 1, 0}},
        {"a creator that is no longer the marker alone", {home, signedWanderer("S", 2, 0)}, 0, 0, {1, 0}},
        {"slot 0 is never a wanderer", {makeWanderer("Zero", 1, 0)}, 0, 0, {0}},
        {"every one destroyed",
         {home, makeWanderer("A", 2, 0), makeWanderer("B", 3, 0), makeWanderer("C", 4, 0)},
         3,
         3,
         {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // Fresh files for each case keep the store and the results of one row out of the next.
        GameFilesForCase files;
        files.setFile("TWPLAN.DAT", planetFileBytes(c.planets));
        const Revival revival = reviveAll(files.store());
        EXPECT_TRUE(revival.result.isDone()) << c.name << ": " << revival.result.problem;
        EXPECT_EQ(revival.revived, c.revived) << c.name;
        EXPECT_EQ(revival.existingAfter, c.existingAfter) << c.name;
        EXPECT_EQ(activeBytes(files.file("TWPLAN.DAT"), c.planets.size()), c.activeAfter) << c.name;
    }
}

TEST(StoreRules, CountAndReport) {
    struct Case {
        std::string name;
        std::vector<PlanetRecord> planets;
        std::vector<ReportRow> rows;
    };
    const PlanetRecord home = makeGamePlanet("Home", 1);
    // A row lists the wanderers that must be found, in the order of their slots and not of their
    // sectors or names. Gone is destroyed and left out; Signed carries more than the marker and is
    // still listed.
    const Case cases[] = {
        {"no wanderer", {home, makeGamePlanet("Rock", 2)}, {}},
        {"existing ones in slot order",
         {home, makeWanderer("Nova", 17), makeWanderer("Gone", 3, 0), signedWanderer("Signed", 9, 1),
          makeWanderer("Zeta", 250)},
         {{"Nova", 17}, {"Signed", 9}, {"Zeta", 250}}},
        {"slot 0 is not counted", {makeWanderer("Zero", 1)}, {}},
    };
    for (const Case& c : cases) {
        GameFilesForCase files;
        files.setFile("TWPLAN.DAT", planetFileBytes(c.planets));
        // The count and the report run on one store and are held to the same rows, so they must
        // agree on what a wanderer is.
        const WandererCount count = countWanderers(files.store());
        EXPECT_TRUE(count.result.isDone()) << c.name;
        EXPECT_EQ(count.shown, static_cast<int>(c.rows.size())) << c.name;
        const WandererReport report = writeReport(files.store());
        EXPECT_TRUE(report.result.isDone()) << c.name << ": " << report.result.problem;
        EXPECT_EQ(report.rows, static_cast<int>(c.rows.size())) << c.name;
        // The expected file comes from reportText() itself, so this checks which wanderers are
        // written and in what order, not the layout of the lines.
        const std::string text = reportText(c.rows);
        EXPECT_EQ(files.file("KESTRUM.RPT"), Bytes(text.begin(), text.end())) << c.name;
    }
}

// The operations run one after another in the same empty directory. Each must fail in its own
// words, and the report and the move must leave no new file behind.
TEST(StoreRules, WithoutAPlanetFile) {
    GameFilesForCase files;
    const WandererCount count = countWanderers(files.store());
    EXPECT_EQ(count.result.outcome, Outcome::failed);
    EXPECT_EQ(count.shown, 0) << "no planet file, no wanderer on file";
    EXPECT_EQ(count.result.lines,
              std::vector<std::string>{"TWPLAN.DAT was not found in " + files.directoryName() + "."});

    const Revival revival = reviveAll(files.store());
    EXPECT_EQ(revival.result.outcome, Outcome::failed);
    EXPECT_EQ(revival.result.lines, std::vector<std::string>{"TWPLAN.DAT not found."});
    EXPECT_EQ(revival.result.problem, "TWPLAN.DAT: No such file or directory");

    const WandererReport report = writeReport(files.store());
    EXPECT_EQ(report.result.outcome, Outcome::failed);
    EXPECT_FALSE(report.rows);
    EXPECT_FALSE(files.exists("KESTRUM.RPT"));
    EXPECT_EQ(report.result.problem,
              files.directoryName() + ": no TWPLAN.DAT in this directory; no report was written");

    Random random(1);
    // The sector count is supplied so that the planet file is the thing missing, and the move has
    // to fail for that reason.
    files.setFile("TWCFIG.DAT", configFileBytes(100));
    const MoveTally moved = moveAllWanderers(files.files(), random);
    EXPECT_EQ(moved.result.outcome, Outcome::failed);
    EXPECT_FALSE(moved.passDone);
    EXPECT_EQ(moved.result.lines, std::vector<std::string>{"No TWPLAN.DAT in " + files.directoryName() + "."});
    EXPECT_EQ(moved.result.problem, files.directoryName() + ": no TWPLAN.DAT in this directory; no wanderer was moved");
    // A move that cannot start must not create the regeneration file either.
    EXPECT_FALSE(files.exists("ZORVELIX.DAT"));

    // The two callbacks do nothing, as this case is about the result: a failure with no slot
    // taken.
    const Planting planted = plantWanderers(files.store(), CreationMode::one, makeWanderer("W", 1), 1,
                                            [](PlanetRecord&) {}, [](const PlanetRecord&) {});
    EXPECT_EQ(planted.result.outcome, Outcome::failed);
    EXPECT_EQ(planted.result.lines, std::vector<std::string>{"TWPLAN.DAT not found."});
    EXPECT_TRUE(planted.slots.empty());
}

TEST(StoreRules, MovePass) {
    struct Case {
        std::string name;
        std::vector<PlanetRecord> planets;
        // There has to be one entry for each planet, since the loop below reads this list by slot
        // number.
        std::vector<std::int16_t> revive;  // each slot's revive setting
        int moved;
        int recreated;
        std::vector<std::uint8_t> activeAfter;
    };
    const PlanetRecord home = makeGamePlanet("Home", 1);
    // A recreated wanderer is also a moved one: in the third row A comes back and is moved, giving
    // 1 and 1, while B has the setting 0 and stays destroyed. In the last row the setting is 1 but
    // Rock is no wanderer, so nothing happens to it.
    const Case cases[] = {
        {"no wanderer", {home}, {0}, 0, 0, {1}},
        {"existing ones", {home, makeWanderer("A", 2), makeWanderer("B", 3)}, {0, 0, 0}, 2, 0, {1, 1, 1}},
        {"a destroyed one that its settings recreate",
         {home, makeWanderer("A", 2, 0), makeWanderer("B", 3, 0)},
         {0, 1, 0},
         1,
         1,
         {1, 1, 0}},
        {"game planets stay where they are", {home, makeGamePlanet("Rock", 2, 0)}, {0, 1}, 0, 0, {1, 0}},
    };
    constexpr std::int16_t kSectors = 20;
    for (const Case& c : cases) {
        GameFilesForCase files;
        files.setFile("TWPLAN.DAT", planetFileBytes(c.planets));
        std::vector<RegenRecord> regens(c.planets.size());
        for (std::size_t slot = 0; slot < regens.size(); ++slot) regens[slot].revive = c.revive[slot];
        files.setFile("ZORVELIX.DAT", regenFileBytes(regens));
        files.setFile("TWCFIG.DAT", configFileBytes(kSectors));
        Random random(7);
        const MoveTally moved = moveAllWanderers(files.files(), random);
        EXPECT_TRUE(moved.result.isDone()) << c.name << ": " << moved.result.problem;
        EXPECT_TRUE(moved.passDone) << c.name;
        EXPECT_TRUE(moved.reportWritten) << c.name;
        EXPECT_EQ(moved.moved, c.moved) << c.name;
        EXPECT_EQ(moved.recreated, c.recreated) << c.name;
        const Bytes after = files.file("TWPLAN.DAT");
        EXPECT_EQ(activeBytes(after, c.planets.size()), c.activeAfter) << c.name;
        // The new sectors are drawn at random, so the expected report cannot stand in the table.
        // It is rebuilt from the planet file after the move, which also shows that the report
        // gives the new sectors and not the old ones.
        std::vector<ReportRow> rows;
        for (std::size_t slot = 1; slot < c.planets.size(); ++slot) {
            const PlanetRecord planet = planetAt(after, slot);
            // This applies the report's own rule: the marker is present and the planet is active.
            // The sectors of other planets are not checked, as the move does not touch them.
            if (!carriesMarker(planet) || planet.active == 0) continue;
            EXPECT_GE(planet.sector, 1) << c.name << " slot " << slot;
            EXPECT_LE(planet.sector, kSectors) << c.name << " slot " << slot;
            rows.push_back({planet.name(), planet.sector});
        }
        const std::string text = reportText(rows);
        EXPECT_EQ(files.file("KESTRUM.RPT"), Bytes(text.begin(), text.end())) << c.name;
        // The noun is singular for exactly one, as in "Moved 1 wanderer, 1 of them recreated", and
        // plural for none: "Moved 0 wanderers".
        EXPECT_EQ(summaryLine(moved), "Moved " + std::to_string(c.moved) +
                                          (c.moved == 1 ? " wanderer, " : " wanderers, ") +
                                          std::to_string(c.recreated) + " of them recreated; KESTRUM.RPT written.")
            << c.name;
    }
}

TEST(StoreRules, Planting) {
    struct Case {
        std::string name;
        std::vector<PlanetRecord> planets;
        int count;
        std::vector<Slot> slots;
        Outcome outcome;
    };
    const PlanetRecord home = makeGamePlanet("Home", 1);
    const PlanetRecord rock = makeGamePlanet("Rock", 2);
    // Free slots are taken from the lowest upwards, beginning at slot 1, and a destroyed planet's
    // slot counts as free. When room runs out the outcome is nothingToDo, yet the slots that were
    // free are still filled: of three asked for in the fourth row, one lands in slot 1. The list
    // of slots tells what was written, not the outcome.
    const Case cases[] = {
        {"one into the lowest free slot", {home, rock, PlanetRecord{}, PlanetRecord{}}, 1, {2}, Outcome::done},
        {"a destroyed planet's slot is free", {home, makeGamePlanet("Ruin", 3, 0), rock}, 1, {1}, Outcome::done},
        {"as many as asked", {home, PlanetRecord{}, rock, PlanetRecord{}, PlanetRecord{}}, 2, {1, 3},
         Outcome::done},
        {"more than there is room for", {home, PlanetRecord{}, rock}, 3, {1}, Outcome::nothingToDo},
        {"no room at all", {home, rock}, 1, {}, Outcome::nothingToDo},
        {"slot 0 is never taken", {PlanetRecord{}, PlanetRecord{}}, 2, {1}, Outcome::nothingToDo},
    };
    for (const Case& c : cases) {
        GameFilesForCase files;
        files.setFile("TWPLAN.DAT", planetFileBytes(c.planets));
        std::vector<RegenRecord> regenRecords(c.planets.size());
        // Only slot 0 of the regeneration file gets this amount. Finding 4321 in a new wanderer's
        // slot further down therefore proves that the defaults were copied there.
        regenRecords[0].oreAmount = 4321;  // the defaults every new wanderer gets
        files.setFile("ZORVELIX.DAT", regenFileBytes(regenRecords));
        const Planting planted = plantWanderers(files.store(), CreationMode::batch, makeWanderer("Nova", 5), c.count,
                                                [](PlanetRecord&) {}, [](const PlanetRecord&) {});
        EXPECT_EQ(planted.result.outcome, c.outcome) << c.name;
        EXPECT_EQ(planted.slots, c.slots) << c.name;
        const Bytes planets = files.file("TWPLAN.DAT");
        const Bytes regens = files.file("ZORVELIX.DAT");
        for (const Slot slot : c.slots) {
            // The whole record is compared, so nothing of a destroyed planet that held the slot
            // before may remain.
            EXPECT_EQ(planetAt(planets, static_cast<std::size_t>(slot)), makeWanderer("Nova", 5)) << c.name;
            EXPECT_EQ(regenAt(regens, static_cast<std::size_t>(slot)).oreAmount, 4321) << c.name;
        }
    }
}

}  // namespace
