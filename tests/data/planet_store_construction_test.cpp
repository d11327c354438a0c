/*
 * Covers what building a planet store does to the files on disk: it counts the whole records of
 * the planet file and makes the settings file hold a matching number. The work happens in the
 * constructor, so each test first lays out the files and any faults, then builds a store, and then
 * compares the bytes left behind. A settings file that does not match is rebuilt through a
 * temporary file, with the old one kept as a backup. If any step fails, the store stays closed and
 * the old settings must survive unchanged.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "data/planet_store.h"
#include "support/faulty_file_access.h"
#include "support/game_dir.h"

namespace {

// Settings records that differ from each other and from the defaults.
std::vector<RegenRecord> distinctRegens(std::size_t count) {
    std::vector<RegenRecord> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        records[i].revive = static_cast<std::int16_t>(i % 2);
        records[i].commodityMode = 1;
        // The ore amount is different in every record, so a rebuilt file shows which old record it
        // was copied from.
        records[i].oreAmount = static_cast<std::int32_t>(1000 + i);
        records[i].fighterAmount = static_cast<std::int16_t>(7 * i + 3);
    }
    return records;
}

std::vector<PlanetRecord> somePlanets(std::size_t count) {
    std::vector<PlanetRecord> records(count);
    // Starts at 1, so record 0 keeps its default value. Every third record after it is a wanderer
    // and the others are ordinary planets: with ten records, 3, 6 and 9 are wanderers.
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

// What ZORVELIX.DAT holds after construction.
enum class RegenResult { unchanged, defaults, oldRecordZero };

// One starting state of the two files and the state expected afterwards. A file may end in a
// partial record, which is left out of its record count.
struct ConstructionCase {
    const char* what;
    std::size_t planets;          // whole TWPLAN.DAT records
    std::size_t planetTrailing;   // bytes of a partial record after them
    // Zero is not the same as -1: zero still creates the file, possibly empty or with only a
    // partial record in it.
    int regens;                   // whole ZORVELIX.DAT records; -1: no file
    std::size_t regenTrailing;
    RegenResult result;
    // Not used when the result is unchanged, because the old bytes are then compared as they are.
    std::size_t resultRecords;    // records of the resulting file
    bool backup;                  // ZORVELIX.BAK holds the old file
};

class StoreConstruction : public ::testing::TestWithParam<ConstructionCase> {
protected:
    GameDirectory dir;
};

TEST_P(StoreConstruction, BringsTheRegenFileIntoLine) {
    const ConstructionCase& c = GetParam();
    const Bytes planetBytes = planetFileBytes(somePlanets(c.planets), c.planetTrailing);
    dir.writeFile("TWPLAN.DAT", planetBytes);
    // The -1 for no file has to become 0 before the cast, since as an unsigned size it would ask
    // for a huge vector.
    const std::vector<RegenRecord> old = distinctRegens(c.regens < 0 ? 0 : static_cast<std::size_t>(c.regens));
    const Bytes oldRegen = regenFileBytes(old, c.regenTrailing);
    if (c.regens >= 0) {
        dir.writeFile("ZORVELIX.DAT", oldRegen);
    }

    Bytes expected;
    switch (c.result) {
    case RegenResult::unchanged:
        expected = oldRegen;
        break;
    case RegenResult::defaults:
        expected = regenFileBytes(copies(RegenRecord::builtInDefaults(), c.resultRecords));
        break;
    case RegenResult::oldRecordZero:
        // Every new record is a copy of old record 0, even where the old file had a record at the
        // same index. Such a case therefore needs at least one whole old record, or at() throws.
        expected = regenFileBytes(copies(old.at(0), c.resultRecords));
        break;
    }
    {
        PlanetStore store;
        EXPECT_EQ(store.isOpen(), 1);
        EXPECT_EQ(store.failure(), StoreFailure::none);
        EXPECT_EQ(store.failureMessage(), "");
        EXPECT_EQ(store.planetCount(), static_cast<std::int16_t>(c.planets));
        EXPECT_EQ(store.primaryRegen, RegenRecord::builtInDefaults());
        EXPECT_TRUE(dir.exists("ZORVELIX.DAT"));
        // Compared while the store is open and again after its destruction, so neither building
        // nor closing may leave other bytes.
        EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), expected);
    }
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), expected);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetBytes);
    EXPECT_FALSE(dir.exists("ZORVELIX.TMP"));
    EXPECT_EQ(dir.exists("ZORVELIX.BAK"), c.backup);
    if (c.backup) {
        // The backup is the old file byte for byte, including the partial record at its end that
        // the rebuild ignores.
        EXPECT_EQ(dir.readFile("ZORVELIX.BAK"), oldRegen);
    }
}

// The counts decide: 50 against 50 leaves the file alone, while 40 or 60 against 50 rebuilds it
// with 50 copies of old record 0. Without a whole old record there is nothing to copy, so the
// defaults are used. A planet file too short for one record counts as 0 and matches a settings
// file that also has 0, but three whole settings records are cut down to one, not to none.
INSTANTIATE_TEST_SUITE_P(
    Store, StoreConstruction,
    ::testing::Values(
        ConstructionCase{"Absent", 50, 0, -1, 0, RegenResult::defaults, 50, false},
        ConstructionCase{"EqualWithPartialRecord", 50, 17, 50, 11, RegenResult::unchanged, 50, false},
        ConstructionCase{"Fewer", 50, 0, 40, 0, RegenResult::oldRecordZero, 50, true},
        ConstructionCase{"More", 50, 0, 60, 5, RegenResult::oldRecordZero, 50, true},
        ConstructionCase{"NoWholeRegenRecord", 50, 0, 0, 20, RegenResult::defaults, 50, true},
        ConstructionCase{"EmptyPlanetFileRegenAbsent", 0, 0, -1, 0, RegenResult::defaults, 0, false},
        ConstructionCase{"ShortPlanetFileRegenAbsent", 0, 171, -1, 0, RegenResult::defaults, 0, false},
        ConstructionCase{"ShortPlanetFileRegenPartial", 0, 100, 0, 29, RegenResult::unchanged, 0, false},
        ConstructionCase{"ShortPlanetFileRegenEmpty", 0, 100, 0, 0, RegenResult::unchanged, 0, false},
        ConstructionCase{"ShortPlanetFileRegenWhole", 0, 100, 3, 4, RegenResult::oldRecordZero, 1, true},
        ConstructionCase{"ShortPlanetFileRegenOne", 0, 100, 1, 0, RegenResult::oldRecordZero, 1, true},
        ConstructionCase{"OnePlanetRecord", 1, 0, 5, 0, RegenResult::oldRecordZero, 1, true}),
    [](const ::testing::TestParamInfo<ConstructionCase>& info) { return std::string(info.param.what); });

// With 0 planets against 1 settings record the counts differ, and the rebuild again writes one
// record. The bytes come out the same, so only the backup shows that a rewrite took place.
TEST(StoreConstructionRepeat, ShortPlanetFileRewritesOneRecordEachTime) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", Bytes(100, 1));
    const std::vector<RegenRecord> old = distinctRegens(1);
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(old));
    { PlanetStore store; }
    // One record is not zero records: every construction rewrites it.
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(old));
    EXPECT_TRUE(dir.exists("ZORVELIX.BAK"));
}

TEST(StoreConstructionRepeat, OlderBackupIsReplaced) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", planetFileBytes(somePlanets(4)));
    // Content and length unlike any settings file made here, so a backup that was kept or only
    // partly overwritten would fail the comparison.
    dir.writeFile("ZORVELIX.BAK", Bytes(77, 9));
    const Bytes old = regenFileBytes(distinctRegens(2));
    dir.writeFile("ZORVELIX.DAT", old);
    { PlanetStore store; }
    EXPECT_EQ(dir.readFile("ZORVELIX.BAK"), old);
}

class MissingPlanetFile : public ::testing::Test {
protected:
    GameDirectory dir;
};

// A closed store still accepts calls: searches answer -1, while reads, writes and the revive count
// answer 0. The second half repeats the construction with a settings file present, which must keep
// even its 2 trailing bytes and get no backup.
TEST_F(MissingPlanetFile, RegenFileNeitherCreatedNorChangedAndNothingFound) {
    {
        PlanetStore store;
        EXPECT_EQ(store.isOpen(), 0);
        EXPECT_EQ(store.planetCount(), 0);
        EXPECT_EQ(store.failure(), StoreFailure::planetFileMissing);
        EXPECT_EQ(store.failureMessage(), "TWPLAN.DAT not found.");
        EXPECT_EQ(store.findWanderer(CreatorMarker, 1, 1), -1);
        EXPECT_EQ(store.findActiveWanderer(CreatorMarker, 0, 0), -1);
        EXPECT_EQ(store.firstFreeSlot(), -1);
        EXPECT_EQ(store.readPair(0, primary), 0);
        EXPECT_EQ(store.writePair(0, primary), 0);
        EXPECT_EQ(store.reviveAll(), 0);
    }
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT"));

    const Bytes regen = regenFileBytes(distinctRegens(3), 2);
    dir.writeFile("ZORVELIX.DAT", regen);
    { PlanetStore store; }
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regen);
    EXPECT_FALSE(dir.exists("ZORVELIX.BAK"));
}

// A name that exists but cannot be read as a file is reported differently from a missing one, with
// its own failure value and message.
TEST_F(MissingPlanetFile, DirectoryInItsPlaceIsUnreadable) {
    ASSERT_EQ(::mkdir("TWPLAN.DAT", 0755), 0);
    PlanetStore store;
    EXPECT_EQ(store.isOpen(), 0);
    EXPECT_EQ(store.planetCount(), 0);
    EXPECT_EQ(store.failure(), StoreFailure::planetFileUnreadable);
    EXPECT_EQ(store.failureMessage(), "Cannot open TWPLAN.DAT.");
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT"));
}

struct PlanetFaultCase {
    const char* what;
    FileOperation operation;
    bool shorten;
};

class PlanetFileFault : public ::testing::TestWithParam<PlanetFaultCase> {
protected:
    GameDirectory dir;
};

TEST_P(PlanetFileFault, StoreStaysClosedAndRegenFileUntouched) {
    dir.writeFile("TWPLAN.DAT", planetFileBytes(somePlanets(10)));
    const Bytes regen = regenFileBytes(distinctRegens(4));
    dir.writeFile("ZORVELIX.DAT", regen);
    // Has to exist, with its fault set, before the store is built, because the constructor already
    // does the reading.
    FaultyFileAccess files;
    if (GetParam().shorten) {
        files.shortenCall(GetParam().operation, 0, 0, "TWPLAN");
    } else {
        // The error is a refused access and not a missing file, so the store must report the
        // planet file as unreadable.
        files.failCall(GetParam().operation, 0, "TWPLAN", EACCES);
    }
    {
        PlanetStore store;
        EXPECT_EQ(store.isOpen(), 0);
        EXPECT_EQ(store.planetCount(), 0);
        EXPECT_EQ(store.failure(), StoreFailure::planetFileUnreadable);
        EXPECT_EQ(store.readPair(1, primary), 0);
    }
    // The planet file is dealt with first; when that fails, the settings file is not even opened.
    EXPECT_EQ(files.calls(FileOperation::open, "ZORVELIX"), 0);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regen);
}

INSTANTIATE_TEST_SUITE_P(Store, PlanetFileFault,
                         ::testing::Values(PlanetFaultCase{"OpenRefused", FileOperation::open, false},
                                           PlanetFaultCase{"SizeFails", FileOperation::size, false},
                                           PlanetFaultCase{"ReadFails", FileOperation::readAt, false},
                                           PlanetFaultCase{"ReadComesUpEmpty", FileOperation::readAt, true}),
                         [](const ::testing::TestParamInfo<PlanetFaultCase>& info) {
                             return std::string(info.param.what);
                         });

// A rebuild that fails anywhere leaves the old file whole and no temporary
// file behind.
struct RebuildFaultCase {
    const char* what;
    FileOperation operation;
    const char* name;
    bool shorten;
};

class RebuildFault : public ::testing::TestWithParam<RebuildFaultCase> {
protected:
    // Call this before building the store, or the fault comes too late for the constructor's file
    // work.
    void inject(FaultyFileAccess& files) const {
        if (GetParam().shorten) {
            files.shortenCall(GetParam().operation, 1, 0, GetParam().name);
        } else {
            files.failCall(GetParam().operation, 0, GetParam().name);
        }
    }
    // Whatever step broke, the caller sees the same failure and message, so the cases can share
    // one check.
    void expectClosed(const PlanetStore& store) const {
        EXPECT_EQ(store.isOpen(), 0);
        EXPECT_EQ(store.failure(), StoreFailure::regenFileNotReady);
        EXPECT_EQ(store.failureMessage(), "Cannot prepare ZORVELIX.DAT.");
    }
    GameDirectory dir;
};

TEST_P(RebuildFault, ResynchronisationKeepsTheOldFile) {
    const Bytes planets = planetFileBytes(somePlanets(50));
    dir.writeFile("TWPLAN.DAT", planets);
    // 40 whole records against 50 planets force a rebuild, and the 3 extra bytes show whether the
    // old file was really left untouched.
    const Bytes old = regenFileBytes(distinctRegens(40), 3);
    dir.writeFile("ZORVELIX.DAT", old);
    {
        FaultyFileAccess files;
        inject(files);
        PlanetStore store;
        expectClosed(store);
        EXPECT_EQ(store.findWanderer(CreatorMarker, 1, 1), -1);
        // A write to a closed store is refused, which the unchanged planet file below confirms.
        EXPECT_EQ(store.writePair(3, primary), 0);
    }
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), old);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planets);
    EXPECT_FALSE(dir.exists("ZORVELIX.TMP"));
}

// With no old settings file, the same faults hit the first creation. The file may then be absent
// or complete, depending on whether the fault came before or after the rename.
TEST_P(RebuildFault, CreationLeavesNoPartialFile) {
    dir.writeFile("TWPLAN.DAT", planetFileBytes(somePlanets(50)));
    {
        FaultyFileAccess files;
        inject(files);
        PlanetStore store;
        expectClosed(store);
    }
    EXPECT_FALSE(dir.exists("ZORVELIX.TMP"));
    // Whatever failed, a ZORVELIX.DAT that exists is whole.
    if (dir.exists("ZORVELIX.DAT")) {
        // The final name is given only by renaming the finished temporary file, so a file found
        // here holds all 50 default records.
        EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(copies(RegenRecord::builtInDefaults(), 50)));
    }
}

// The cases follow the rebuild step by step: opening, writing, syncing and closing the temporary
// file, renaming it, and then opening and reading ZORVELIX.DAT.
INSTANTIATE_TEST_SUITE_P(
    Store, RebuildFault,
    ::testing::Values(RebuildFaultCase{"TempOpen", FileOperation::open, "ZORVELIX.TMP", false},
                      RebuildFaultCase{"TempWrite", FileOperation::writeAt, "ZORVELIX.TMP", false},
                      RebuildFaultCase{"TempWriteEmpty", FileOperation::writeAt, "ZORVELIX.TMP", true},
                      RebuildFaultCase{"TempSync", FileOperation::sync, "ZORVELIX.TMP", false},
                      RebuildFaultCase{"TempClose", FileOperation::close, "ZORVELIX.TMP", false},
                      RebuildFaultCase{"Rename", FileOperation::rename, "ZORVELIX.TMP", false},
                      RebuildFaultCase{"ReopenResult", FileOperation::open, "ZORVELIX.DAT", false},
                      RebuildFaultCase{"ReadResult", FileOperation::readAt, "ZORVELIX.DAT", false}),
    [](const ::testing::TestParamInfo<RebuildFaultCase>& info) { return std::string(info.param.what); });

// 9 records against 5 planets call for a rebuild, but without a backup the old file may not be
// replaced, so the store stays closed.
TEST(RebuildBackupFault, FailedBackupLeavesTheOldFileInPlace) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", planetFileBytes(somePlanets(5)));
    const Bytes old = regenFileBytes(distinctRegens(9));
    dir.writeFile("ZORVELIX.DAT", old);
    {
        FaultyFileAccess files;
        // Writes to both names are made to fail, so no backup can be completed under either of
        // them.
        files.failCall(FileOperation::writeAt, 0, "BAK");
        files.failCall(FileOperation::writeAt, 0, "BTM");
        PlanetStore store;
        EXPECT_EQ(store.isOpen(), 0);
        EXPECT_EQ(store.failure(), StoreFailure::regenFileNotReady);
    }
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), old);
    EXPECT_FALSE(dir.exists("ZORVELIX.TMP"));
}

class FileNameCase : public ::testing::Test {
protected:
    GameDirectory dir;
};

// 2 settings records against 6 planets force a rebuild, and the new file must take over the
// existing lower-case name. Otherwise two settings files differing only in case would lie side by
// side.
TEST_F(FileNameCase, LowerCaseFilesAreUsedAndReplacedInPlace) {
    const Bytes planets = planetFileBytes(somePlanets(6));
    dir.writeFile("twplan.dat", planets);
    const std::vector<RegenRecord> old = distinctRegens(2);
    dir.writeFile("zorvelix.dat", regenFileBytes(old));
    {
        PlanetStore store;
        ASSERT_EQ(store.isOpen(), 1);
        EXPECT_EQ(store.planetCount(), 6);
        ASSERT_EQ(store.readPair(2, primary), 1);
        // Reading a planet back shows that the lower-case planet file is really in use and not
        // just counted.
        EXPECT_EQ(store.primaryPlanet, planetAt(planets, 2));
    }
    EXPECT_EQ(dir.readFile("zorvelix.dat"), regenFileBytes(copies(old[0], 6)));
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT"));
}

TEST_F(FileNameCase, NewRegenFileGetsTheUpperCaseName) {
    // A mixed-case planet file is found as well, but its spelling is not carried over to the
    // settings file created beside it.
    dir.writeFile("TwPlan.Dat", planetFileBytes(somePlanets(3)));
    {
        PlanetStore store;
        EXPECT_EQ(store.isOpen(), 1);
    }
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(copies(RegenRecord::builtInDefaults(), 3)));
}
