/*
 * Checks PlanetStore, which treats record k of TWPLAN.DAT and record k of ZORVELIX.DAT as one
 * pair, against real files in a game directory. In the usual test the fixture writes both files, a
 * store is built and called, and its pair buffers or the files are compared with bytes worked out
 * separately. The store takes no path and loads the files as it is constructed, so they must be in
 * place first. Callers load and save through the primary or the scratch pair, while searches use
 * scratch. Where writes are counted or made to fail, a FaultyFileAccess is built before the store
 * and so outlives it.
 */
#include <gtest/gtest.h>

#include "data/planet_store.h"
#include "support/faulty_file_access.h"
#include "support/game_dir.h"

namespace {

// Record i gets ore 500 + i, credits i * 1000 and revive i % 2, so that settings read from the
// wrong slot show up. Record 4, for instance, holds 504, 4000 and 0.
std::vector<RegenRecord> distinctRegens(std::size_t count) {
    std::vector<RegenRecord> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        records[i].oreAmount = static_cast<std::int32_t>(500 + i);
        records[i].creditAmount = static_cast<std::int32_t>(i * 1000);
        records[i].revive = static_cast<std::int16_t>(i % 2);
    }
    return records;
}

// With index 19 of creatorText set, the record still matches CreatorMarker in a search but no
// longer counts as carrying the marker alone, so it is not revived.
PlanetRecord withByte62(PlanetRecord record) {
    record.creatorText[19] = 'Q';
    return record;
}

// Slot layout shared by the search and revival tests.
//   0 blank, 1 game planet, 2 wanderer, 3 destroyed wanderer, 4 free,
//   5 wanderer, 6 destroyed game planet, 7 destroyed wanderer with byte 62
//   set, 8 wanderer
std::vector<PlanetRecord> mixedPlanets() {
    // Expected slot numbers throughout the tests depend on this order, so inserting or moving a
    // record shifts their answers. A third argument of 0 clears the active byte; without it the
    // record counts as active.
    return {PlanetRecord{},
            makeGamePlanet("Terra", 10),
            makeWanderer("Wanderer", 20),
            makeWanderer("Lost One", 30, 0),
            PlanetRecord{},
            makeWanderer("Drifter", 50),
            makeGamePlanet("Ferrengal", 60, 0),
            withByte62(makeWanderer("Tagged", 70, 0)),
            makeWanderer("Last", 80)};
}

class StoreTest : public ::testing::Test {
protected:
    // Gives both files the same number of records and keeps their bytes for later comparison. The
    // trailing bytes follow the last planet record and are too few to make another one, so they
    // must not raise planetCount.
    void writeGame(const std::vector<PlanetRecord>& planets, std::size_t trailing = 0) {
        planetBytes = planetFileBytes(planets, trailing);
        regenBytes = regenFileBytes(distinctRegens(planets.size()), 0);
        dir.writeFile("TWPLAN.DAT", planetBytes);
        dir.writeFile("ZORVELIX.DAT", regenBytes);
    }

    // Fixture members live until the test body is over, so the directory outlasts a store that
    // still writes as it closes.
    GameDirectory dir;
    // The bytes as first put on disk. Writes by the store do not update them, so they serve as the
    // picture from before.
    Bytes planetBytes;
    Bytes regenBytes;
};

}  // namespace

TEST_F(StoreTest, ReadPairTakesRecordKOfBothFiles) {
    writeGame(mixedPlanets(), 55);
    PlanetStore store;
    ASSERT_EQ(store.isOpen(), 1);
    // Nine whole records; the 55 trailing bytes add none.
    ASSERT_EQ(store.planetCount(), 9);
    for (std::int16_t slot = 0; slot < 9; ++slot) {
        ASSERT_EQ(store.readPair(slot, primary), 1);
        EXPECT_EQ(store.primaryPlanet, planetAt(planetBytes, static_cast<std::size_t>(slot))) << slot;
        EXPECT_EQ(store.primaryRegen, regenAt(regenBytes, static_cast<std::size_t>(slot))) << slot;
    }
}

TEST_F(StoreTest, SlotsOutsideTheFileAnswerZeroAndLeaveThePairAlone) {
    writeGame(mixedPlanets(), 100);
    PlanetStore store;
    store.primaryPlanet = makeGamePlanet("Kept", 4);
    const PlanetRecord kept = store.primaryPlanet;
    // Slot 8 is the last of nine, so 9 is the first one outside. The negative values and the int16
    // limits would expose a missing lower bound or an offset that wraps.
    for (std::int16_t slot : {std::int16_t{9}, std::int16_t{10}, std::int16_t{32767}, std::int16_t{-1},
                              std::int16_t{-32768}}) {
        EXPECT_EQ(store.readPair(slot, primary), 0) << slot;
        EXPECT_EQ(store.primaryPlanet, kept);
    }
}

TEST_F(StoreTest, WritePairBeyondTheFileTouchesNeitherFile) {
    writeGame(mixedPlanets(), 100);
    {
        FaultyFileAccess files;
        PlanetStore store;
        store.primaryPlanet = makeWanderer("Outside", 3);
        EXPECT_EQ(store.writePair(9, primary), 0);
        EXPECT_EQ(store.writePair(-1, primary), 0);
        EXPECT_EQ(store.writePair(32767, scratch), 0);
        // Nothing is pending, which counts as success: a refused write must not have been queued
        // for flush.
        EXPECT_EQ(store.flush(), 1);
        EXPECT_EQ(files.calls(FileOperation::writeAt), 0);
    }
    // Compared after the store has ended, so that a write put off until closing would show too.
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetBytes);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenBytes);
}

// 120 bytes are less than one planet record, so not even slot 0 can be used. Opening still
// succeeds, so isOpen is no proof that a record exists.
TEST_F(StoreTest, ShortPlanetFileSlotZeroIsNeitherReadNorWritten) {
    dir.writeFile("TWPLAN.DAT", Bytes(120, 7));
    PlanetStore store;
    ASSERT_EQ(store.isOpen(), 1);
    EXPECT_EQ(store.readPair(0, scratch), 0);
    EXPECT_EQ(store.writePair(0, primary), 0);
    EXPECT_EQ(store.firstFreeSlot(), -1);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), Bytes(120, 7));
}

// A planet takes up kPlanetFileRecordSize bytes in the file, but the store writes only the first
// kPlanetRecordSize of them. The neighbouring slots and the 90 trailing bytes must come through
// unchanged.
TEST_F(StoreTest, WritePairChangesOnlyTheFirst140BytesOfTheSlot) {
    writeGame(mixedPlanets(), 90);
    PlanetRecord changed = makeWanderer("Renamed", 321);
    changed.credits = 1234.5;
    changed.ore = 77;
    RegenRecord settings;
    settings.fighterAmount = -3;
    settings.creditMode = 1;
    {
        FaultyFileAccess files;
        PlanetStore store;
        store.primaryPlanet = changed;
        store.primaryRegen = settings;
        ASSERT_EQ(store.writePair(4, primary), 1);
        // Counts the bytes handed to the file, since writing the tail back with its old values
        // would leave the same contents and go unnoticed in the comparison below.
        EXPECT_EQ(files.bytesWritten("TWPLAN"), kPlanetRecordSize);
        EXPECT_EQ(files.bytesWritten("ZORVELIX"), kRegenRecordSize);
        // Written through at once: the files show it before the store ends.
        std::vector<PlanetRecord> planets = mixedPlanets();
        planets[4] = changed;
        EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetFileBytes(planets, 90));
        std::vector<RegenRecord> regens = distinctRegens(9);
        regens[4] = settings;
        EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(regens));
        // And reads see it.
        ASSERT_EQ(store.readPair(4, scratch), 1);
        EXPECT_EQ(store.scratchPlanet, changed);
        EXPECT_EQ(store.scratchRegen, settings);
    }
}

// The store loaded its copy before the file was changed here, so writing back a whole file record
// would put outdated tail bytes over the new ones.
TEST_F(StoreTest, TailBytesChangedByTheGameMeanwhileAreKept) {
    writeGame(mixedPlanets());
    PlanetStore store;
    Bytes changedByGame = planetBytes;
    for (std::size_t i = kPlanetRecordSize; i < kPlanetFileRecordSize; ++i) {
        changedByGame[5 * kPlanetFileRecordSize + i] = 0x5C;
    }
    dir.writeFile("TWPLAN.DAT", changedByGame);
    ASSERT_EQ(store.readPair(5, primary), 1);
    store.primaryPlanet.active = 0;
    ASSERT_EQ(store.writePair(5, primary), 1);
    // Offset 123 within a record is the active byte, the only byte that this write should change.
    changedByGame[5 * kPlanetFileRecordSize + 123] = 0;
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), changedByGame);
}

// The planet half of a pair is written first, and a failure there ends the call, so no settings
// are stored for a planet that was not.
TEST_F(StoreTest, FailedPlanetWriteLeavesTheRegenFileAlone) {
    writeGame(mixedPlanets());
    FaultyFileAccess files;
    PlanetStore store;
    files.failCall(FileOperation::writeAt, 0, "TWPLAN");
    store.primaryRegen.oreAmount = 999;
    EXPECT_EQ(store.writePair(2, primary), 0);
    EXPECT_EQ(files.calls(FileOperation::writeAt, "ZORVELIX"), 0);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenBytes);
}

// The planet write comes before the settings write, so an answer of 0 means that the pair is not
// wholly stored, not that nothing was changed.
TEST_F(StoreTest, ShortRegenWriteAnswersZero) {
    writeGame(mixedPlanets());
    FaultyFileAccess files;
    PlanetStore store;
    files.shortenCall(FileOperation::writeAt, 0, 0, "ZORVELIX");
    EXPECT_EQ(store.writePair(2, primary), 0);
}

TEST_F(StoreTest, FilesAreReadOnceAtConstruction) {
    writeGame(mixedPlanets());
    FaultyFileAccess files;
    PlanetStore store;
    // Taken after construction, so the loading itself is left out. Both kinds of read are added
    // up, so a change from one to the other cannot hide a new file access.
    const int reads = files.calls(FileOperation::readAt) + files.calls(FileOperation::read);
    store.findWanderer(CreatorMarker, 1, 1);
    store.findActiveWanderer(CreatorMarker, 8, 0);
    store.firstFreeSlot();
    store.readPair(5, primary);
    EXPECT_EQ(files.calls(FileOperation::readAt) + files.calls(FileOperation::read), reads);
}

// A buffer number and whether it should reach the primary pair. Only 1 does; the other values
// tried, 0, 2, 3 and -1, go to the scratch pair.
struct BufferCase {
    PairBuffer buffer;
    bool intoPrimary;
};

class PairBufferChoice : public StoreTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(PairBufferChoice, OnlyOneSelectsThePrimaryPair) {
    writeGame(mixedPlanets());
    PlanetStore store;
    const PlanetRecord marked = makeGamePlanet("Marked", 1);
    // Both buffers start out equal, so the one that still holds the mark after the read is the one
    // readPair left alone.
    store.primaryPlanet = marked;
    store.scratchPlanet = marked;
    ASSERT_EQ(store.readPair(5, GetParam().buffer), 1);
    const PlanetRecord slot5 = planetAt(planetBytes, 5);
    EXPECT_EQ(store.primaryPlanet, GetParam().intoPrimary ? slot5 : marked);
    EXPECT_EQ(store.scratchPlanet, GetParam().intoPrimary ? marked : slot5);

    // Writing from the same buffer puts that pair into slot 1.
    store.primaryPlanet = makeWanderer("FromPrimary", 1);
    store.scratchPlanet = makeWanderer("FromScratch", 1);
    // The two candidates differ by name, so the name found in slot 1 tells which buffer was
    // written.
    ASSERT_EQ(store.writePair(1, GetParam().buffer), 1);
    EXPECT_EQ(planetAt(dir.readFile("TWPLAN.DAT"), 1).name(),
              GetParam().intoPrimary ? "FromPrimary" : "FromScratch");
}

INSTANTIATE_TEST_SUITE_P(Store, PairBufferChoice,
                         ::testing::Values(BufferCase{1, true}, BufferCase{0, false}, BufferCase{2, false},
                                           BufferCase{3, false}, BufferCase{-1, false}));

// Searches over the mixed layout.
struct SearchCase {
    // Selects findActiveWanderer, which passes over records whose active byte is 0; findWanderer
    // takes those too.
    bool activeOnly;
    // The start slot is itself examined when it lies in the file. Going forward, a negative start
    // becomes 0; going backward, a start past the end becomes the last slot.
    std::int16_t start;
    // Zero searches down towards slot 0. The nonzero values tried here, -1 and 7 included, search
    // upwards, so -1 does not mean backward.
    int direction;
    // No match is -1, because 0 is a valid slot.
    std::int16_t expected;
};

class SearchTest : public StoreTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTest, FindsTheFirstMatchInItsDirection) {
    writeGame(mixedPlanets());
    PlanetStore store;
    ASSERT_EQ(store.isOpen(), 1);
    const SearchCase& c = GetParam();
    const std::int16_t found = c.activeOnly ? store.findActiveWanderer(CreatorMarker, c.start, c.direction)
                                            : store.findWanderer(CreatorMarker, c.start, c.direction);
    EXPECT_EQ(found, c.expected);
}

// The answers follow from mixedPlanets. For {true, 7, 0, 5}, slot 7 is destroyed, slot 6 is a game
// planet and slot 5 is the first active wanderer on the way down.
INSTANTIATE_TEST_SUITE_P(
    Store, SearchTest,
    ::testing::Values(
        // forward
        SearchCase{false, 1, 1, 2}, SearchCase{false, 3, 1, 3},   // a destroyed wanderer is found
        SearchCase{true, 3, 1, 5},                                 // ... and passed over when active only
        SearchCase{false, 6, 1, 7},                                // byte 62 plays no part
        SearchCase{true, 6, 1, 8}, SearchCase{false, 8, 1, 8},
        SearchCase{false, 9, 1, -1},                               // start at planetCount
        SearchCase{false, 500, 7, -1}, SearchCase{false, 0, -1, 2},
        SearchCase{false, -4, 1, 2},                               // a negative start counts from 0
        // backward
        SearchCase{false, 8, 0, 8}, SearchCase{false, 4, 0, 3}, SearchCase{true, 4, 0, 2},
        SearchCase{true, 7, 0, 5}, SearchCase{false, 1, 0, -1}, SearchCase{false, 0, 0, -1},
        SearchCase{false, 300, 0, 8},                              // start beyond the file: from the last slot
        SearchCase{false, -1, 0, -1}));

// An answer of 0 is a real match here, so callers must not read it as a failure. Going down from
// 1, the search passes the game planet there and must still look at slot 0 before it ends.
TEST_F(StoreTest, BackwardSearchMayAnswerSlotZero) {
    std::vector<PlanetRecord> planets = mixedPlanets();
    planets[0] = makeWanderer("Zero", 1);
    writeGame(planets);
    PlanetStore store;
    EXPECT_EQ(store.findWanderer(CreatorMarker, 0, 0), 0);
    EXPECT_EQ(store.findActiveWanderer(CreatorMarker, 1, 0), 0);
    EXPECT_EQ(store.findWanderer(CreatorMarker, 0, 1), 0);
}

TEST_F(StoreTest, BackwardFromZeroExaminesSlotZeroOnly) {
    writeGame(mixedPlanets());
    PlanetStore store;
    // A different record is put into scratch to show that the search loads the slot it examines
    // there. The search must stop at slot 0 and not wrap round to slot 8, which would match.
    store.scratchPlanet = makeGamePlanet("Before", 1);
    EXPECT_EQ(store.findWanderer(CreatorMarker, 0, 0), -1);
    EXPECT_EQ(store.scratchPlanet, planetAt(planetBytes, 0));
}

// The length compared is that of the marker passed in, 9 or 11 bytes here with no closing zero.
// The first marker fits the game planets in slots 1 and 6, the second the wanderer in slot 2.
TEST_F(StoreTest, OtherMarkersCompareTheirOwnLength) {
    writeGame(mixedPlanets());
    PlanetStore store;
    const std::uint8_t rylos[] = {'R', 'y', 'l', 'o', 's', ' ', 'D', 'e', 'x'};
    EXPECT_EQ(store.findWanderer(rylos, 0, 1), 1);
    EXPECT_EQ(store.findActiveWanderer(rylos, 2, 1), -1);  // Ferrengal is destroyed
    EXPECT_EQ(store.findWanderer(rylos, 2, 1), 6);
    const std::uint8_t imagination[] = {'I', 'm', 'a', 'g', 'i', 'n', 'a', 't', 'i', 'o', 'n'};
    EXPECT_EQ(store.findWanderer(imagination, 0, 1), 2);
}

// A caller may load a pair, search or revive, and then still save what it loaded. reviveAll is the
// hardest case, as it also writes a record, slot 3, and must not borrow the primary pair for it.
TEST_F(StoreTest, SearchesLeaveThePrimaryPairAlone) {
    writeGame(mixedPlanets());
    PlanetStore store;
    ASSERT_EQ(store.readPair(5, primary), 1);
    const PlanetRecord planet = store.primaryPlanet;
    const RegenRecord regen = store.primaryRegen;
    store.findWanderer(CreatorMarker, 1, 1);
    store.findActiveWanderer(CreatorMarker, 8, 0);
    store.findActiveWanderer(CreatorMarker, 0, 1);
    store.firstFreeSlot();
    store.reviveAll();
    EXPECT_EQ(store.primaryPlanet, planet);
    EXPECT_EQ(store.primaryRegen, regen);
}

struct FreeSlotCase {
    // Becomes part of the test's name through the lambda below, so it must be unique and hold only
    // letters and digits, as GoogleTest requires.
    const char* what;
    std::vector<std::uint8_t> active;  // the active byte of each slot
    std::int16_t expected;
};

class FirstFreeSlot : public StoreTest, public ::testing::WithParamInterface<FreeSlotCase> {};

TEST_P(FirstFreeSlot, LowestSlotFromOneWithActiveZero) {
    std::vector<PlanetRecord> planets;
    for (std::size_t i = 0; i < GetParam().active.size(); ++i) {
        // Wanderers take the even slots and game planets the odd ones, so the answer must come
        // from the active byte and not from the creator. In {0, 7, 255, 1, 0}, slot 0 is skipped,
        // the next three count as taken, and 4 is the answer.
        planets.push_back(i % 2 == 0 ? makeWanderer("W", 1, GetParam().active[i])
                                     : makeGamePlanet("G", 1, GetParam().active[i]));
    }
    writeGame(planets);
    PlanetStore store;
    EXPECT_EQ(store.firstFreeSlot(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Store, FirstFreeSlot,
    ::testing::Values(FreeSlotCase{"OnlySlotZeroFree", {0, 1, 1, 1}, -1},
                      FreeSlotCase{"SingleRecord", {0}, -1},
                      FreeSlotCase{"DestroyedWandererReused", {0, 1, 0, 0}, 2},
                      FreeSlotCase{"DestroyedGamePlanetReused", {1, 0, 1}, 1},
                      FreeSlotCase{"AnyNonzeroIsTaken", {0, 7, 255, 1, 0}, 4}),
    [](const ::testing::TestParamInfo<FreeSlotCase>& info) { return std::string(info.param.what); });

TEST_F(StoreTest, WrittenSlotIsNoLongerFree) {
    writeGame(mixedPlanets());
    PlanetStore store;
    // Slot 0 is blank but is not handed out, so the destroyed wanderer in slot 3 comes first. Once
    // an active record lies there, the blank slot 4 is next.
    ASSERT_EQ(store.firstFreeSlot(), 3);
    store.primaryPlanet = makeWanderer("New", 9);
    ASSERT_EQ(store.writePair(3, primary), 1);
    EXPECT_EQ(store.firstFreeSlot(), 4);
}

TEST_F(StoreTest, ReviveAllChangesOnlyTheActiveByteOfMarkerAloneWanderers) {
    std::vector<PlanetRecord> planets = mixedPlanets();
    planets[0] = makeWanderer("SlotZero", 1, 0);  // slot 0 is never revived
    writeGame(planets, 33);
    {
        PlanetStore store;
        EXPECT_EQ(store.reviveAll(), 1);
        // In the files before the store ends.
        Bytes expected = planetBytes;
        // Apart from slot 0, the records with active byte 0 are 3, 4, 6 and 7. Slot 4 is blank, 6
        // is a game planet and 7 has byte 62 set, which leaves slot 3 as the one to change.
        expected[3 * kPlanetFileRecordSize + 123] = 1;
        EXPECT_EQ(dir.readFile("TWPLAN.DAT"), expected);
        EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenBytes);
        // The search starts at the revived slot itself, which shows that the store's own copy
        // changed along with the file.
        EXPECT_EQ(store.findActiveWanderer(CreatorMarker, 3, 1), 3);
    }
}

TEST_F(StoreTest, ReviveAllReportsAFailedWrite) {
    writeGame(mixedPlanets());
    FaultyFileAccess files;
    PlanetStore store;
    // Slot 3 is the one record to revive, so this is its write, and the failure has to reach the
    // caller.
    files.failCall(FileOperation::writeAt, 0, "TWPLAN");
    EXPECT_EQ(store.reviveAll(), 0);
}

TEST_F(StoreTest, HeldWritesReachTheFilesAtFlushInOneWritePerRun) {
    writeGame(mixedPlanets(), 21);
    FaultyFileAccess files;
    PlanetStore store;
    // From here on writePair changes only the store's copy and still answers 1, so a disk failure
    // shows at flush and not at the call.
    store.holdWrites(true);
    std::vector<PlanetRecord> planets = mixedPlanets();
    std::vector<RegenRecord> regens = distinctRegens(9);
    // Slots 2, 3 and 4 adjoin and make one run, and 7 makes a second. Two runs in two files come
    // to four writes at flush, where writing slot by slot would take eight.
    for (std::int16_t slot : {std::int16_t{2}, std::int16_t{3}, std::int16_t{4}, std::int16_t{7}}) {
        // The pair is loaded first so that its other fields go back unchanged.
        ASSERT_EQ(store.readPair(slot, primary), 1);
        store.primaryPlanet.sector = static_cast<std::int16_t>(1000 + slot);
        store.primaryRegen.fighterAmount = slot;
        planets[static_cast<std::size_t>(slot)].sector = static_cast<std::int16_t>(1000 + slot);
        regens[static_cast<std::size_t>(slot)].fighterAmount = slot;
        ASSERT_EQ(store.writePair(slot, primary), 1);
    }
    EXPECT_EQ(files.calls(FileOperation::writeAt), 0);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetBytes);
    ASSERT_EQ(store.readPair(3, scratch), 1);  // reads see held writes
    EXPECT_EQ(store.scratchPlanet.sector, 1003);

    EXPECT_EQ(store.flush(), 1);
    EXPECT_EQ(files.calls(FileOperation::writeAt, "TWPLAN"), 2);
    EXPECT_EQ(files.calls(FileOperation::writeAt, "ZORVELIX"), 2);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetFileBytes(planets, 21));
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(regens));
    EXPECT_EQ(store.flush(), 1);  // nothing pending any more
    EXPECT_EQ(files.calls(FileOperation::writeAt), 4);
}

TEST_F(StoreTest, PendingWritesReachTheFilesWhenTheHoldEndsOrTheStoreCloses) {
    writeGame(mixedPlanets());
    std::vector<PlanetRecord> planets = mixedPlanets();
    {
        PlanetStore store;
        store.holdWrites(true);
        store.primaryPlanet = makeWanderer("One", 11);
        store.writePair(1, primary);
        planets[1] = store.primaryPlanet;
        // Ending the hold writes what is pending, with no call to flush.
        store.holdWrites(false);
        EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetFileBytes(planets));

        store.holdWrites(true);
        store.primaryPlanet = makeWanderer("Eight", 88);
        store.writePair(8, primary);
        // The store goes out of scope with this write still held, so closing it is what must bring
        // the record to the file.
        planets[8] = store.primaryPlanet;
    }
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetFileBytes(planets));
}

// Within a run the settings follow the planets, the same order as in a single writePair, so a
// failed planet write leaves the settings file as it was.
TEST_F(StoreTest, FlushReportsAFailedWriteAndSkipsTheRunsSettings) {
    writeGame(mixedPlanets());
    FaultyFileAccess files;
    PlanetStore store;
    store.holdWrites(true);
    store.primaryRegen.oreAmount = 4242;
    store.writePair(2, primary);
    files.failCall(FileOperation::writeAt, 0, "TWPLAN");
    EXPECT_EQ(store.flush(), 0);
    EXPECT_EQ(files.calls(FileOperation::writeAt, "ZORVELIX"), 0);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenBytes);
}

// A slot's offset is its number times the record size, which outgrows 16 bits for high slots; a
// cut-off offset would land in some earlier record.
TEST_F(StoreTest, RecordsBeyondByte65535) {
    std::vector<PlanetRecord> planets(420);
    planets[400] = makeWanderer("Far", 400);
    planets[419] = makeGamePlanet("Farther", 419);
    writeGame(planets, 5);
    {
        PlanetStore store;
        ASSERT_EQ(store.planetCount(), 420);
        EXPECT_EQ(store.findWanderer(CreatorMarker, 1, 1), 400);
        ASSERT_EQ(store.readPair(419, primary), 1);
        EXPECT_EQ(store.primaryPlanet.name(), "Farther");
        EXPECT_EQ(store.primaryRegen, regenAt(regenBytes, 419));
        store.primaryPlanet.sector = 4444;
        store.primaryRegen.revive = 1;
        ASSERT_EQ(store.writePair(419, primary), 1);
    }
    planets[419].sector = 4444;
    std::vector<RegenRecord> regens = distinctRegens(420);
    regens[419].revive = 1;
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetFileBytes(planets, 5));
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(regens));
}

// Slots are int16 values, so the store serves at most 32767 records and 32766 is the highest slot.
// Three more records lie past that limit, two of them wanderers, and must be neither found nor
// changed.
TEST_F(StoreTest, PlanetFileOfMoreThan32767RecordsServesSlotsUpTo32766) {
    std::vector<PlanetRecord> planets(32770);
    planets[32766] = makeWanderer("Edge", 1);
    planets[32767] = makeWanderer("Beyond", 2);
    planets[32769] = makeWanderer("Far Beyond", 3);
    planetBytes = planetFileBytes(planets, 40);
    dir.writeFile("TWPLAN.DAT", planetBytes);
    {
        PlanetStore store;
        ASSERT_EQ(store.isOpen(), 1);
        EXPECT_EQ(store.planetCount(), 32767);
        EXPECT_EQ(store.findWanderer(CreatorMarker, 1, 1), 32766);
        EXPECT_EQ(store.findWanderer(CreatorMarker, 32767, 1), -1);
        // The start is pulled back to the last slot served, not to 32769, the last record in the
        // file.
        EXPECT_EQ(store.findWanderer(CreatorMarker, 32767, 0), 32766);
        // Nothing qualifies for revival, as the blanks carry no marker and Edge is active. The
        // loop still has to end properly at the top of the slot range, where an int16 counter
        // could wrap.
        store.reviveAll();
        ASSERT_EQ(store.readPair(32766, primary), 1);
        store.primaryPlanet.active = 0;
        ASSERT_EQ(store.writePair(32766, primary), 1);
    }
    // The test wrote no settings file, so this one comes from the store, with a record for each
    // slot served and none for the three planets beyond.
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT").size(), 32767u * kRegenRecordSize);
    Bytes expected = planetBytes;
    expected[32766 * kPlanetFileRecordSize + 123] = 0;
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), expected);
}
