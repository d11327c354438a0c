/*
 * Checks what constructing a PlanetStore does to ZORVELIX.DAT, the settings file that runs
 * parallel to TWPLAN.DAT, on files in a game directory. Most tests write both files, construct a
 * store, let it go and compare the bytes left behind, since the constructor does the creating,
 * rebuilding and backing up. Others put a FaultyFileAccess between store and directory to fail one
 * step, and expect a closed store with the old settings intact. Byte-for-byte comparison works
 * because the helpers build records that can be told apart by slot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "rules/status_texts.h"
#include "store/planet_store.h"
#include "support/failures.h"
#include "support/faulty_file_access.h"
#include "support/game_dir.h"
#include "support/system_access.h"

using namespace orbitrant;

namespace {

// Settings records that differ from each other and from the defaults.
std::vector<RegenRecord> distinctRegens(std::size_t count) {
    // Record 0 has oreAmount 1000 and fighterAmount 3, record 1 has 1001 and 10. The values depend
    // on the index alone, so distinctRegens(4) equals the first four records of distinctRegens(6);
    // the tests of shrinking files rely on that.
    std::vector<RegenRecord> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        records[i].revive = static_cast<std::int16_t>(i % 2);
        records[i].commodityMode = 1;
        records[i].oreAmount = static_cast<std::int32_t>(1000 + i);
        records[i].fighterAmount = static_cast<std::int16_t>(7 * i + 3);
    }
    return records;
}

// Slot 0 stays a default record, and every third slot from 3 on is a wanderer: for six records,
// slot 3 is the wanderer and 1, 2, 4 and 5 are the game's. A count of 0 gives an empty list.
std::vector<PlanetRecord> somePlanets(std::size_t count) {
    std::vector<PlanetRecord> records(count);
    for (std::size_t i = 1; i < count; ++i) {
        records[i] = i % 3 == 0 ? makeWanderer("Wanderer", static_cast<std::int16_t>(i))
                                : makeGamePlanet("Planet " + std::to_string(i), static_cast<std::int16_t>(i));
    }
    return records;
}

std::vector<RegenRecord> copies(const RegenRecord& record, std::size_t count) {
    return std::vector<RegenRecord>(count, record);
}

}  // namespace

// What ZORVELIX.DAT holds after construction: as it was, the built-in
// defaults in every slot, or the old records of the slots that both counts
// have, then copies of the old record 0.
enum class RegenResult { unchanged, defaults, keptThenRecordZero };

// One row: the sizes of both files before construction, each as whole records plus trailing bytes,
// and what must stand afterwards.
struct ConstructionCase {
    const char* what;
    std::size_t planets;          // whole TWPLAN.DAT records
    std::size_t planetTrailing;   // bytes of a partial record after them
    int regens;                   // whole ZORVELIX.DAT records; -1: no file
    std::size_t regenTrailing;
    RegenResult result;
    std::size_t resultRecords;    // records of the resulting file
    bool backup;                  // ZORVELIX.BAK holds the old file
};

void PrintTo(const ConstructionCase& c, std::ostream* out) { *out << c.what; }

// GoogleTest builds a new fixture object for each parameter, so no case sees the files of another.
class StoreConstruction : public ::testing::TestWithParam<ConstructionCase> {
protected:
    GameDirectory dir;
};

TEST_P(StoreConstruction, BringsTheRegenFileIntoLine) {
    const ConstructionCase& c = GetParam();
    const Bytes planetBytes = planetFileBytes(somePlanets(c.planets), c.planetTrailing);
    dir.writeFile("TWPLAN.DAT", planetBytes);
    // The -1 that stands for no file is turned into 0 before the cast, which would otherwise ask
    // for an enormous vector.
    const std::vector<RegenRecord> old = distinctRegens(c.regens < 0 ? 0 : static_cast<std::size_t>(c.regens));
    const Bytes oldRegen = regenFileBytes(old, c.regenTrailing);
    if (c.regens >= 0) {
        dir.writeFile("ZORVELIX.DAT", oldRegen);
    }

    Bytes expected;
    switch (c.result) {
    case RegenResult::unchanged:
        // Taken with its trailing bytes: in EqualWithPartialRecord the 11 bytes after record 50
        // must still be there.
        expected = oldRegen;
        break;
    case RegenResult::defaults:
        expected = regenFileBytes(copies(RegenRecord::builtInDefaults(), c.resultRecords));
        break;
    case RegenResult::keptThenRecordZero: {
        // Fewer keeps 40 records and resize() adds ten copies of record 0; More keeps the first 50
        // of 60 and resize() adds nothing. The partial record of the old file is dropped in both.
        // at(0) throws on an empty list, so a row with this result needs at least one whole old
        // record.
        std::vector<RegenRecord> records(old.begin(), old.begin() + static_cast<long>(std::min(old.size(), c.resultRecords)));
        records.resize(c.resultRecords, old.at(0));
        expected = regenFileBytes(records);
        break;
    }
    }
    {
        PlanetStore store(dir.files());
        EXPECT_TRUE(store.isOpen());
        EXPECT_EQ(store.openStatus(), StoreStatus::done);
        EXPECT_EQ(describe(store.openStatus()), "");
        // Only whole records count as slots: a planet file of 171 bytes has a count of 0 and still
        // opens.
        EXPECT_EQ(store.planetCount().value(), static_cast<Slot>(c.planets));
        EXPECT_TRUE(dir.exists("ZORVELIX.DAT"));
        // Read once while the store is open and once after it is gone, so that neither a late
        // write nor the closing can change the result unseen.
        EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), expected);
    }
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), expected);
    // Bringing the settings into line must not touch the planet file, its partial record included.
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetBytes);
    EXPECT_EQ(temporaryFilesIn(dir.access()), std::vector<std::string>());
    EXPECT_EQ(dir.exists("ZORVELIX.BAK"), c.backup);
    if (c.backup) {
        EXPECT_EQ(dir.readFile("ZORVELIX.BAK"), oldRegen);
    }
}

// What decides is the number of whole records on each side. Equal counts leave the file alone, and
// differing counts rebuild it, provided the planet file has at least one record. Without a whole
// old record there is no record 0 to copy, so NoWholeRegenRecord gets the defaults, yet its 20
// bytes are still set aside.
INSTANTIATE_TEST_SUITE_P(
    Store, StoreConstruction,
    ::testing::Values(
        ConstructionCase{"Absent", 50, 0, -1, 0, RegenResult::defaults, 50, false},
        ConstructionCase{"EqualWithPartialRecord", 50, 17, 50, 11, RegenResult::unchanged, 50, false},
        ConstructionCase{"Fewer", 50, 0, 40, 0, RegenResult::keptThenRecordZero, 50, true},
        ConstructionCase{"More", 50, 0, 60, 5, RegenResult::keptThenRecordZero, 50, true},
        ConstructionCase{"NoWholeRegenRecord", 50, 0, 0, 20, RegenResult::defaults, 50, true},
        ConstructionCase{"EmptyPlanetFileRegenAbsent", 0, 0, -1, 0, RegenResult::defaults, 0, false},
        ConstructionCase{"ShortPlanetFileRegenAbsent", 0, 171, -1, 0, RegenResult::defaults, 0, false},
        ConstructionCase{"ShortPlanetFileRegenPartial", 0, 100, 0, 29, RegenResult::unchanged, 0, false},
        ConstructionCase{"ShortPlanetFileRegenEmpty", 0, 100, 0, 0, RegenResult::unchanged, 0, false},
        // A planet file without a whole record never calls for a rebuild:
        // the settings would be lost with nothing gained.
        ConstructionCase{"ShortPlanetFileRegenWhole", 0, 100, 3, 4, RegenResult::unchanged, 3, false},
        ConstructionCase{"ShortPlanetFileRegenOne", 0, 100, 1, 0, RegenResult::unchanged, 1, false},
        ConstructionCase{"OnePlanetRecord", 1, 0, 5, 0, RegenResult::keptThenRecordZero, 1, true},
        ConstructionCase{"FromOneRecord", 5, 0, 1, 0, RegenResult::keptThenRecordZero, 5, true}),
    [](const ::testing::TestParamInfo<ConstructionCase>& info) { return std::string(info.param.what); });

TEST(StoreConstructionRepeat, EmptyPlanetFileNeverTouchesTheRegenFile) {
    GameDirectory dir;
    const Bytes planets = planetFileBytes(somePlanets(8));
    dir.writeFile("TWPLAN.DAT", Bytes());
    const Bytes old = regenFileBytes(distinctRegens(8));
    dir.writeFile("ZORVELIX.DAT", old);
    // Bytes that no store would write, so a backup made by any of the runs below would show.
    const Bytes backup(45, 0x5C);
    dir.writeFile("ZORVELIX.BAK", backup);
    // Repeated because damage could also come from a later run, working on what an earlier one
    // left.
    for (int run = 0; run < 3; ++run) {
        PlanetStore store(dir.files());
        EXPECT_TRUE(store.isOpen());
    }
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), old);
    EXPECT_EQ(dir.readFile("ZORVELIX.BAK"), backup);
    // The game's planets come back: the settings are there for them.
    dir.writeFile("TWPLAN.DAT", planets);
    { PlanetStore store(dir.files()); }
    // Eight planets meet eight settings records again, so this run finds nothing to rebuild.
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), old);
}

TEST(StoreConstructionRepeat, OlderBackupIsReplaced) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", planetFileBytes(somePlanets(4)));
    dir.writeFile("ZORVELIX.BAK", Bytes(77, 9));
    // Two differing records against four slots call for a rebuild with a backup, which must take
    // the place of the 77 bytes.
    const Bytes old = regenFileBytes(distinctRegens(2));
    dir.writeFile("ZORVELIX.DAT", old);
    { PlanetStore store(dir.files()); }
    EXPECT_EQ(dir.readFile("ZORVELIX.BAK"), old);
}

class MissingPlanetFile : public ::testing::Test {
protected:
    GameDirectory dir;
};

TEST_F(MissingPlanetFile, RegenFileNeitherCreatedNorChangedAndNothingFound) {
    {
        PlanetStore store(dir.files());
        EXPECT_FALSE(store.isOpen());
        EXPECT_EQ(store.openStatus(), StoreStatus::planetFileMissing);
        EXPECT_EQ(describe(store.openStatus()), "TWPLAN.DAT not found.");
        // A closed store answers each operation with the status its opening failed with, so
        // callers need no check of isOpen() first.
        EXPECT_EQ(store.planetCount().status(), StoreStatus::planetFileMissing);
        EXPECT_EQ(store.findWanderer(1, Direction::forward, WandererFilter::destroyedToo).status(),
                  StoreStatus::planetFileMissing);
        EXPECT_EQ(store.firstFreeSlot().status(), StoreStatus::planetFileMissing);
        EXPECT_EQ(store.readPair(0).status(), StoreStatus::planetFileMissing);
        EXPECT_EQ(store.changePair(0, [](RecordPair&) { return ChangeVerdict::apply; }).status(),
                  StoreStatus::planetFileMissing);
        // The callback itself would answer success; planetFileMissing shows that its answer was
        // not the one returned.
        EXPECT_EQ(store.withAllRecords(LockKind::exclusive, [](RecordSession&) { return StoreResult<>(); }).status(),
                  StoreStatus::planetFileMissing);
    }
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT"));

    // Second half: a settings file is there this time, with a partial record at its end. With no
    // planet file there is no slot count to fit it to, so it stays as it is and no backup is made.
    const Bytes regen = regenFileBytes(distinctRegens(3), 2);
    dir.writeFile("ZORVELIX.DAT", regen);
    { PlanetStore store(dir.files()); }
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regen);
    EXPECT_FALSE(dir.exists("ZORVELIX.BAK"));
}

TEST_F(MissingPlanetFile, DirectoryInItsPlaceIsUnreadable) {
    // Something does stand under the name, so the answer is planetFileUnreadable and not
    // planetFileMissing, though nothing can be read from it.
    ASSERT_TRUE(std::filesystem::create_directory(dir.at("TWPLAN.DAT")));
    PlanetStore store(dir.files());
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(store.openStatus(), StoreStatus::planetFileUnreadable);
    EXPECT_EQ(describe(store.openStatus()), "Cannot open TWPLAN.DAT.");
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT"));
}

struct PlanetFaultCase {
    const char* what;
    FileOperation operation;
    bool shorten;
};

void PrintTo(const PlanetFaultCase& c, std::ostream* out) { *out << c.what; }

class PlanetFileFault : public ::testing::TestWithParam<PlanetFaultCase> {
protected:
    GameDirectory dir;
};

TEST_P(PlanetFileFault, StoreStaysClosedAndRegenFileUntouched) {
    dir.writeFile("TWPLAN.DAT", planetFileBytes(somePlanets(10)));
    const Bytes regen = regenFileBytes(distinctRegens(4));
    dir.writeFile("ZORVELIX.DAT", regen);
    // The faults and the call counts belong to this wrapper. The test's own reads go through `dir`
    // and are neither failed nor counted.
    FaultyFileAccess files(dir.access());
    if (GetParam().shorten) {
        files.shortenCall(GetParam().operation, 0, 0, "TWPLAN");
    } else {
        files.failCall(GetParam().operation, 0, "TWPLAN", FailureKind::permission);
    }
    {
        PlanetStore store(dir.files().through(files));
        EXPECT_FALSE(store.isOpen());
        // A planet file that is there but refused must not pass for a missing one.
        EXPECT_EQ(store.openStatus(), StoreStatus::planetFileUnreadable);
        EXPECT_EQ(store.readPair(1).status(), StoreStatus::planetFileUnreadable);
    }
    // The planet file is settled first; when that fails, the store does not even open the settings
    // file.
    EXPECT_EQ(files.calls(FileOperation::open, "ZORVELIX"), 0);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regen);
}

INSTANTIATE_TEST_SUITE_P(Store, PlanetFileFault,
                         ::testing::Values(PlanetFaultCase{"OpenRefused", FileOperation::open, false},
                                           PlanetFaultCase{"StatusFails", FileOperation::status, false}),
                         [](const ::testing::TestParamInfo<PlanetFaultCase>& info) {
                             return std::string(info.param.what);
                         });

// A rebuild that fails anywhere leaves the old file whole and no temporary
// file behind.
struct RebuildFaultCase {
    const char* what;
    // The fault strikes this operation on files whose name matches `name`. `named` can differ from
    // it: a failed rename of the .TMP file is reported under ZORVELIX.DAT.
    FileOperation operation;
    const char* name;
    bool shorten;
    const char* named;  // what the name of the file that the failure names holds
};

void PrintTo(const RebuildFaultCase& c, std::ostream* out) { *out << c.what; }

class RebuildFault : public ::testing::TestWithParam<RebuildFaultCase> {
protected:
    // Has to be called before the store is constructed, because the constructor is what runs into
    // the fault.
    void inject(FaultyFileAccess& files) const {
        if (GetParam().shorten) {
            files.shortenCall(GetParam().operation, 1, 0, GetParam().name);
        } else {
            files.failCall(GetParam().operation, 0, GetParam().name);
        }
    }
    void expectClosed(const PlanetStore& store) const {
        EXPECT_FALSE(store.isOpen());
        EXPECT_EQ(store.openStatus(), StoreStatus::regenFileNotReady);
        EXPECT_EQ(describe(store.openStatus()), "Cannot prepare ZORVELIX.DAT.");
        // The file that failed is the one named.
        const StoreFailure failure = openFailureOf(store);
        // Guards the use of `cause` below. A fatal assertion returns from this helper only, not
        // from the test that called it, and it needs a function that returns void.
        ASSERT_TRUE(failure.cause.has_value());
        const std::string file = failure.cause->file;
        // A plain substring search, not a pattern: the star in the row TempOpen must stand in the
        // reported name as it is. The check after it tests that the name begins with ZORVELIX.
        EXPECT_NE(file.find(GetParam().named), std::string::npos) << file;
        EXPECT_EQ(file.rfind("ZORVELIX.", 0), 0u) << file;
    }
    GameDirectory dir;
};

TEST_P(RebuildFault, ResynchronisationKeepsTheOldFile) {
    const Bytes planets = planetFileBytes(somePlanets(50));
    dir.writeFile("TWPLAN.DAT", planets);
    // 40 records against 50 slots force a rebuild, so each injected fault has a step to strike.
    // The three trailing bytes show that the old file is kept to the last byte.
    const Bytes old = regenFileBytes(distinctRegens(40), 3);
    dir.writeFile("ZORVELIX.DAT", old);
    {
        FaultyFileAccess files(dir.access());
        inject(files);
        PlanetStore store(dir.files().through(files));
        expectClosed(store);
        EXPECT_EQ(store.findWanderer(1, Direction::forward, WandererFilter::destroyedToo).status(),
                  StoreStatus::regenFileNotReady);
        // The callback says apply, so a store that let the change through would alter record 3 and
        // fail the compares below.
        EXPECT_EQ(store.changePair(3, [](RecordPair&) { return ChangeVerdict::apply; }).status(),
                  StoreStatus::regenFileNotReady);
    }
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), old);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planets);
    EXPECT_EQ(temporaryFilesIn(dir.access()), std::vector<std::string>());
}

// A new file is written the same way, without an old one to read.
class CreationFault : public RebuildFault {};

// The fixture class of its own makes this a separate suite with its own list of cases. A creation
// has no old records to read, so the fault ReadOldRecords belongs to the rebuild suite alone.
TEST_P(CreationFault, CreationLeavesNoPartialFile) {
    dir.writeFile("TWPLAN.DAT", planetFileBytes(somePlanets(50)));
    {
        FaultyFileAccess files(dir.access());
        inject(files);
        PlanetStore store(dir.files().through(files));
        expectClosed(store);
    }
    EXPECT_EQ(temporaryFilesIn(dir.access()), std::vector<std::string>());
    // Whatever failed, a ZORVELIX.DAT that exists is whole.
    if (dir.exists("ZORVELIX.DAT")) {
        // Either outcome is accepted, no file or a complete one with the defaults in all 50 slots.
        // A file cut short or half written fails the compare.
        EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(copies(RegenRecord::builtInDefaults(), 50)));
    }
}

namespace {

// A fault in writing the new file, the same in a rebuild and a creation.
// (ZORVELIX.<random>.TMP; the rename names the file it would replace.)
const RebuildFaultCase kWriteFaults[] = {
    {"TempOpen", FileOperation::open, ".TMP", false, "ZORVELIX.*.TMP"},
    {"TempWrite", FileOperation::writeAt, ".TMP", false, ".TMP"},
    {"TempWriteEmpty", FileOperation::writeAt, ".TMP", true, ".TMP"},
    {"TempSync", FileOperation::sync, ".TMP", false, ".TMP"},
    {"TempClose", FileOperation::close, ".TMP", false, ".TMP"},
    {"Rename", FileOperation::rename, ".TMP", false, "ZORVELIX.DAT"},
    {"ReopenResult", FileOperation::open, "ZORVELIX.DAT", false, "ZORVELIX.DAT"},
};

// A rebuild reads the old file's records as well.
std::vector<RebuildFaultCase> rebuildFaults() {
    // Copies the shared faults before adding to them, so CreationFault still runs on the plain
    // list.
    std::vector<RebuildFaultCase> cases(std::begin(kWriteFaults), std::end(kWriteFaults));
    cases.push_back({"ReadOldRecords", FileOperation::readAt, "ZORVELIX.DAT", false, "ZORVELIX.DAT"});
    return cases;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Store, RebuildFault, ::testing::ValuesIn(rebuildFaults()),
    [](const ::testing::TestParamInfo<RebuildFaultCase>& info) { return std::string(info.param.what); });

INSTANTIATE_TEST_SUITE_P(
    Store, CreationFault, ::testing::ValuesIn(kWriteFaults),
    [](const ::testing::TestParamInfo<RebuildFaultCase>& info) { return std::string(info.param.what); });

// Both faults run over the same directory, one after the other. The second store needs the old
// file still in place with its nine records; otherwise it would have no rebuild to do and would
// not reach the rename.
TEST(RebuildBackupFault, FailedBackupLeavesTheOldFileInPlace) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", planetFileBytes(somePlanets(5)));
    const Bytes old = regenFileBytes(distinctRegens(9));
    dir.writeFile("ZORVELIX.DAT", old);
    // The failure names the file that failed: the backup's second name
    // (ZORVELIX.<random>.BTM), or ZORVELIX.BAK that it was to be renamed to.
    const std::pair<FileOperation, const char*> faults[] = {{FileOperation::link, "ZORVELIX.*.BTM"},
                                                            {FileOperation::rename, "ZORVELIX.BAK"}};
    for (const auto& [failing, named] : faults) {
        FaultyFileAccess files(dir.access());
        // The same name part serves both faults, as the link creates the .BTM name and the rename
        // moves it away.
        files.failCall(failing, 0, "BTM");
        PlanetStore store(dir.files().through(files));
        EXPECT_FALSE(store.isOpen());
        EXPECT_EQ(store.openStatus(), StoreStatus::regenFileNotReady);
        EXPECT_EQ(explain(openFailureOf(store)), std::string(named) + ": Input/output error");
        // The screen text is the status's own sentence with the failing file and its cause put in
        // brackets before the full stop.
        EXPECT_EQ(screenText(openFailureOf(store)),
                  "Cannot prepare ZORVELIX.DAT (" + std::string(named) + ": Input/output error).");
    }
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), old);
    EXPECT_EQ(temporaryFilesIn(dir.access()), std::vector<std::string>());
}

class FileNameCase : public ::testing::Test {
protected:
    GameDirectory dir;
};

TEST_F(FileNameCase, LowerCaseFilesAreUsedAndReplacedInPlace) {
    const Bytes planets = planetFileBytes(somePlanets(6));
    dir.writeFile("twplan.dat", planets);
    // Two records against six slots, so the store has to replace the settings file and not merely
    // open it.
    const std::vector<RegenRecord> old = distinctRegens(2);
    dir.writeFile("zorvelix.dat", regenFileBytes(old));
    {
        PlanetStore store(dir.files());
        ASSERT_TRUE(store.isOpen());
        EXPECT_EQ(store.planetCount().value(), 6);
        ASSERT_TRUE(store.readPair(2).ok());
        EXPECT_EQ(store.readPair(2)->planet, planetAt(planets, 2));
    }
    std::vector<RegenRecord> kept = old;
    // Slots 0 and 1 keep their records, and slots 2 to 5 get copies of record 0.
    kept.resize(6, old[0]);
    EXPECT_EQ(dir.readFile("zorvelix.dat"), regenFileBytes(kept));
    // Where case matters in file names, a rebuild under the upper-case name would leave two
    // settings files side by side. A listing that fails counts as empty, and the expected count of
    // 1 then fails as well.
    const std::vector<std::string> names = dir.access().listDirectory("").valueOr({});
    EXPECT_EQ(std::count(names.begin(), names.end(), "zorvelix.dat"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "ZORVELIX.DAT"), 0);
}

TEST_F(FileNameCase, NewRegenFileGetsTheUpperCaseName) {
    // No settings file exists whose spelling could be followed, so the new one gets the standard
    // name, however the planet file is spelt.
    dir.writeFile("TwPlan.Dat", planetFileBytes(somePlanets(3)));
    {
        PlanetStore store(dir.files());
        EXPECT_TRUE(store.isOpen());
    }
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(copies(RegenRecord::builtInDefaults(), 3)));
}

// The operator's settings outlive whatever the planet file goes through: an
// empty planet file (a game being reset, a failed copy) never rebuilds the
// settings, and rebuilds one after the other keep the settings of every slot
// that is still there, the file before each as ZORVELIX.BAK.
TEST(RegenSurvival, EmptiedAndRegrownPlanetFileKeepsTheRegenRecordsInOneOfTheFiles) {
    // The steps build on each other: six slots, none, seven, then four. Each store works on the
    // files that the one before it left, so the order cannot be changed.
    GameDirectory dir;
    const Bytes regens = regenFileBytes(distinctRegens(6));
    dir.writeFile("ZORVELIX.DAT", regens);
    dir.writeFile("TWPLAN.DAT", planetFileBytes(somePlanets(6)));
    { PlanetStore store(dir.files()); }
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regens);

    // Emptied, then run three times.
    dir.writeFile("TWPLAN.DAT", Bytes());
    for (int run = 0; run < 3; ++run) {
        PlanetStore store(dir.files());
        EXPECT_TRUE(store.isOpen());
    }
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regens);
    EXPECT_FALSE(dir.exists("ZORVELIX.BAK"));

    // Back with another number of slots: rebuilt, the settings kept, the
    // old file set aside.
    dir.writeFile("TWPLAN.DAT", planetFileBytes(somePlanets(7)));
    { PlanetStore store(dir.files()); }
    EXPECT_EQ(dir.readFile("ZORVELIX.BAK"), regens);
    // Six records against seven slots: slots 0 to 5 keep theirs and slot 6 gets a copy of record
    // 0.
    std::vector<RegenRecord> grown = distinctRegens(6);
    grown.push_back(grown[0]);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(grown));

    // And again, fewer: the settings of the slots left stay, and the file
    // before (which held them all) is the backup.
    dir.writeFile("TWPLAN.DAT", planetFileBytes(somePlanets(4)));
    { PlanetStore store(dir.files()); }
    // The backup is now the seven-slot file, which replaced the six-slot one. It still holds all
    // six of the first settings, so nothing is lost by the change.
    EXPECT_EQ(dir.readFile("ZORVELIX.BAK"), regenFileBytes(grown));
    // The first four records of the grown file are those of distinctRegens(4), as a record depends
    // on its index alone.
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(distinctRegens(4)));
}

// What is set aside when the slot count changes, beside an older backup.
struct BackupCase {
    // The case's name, followed by the whole content of ZORVELIX.DAT before the run and whether
    // that content must replace the older backup.
    const char* what;
    Bytes oldRegens;
    bool backupReplaced;
};

void PrintTo(const BackupCase& c, std::ostream* out) { *out << c.what; }

class BackupChoice : public ::testing::TestWithParam<BackupCase> {};

TEST_P(BackupChoice, RegenRecordsOfTheirOwnReplaceTheBackupDefaultsDoNot) {
    GameDirectory dir;
    // Three differing records that match none of the cases' contents, so it is plain afterwards
    // which of the two files the backup is.
    const Bytes olderBackup = regenFileBytes(distinctRegens(3));
    dir.writeFile("ZORVELIX.BAK", olderBackup);
    dir.writeFile("ZORVELIX.DAT", GetParam().oldRegens);
    dir.writeFile("TWPLAN.DAT", planetFileBytes(somePlanets(5)));
    { PlanetStore store(dir.files()); }
    EXPECT_EQ(dir.readFile("ZORVELIX.BAK"), GetParam().backupReplaced ? GetParam().oldRegens : olderBackup);
    // The rebuild happens in each case, whether or not the old file was worth setting aside.
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT").size(), 5 * kRegenRecordSize);
    EXPECT_EQ(temporaryFilesIn(dir.access()), std::vector<std::string>());
}

// An old file replaces the backup when its whole records differ from one another. If they all
// equal record 0, even with values unlike the defaults, the rebuilt file holds that record anyway
// and the older backup is worth more. A single record is such a file too, and a file without a
// whole record has no settings to save. With no older backup there, as in the case
// NoWholeRegenRecord further up, even such bytes are set aside.
INSTANTIATE_TEST_SUITE_P(
    Store, BackupChoice,
    ::testing::Values(BackupCase{"DistinctRegens", regenFileBytes(distinctRegens(4)), true},
                      BackupCase{"CopiesOfRecordZero", regenFileBytes(copies(distinctRegens(2)[1], 4)), false},
                      BackupCase{"CopiesWithAPartialRecord", regenFileBytes(copies(distinctRegens(2)[1], 4), 7),
                                 false},
                      BackupCase{"NoWholeRecord", Bytes(20, 0x41), false},
                      BackupCase{"Empty", Bytes(), false},
                      BackupCase{"OneRecord", regenFileBytes(distinctRegens(1)), false}),
    [](const ::testing::TestParamInfo<BackupCase>& info) { return std::string(info.param.what); });

TEST(HugeRegenFile, IsSetAsideWithoutACopyAndWithoutReadingIt) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", planetFileBytes(somePlanets(5)));
    // One real record at the front; growing the file leaves the rest to read as zeros.
    const Bytes first = regenFileBytes(distinctRegens(1));
    dir.writeFile("ZORVELIX.DAT", first);
    // 100 GB, sparse: no disk and no memory go into it.
    ASSERT_TRUE(setFileLength(dir.at("ZORVELIX.DAT"), std::int64_t{100} << 30));
    // Taken before the store runs, since afterwards another file stands under this name. It is
    // what the backup is compared with.
    const FileResult<FileStatus> before = dir.access().statusOf("ZORVELIX.DAT");
    ASSERT_TRUE(before);
    ASSERT_EQ(before->size, std::int64_t{100} << 30);
    {
        FaultyFileAccess files(dir.access());
        PlanetStore store(dir.files().through(files));
        EXPECT_TRUE(store.isOpen());
        // One read is enough for the five records that are kept. Copying the file, or searching it
        // all for differing records, would take many more.
        EXPECT_LE(files.calls(FileOperation::readAt, "ZORVELIX"), 1) << "the records kept only";
    }
    const FileResult<FileStatus> backup = dir.access().statusOf("ZORVELIX.BAK");
    ASSERT_TRUE(backup);
    // The backup must be the same file under another name, which costs nothing whatever its
    // length.
    EXPECT_TRUE(backup->sameFileAs(*before)) << "the old file itself, not a copy";
    // Its first five records, the sparse ones all zero.
    Bytes kept = first;
    // The old file has far more than five whole records, so slots 1 to 4 keep their zero records
    // and are not filled from record 0.
    kept.resize(5 * kRegenRecordSize, 0);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), kept);
}
