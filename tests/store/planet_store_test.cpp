// The planet store: reads that see the files as they are now, changes that
// write only what they change onto what is on file, searches, and the passes
// over all records.

#include <gtest/gtest.h>


#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "store/planet_store.h"
#include "support/faulty_file_access.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

using namespace std::chrono_literals;

// Gives each record an ore and credit amount derived from its index, so a regen record taken from
// a wrong slot shows up in a comparison. Slot 5, for example, gets oreAmount 505, creditAmount
// 5000 and revive 1.
std::vector<RegenRecord> distinctRegens(std::size_t count) {
    std::vector<RegenRecord> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        records[i].oreAmount = static_cast<std::int32_t>(500 + i);
        records[i].creditAmount = static_cast<std::int32_t>(i * 1000);
        records[i].revive = static_cast<std::int16_t>(i % 2);
    }
    return records;
}

// creatorText starts at byte 43 of the planet record (the Deletion case below expects
// creatorText[0] there), so index 19 is byte 43 + 19 = 62.
PlanetRecord withByte62(PlanetRecord record) {
    record.creatorText[19] = 'Q';
    return record;
}

// Slot layout shared by the search tests.
//   0 blank, 1 game planet, 2 wanderer, 3 destroyed wanderer, 4 free,
//   5 wanderer, 6 destroyed game planet, 7 destroyed wanderer with byte 62
//   set, 8 wanderer
std::vector<PlanetRecord> mixedPlanets() {
    // The tests below hard-code slot numbers from this order. Adding or moving an entry shifts the
    // expected results of the searches, the plantings and the passes. A third argument of 0 clears
    // the active byte, which marks the planet as destroyed.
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

// Writes `bytes` at `offset` of the file `path`, as another program would.
void writeBytesAt(const std::string& path, std::int64_t offset, const Bytes& bytes) {
    // Opening with in and out together keeps the existing content and fails if the file is
    // missing; out alone would truncate the file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // A failing ASSERT returns from this helper only. The calling test records the failure but
    // runs on.
    ASSERT_TRUE(file.is_open());
    file.seekp(offset);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Pushes the buffered bytes out, so the check on the next line covers the actual write and not
    // just the copy into the stream's buffer.
    file.flush();
    ASSERT_TRUE(file.good());
}

// Encodes the kPlanetRecordSize bytes of the record proper. On file a planet takes
// kPlanetFileRecordSize bytes, so writing this image at a slot's offset leaves the tail of that
// slot as it was.
Bytes planetImage(const PlanetRecord& record) {
    Bytes bytes(kPlanetRecordSize);
    record.encode(bytes.data());
    return bytes;
}

Bytes regenImage(const RegenRecord& record) {
    Bytes bytes(kRegenRecordSize);
    record.encode(bytes.data());
    return bytes;
}

// Both factors are widened before the multiplication, so the product is computed in off_t and not
// in the narrower slot type.
off_t planetOffset(Slot slot) { return static_cast<off_t>(slot) * static_cast<off_t>(kPlanetFileRecordSize); }

class StoreTest : public ::testing::Test {
protected:
    // Writes both data files and keeps the exact bytes in planetBytes and regenBytes, which the
    // tests use as the "before" picture. The regen file gets one record per planet; `trailing`
    // adds bytes to the planet file only, after its last record.
    void writeGame(const std::vector<PlanetRecord>& planets, std::size_t trailing = 0) {
        planetBytes = planetFileBytes(planets, trailing);
        regenBytes = regenFileBytes(distinctRegens(planets.size()), 0);
        dir.writeFile("TWPLAN.DAT", planetBytes);
        dir.writeFile("ZORVELIX.DAT", regenBytes);
    }

    // GoogleTest builds a new fixture for each test, so no test sees files changed by another. As
    // a member, the directory also outlives the stores created inside a test body.
    GameDirectory dir;
    Bytes planetBytes;
    Bytes regenBytes;
};

// ------------------------------------------------------------------- reads

TEST_F(StoreTest, ReadPairTakesRecordKOfBothFilesAsTheyAreNow) {
    writeGame(mixedPlanets(), 55);
    PlanetStore store(dir.files());
    ASSERT_TRUE(store.isOpen());
    // The 55 trailing bytes do not make up a record, so the count stays at the nine planets
    // written.
    ASSERT_EQ(store.planetCount().value(), 9);
    for (Slot slot = 0; slot < 9; ++slot) {
        const StoreResult<RecordPair> pair = store.readPair(slot);
        ASSERT_TRUE(pair.ok()) << slot;
        EXPECT_EQ(pair->planet, planetAt(planetBytes, static_cast<std::size_t>(slot))) << slot;
        EXPECT_EQ(pair->regen, regenAt(regenBytes, static_cast<std::size_t>(slot))) << slot;
    }
    // What another program writes after the store was built is what it reads.
    const PlanetRecord changed = makeWanderer("Changed", 999);
    // These writes go through a separate stream while the store is open. A store that kept records
    // in memory would still return "Drifter" and the ore amount 505 for slot 5.
    writeBytesAt(dir.at("TWPLAN.DAT"), planetOffset(5), planetImage(changed));
    RegenRecord regen;
    regen.oreAmount = 31337;
    writeBytesAt(dir.at("ZORVELIX.DAT"), 5 * 30, regenImage(regen));
    EXPECT_EQ(store.readPair(5)->planet, changed);
    EXPECT_EQ(store.readPair(5)->regen, regen);
}

TEST_F(StoreTest, SlotsOutsideTheFileAreGoneAndNothingIsWritten) {
    writeGame(mixedPlanets(), 100);
    {
        // Declared before the store because the store's file calls go through it: locals are
        // destroyed in reverse order, so it is still there when the store goes away. The enclosing
        // block ends both before the files are read back.
        FaultyFileAccess files(dir.access());
        PlanetStore store(dir.files().through(files));
        // Slot 9 is the first one past the nine records and would start in the 100 trailing bytes;
        // the others lie further out or are negative.
        for (Slot slot : {9, 10, 32767, -1}) {
            EXPECT_EQ(store.readPair(slot).status(), StoreStatus::slotGone) << slot;
            const StoreResult<ChangeVerdict> changed = store.changePair(slot, [](RecordPair& pair) {
                // Sets a value and asks for it to be applied, so that if the change were run
                // against a missing slot, the byte count and the file comparison below could
                // reveal it.
                pair.planet.ore = 1;
                return ChangeVerdict::apply;
            });
            EXPECT_EQ(changed.status(), StoreStatus::slotGone) << slot;
        }
        EXPECT_EQ(files.bytesWritten(), 0u);
    }
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetBytes);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenBytes);
}

TEST_F(StoreTest, ShortPlanetFileHasNoSlotZero) {
    // 120 bytes are fewer than one planet record. The store still opens; the file simply has no
    // slots.
    dir.writeFile("TWPLAN.DAT", Bytes(120, 7));
    PlanetStore store(dir.files());
    ASSERT_TRUE(store.isOpen());
    EXPECT_EQ(store.readPair(0).status(), StoreStatus::slotGone);
    // The arrow reaches through the StoreResult to the optional inside it. A search over no slots
    // succeeds with an empty answer, which differs from the failed status checked in the next
    // test.
    EXPECT_FALSE(store.firstFreeSlot()->has_value());
    EXPECT_FALSE(store.findWanderer(0, Direction::forward, WandererFilter::destroyedToo)->has_value());
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), Bytes(120, 7));
}

TEST_F(StoreTest, FailedReadsAreReportedAsSuch) {
    writeGame(mixedPlanets());
    FaultyFileAccess files(dir.access());
    PlanetStore store(dir.files().through(files));
    // This single setting has to hold for all four operations below, each of which must report
    // readFailed. The call number 0 therefore does not stand for one particular call, unlike the 1
    // given to shortenCall further down.
    files.failCall(FileOperation::readAt, 0, "TWPLAN");
    EXPECT_EQ(store.readPair(2).status(), StoreStatus::readFailed);
    EXPECT_EQ(store.findWanderer(1, Direction::forward, WandererFilter::existing).status(),
              StoreStatus::readFailed);
    EXPECT_EQ(store.firstFreeSlot().status(), StoreStatus::readFailed);
    // The status returned by the callback comes back as the status of withAllRecords, so a read
    // failure in the middle of a pass reaches the caller.
    EXPECT_EQ(store.withAllRecords(LockKind::shared,
                                   [](RecordSession& session) {
                                       return session.forEachWanderer(WandererFilter::existing, RegenReading::skipped,
                                                                      [](Slot, const RecordPair&) {});
                                   }).status(),
              StoreStatus::readFailed);
}

// ---------------------------------------------------------------- searches

struct SearchCase {
    WandererFilter filter;
    // The start slot is itself a candidate, and it may lie outside the file on either side.
    Slot start;
    Direction direction;
    // nullopt means the search succeeded without a match; it does not stand for a failure.
    std::optional<Slot> expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as SearchCase. Without it a failure message would show raw bytes.
void PrintTo(const SearchCase& c, std::ostream* out) {
    *out << (c.filter == WandererFilter::existing ? "existing" : "destroyedToo") << " from " << c.start
         << (c.direction == Direction::forward ? " forward" : " backward");
}

class SearchTest : public StoreTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTest, FindsTheFirstMatchInItsDirection) {
    writeGame(mixedPlanets());
    PlanetStore store(dir.files());
    ASSERT_TRUE(store.isOpen());
    const SearchCase& c = GetParam();
    const StoreResult<std::optional<Slot>> found = store.findWanderer(c.start, c.direction, c.filter);
    // Checked for the cases without a match too: finding nothing must still be an ok result, and
    // only then may it be dereferenced.
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(*found, c.expected);
}

constexpr auto kAny = WandererFilter::destroyedToo;
constexpr auto kExisting = WandererFilter::existing;
constexpr auto kForward = Direction::forward;
constexpr auto kBackward = Direction::backward;

// The expected slots follow from mixedPlanets. From 7 backward with kExisting, slot 7 is destroyed
// and slot 6 is a game planet, so the answer is 5. From 1 backward, slot 1 is a game planet and
// slot 0 is blank, so there is none. Starts outside the file are treated by direction: 300
// backward begins at slot 8, while 300 or more forward finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Store, SearchTest,
    ::testing::Values(
        SearchCase{kAny, 1, kForward, 2}, SearchCase{kAny, 3, kForward, 3},  // a destroyed wanderer is found
        SearchCase{kExisting, 3, kForward, 5},                              // ... and passed over
        SearchCase{kAny, 6, kForward, 7},                                   // byte 62 plays no part
        SearchCase{kExisting, 6, kForward, 8}, SearchCase{kAny, 8, kForward, 8},
        SearchCase{kAny, 9, kForward, std::nullopt},                        // start at the slot count
        SearchCase{kAny, 500, kForward, std::nullopt},
        SearchCase{kAny, -4, kForward, 2},                                  // a negative start counts from 0
        SearchCase{kAny, 8, kBackward, 8}, SearchCase{kAny, 4, kBackward, 3},
        SearchCase{kExisting, 4, kBackward, 2}, SearchCase{kExisting, 7, kBackward, 5},
        SearchCase{kAny, 1, kBackward, std::nullopt}, SearchCase{kAny, 0, kBackward, std::nullopt},
        SearchCase{kAny, 300, kBackward, 8},                                // from beyond the file: the last slot
        SearchCase{kAny, -1, kBackward, std::nullopt}));

TEST_F(StoreTest, BackwardSearchMayAnswerSlotZero) {
    std::vector<PlanetRecord> planets = mixedPlanets();
    // Slot 0 is blank in the shared layout. Searches treat it like any other slot, whereas the
    // search for a free slot begins at 1.
    planets[0] = makeWanderer("Zero", 1);
    writeGame(planets);
    PlanetStore store(dir.files());
    EXPECT_EQ(store.findWanderer(0, kBackward, kAny).value(), 0);
    // Slot 1 holds the game planet Terra, so the search has to step past it to reach slot 0.
    EXPECT_EQ(store.findWanderer(1, kBackward, kExisting).value(), 0);
    EXPECT_EQ(store.findWanderer(0, kForward, kAny).value(), 0);
}

TEST_F(StoreTest, SearchesSeeWhatOthersWroteSinceTheStoreWasBuilt) {
    writeGame(mixedPlanets());
    PlanetStore store(dir.files());
    // Searching once before the outside writes gives a store that remembers records the chance to
    // do so; the same search after them must answer differently.
    EXPECT_EQ(store.findWanderer(3, kForward, kExisting).value(), 5);
    writeBytesAt(dir.at("TWPLAN.DAT"), planetOffset(4), planetImage(makeWanderer("Newcomer", 4)));
    writeBytesAt(dir.at("TWPLAN.DAT"), planetOffset(2), planetImage(makeGamePlanet("Taken over", 2)));
    EXPECT_EQ(store.findWanderer(3, kForward, kExisting).value(), 4);
    // Going back from 3, slot 3 is destroyed, slots 2 and 1 are now game planets and slot 0 is
    // blank, so no existing wanderer is left.
    EXPECT_EQ(store.findWanderer(3, kBackward, kExisting).value(), std::optional<Slot>());
    // Slots 1 and 2 are active, so the destroyed wanderer in slot 3 comes first. Slot 4 was free
    // when the store was built but is taken now.
    EXPECT_EQ(store.firstFreeSlot().value(), 3);
}

struct FreeSlotCase {
    // Also becomes the name of the test instance, so it must be unique in the table and consist of
    // letters and digits.
    const char* what;
    std::vector<std::uint8_t> active;  // the active byte of each slot
    Slot from;
    std::optional<Slot> expected;
};

void PrintTo(const FreeSlotCase& c, std::ostream* out) { *out << c.what; }

class FirstFreeSlot : public StoreTest, public ::testing::WithParamInterface<FreeSlotCase> {};

TEST_P(FirstFreeSlot, LowestSlotFromOneWithActiveZero) {
    std::vector<PlanetRecord> planets;
    for (std::size_t i = 0; i < GetParam().active.size(); ++i) {
        // Even slots hold wanderers and odd slots game planets, which shows that the kind of
        // planet has no influence: the active byte alone decides whether a slot is free.
        planets.push_back(i % 2 == 0 ? makeWanderer("W", 1, GetParam().active[i])
                                     : makeGamePlanet("G", 1, GetParam().active[i]));
    }
    writeGame(planets);
    PlanetStore store(dir.files());
    EXPECT_EQ(store.firstFreeSlot(GetParam().from).value(), GetParam().expected);
}

// Slot 0 is never offered, even when its active byte is 0 or the search is asked to start there:
// {0, 1, 0} from 0 skips slot 0, finds slot 1 taken and answers 2. From slot 2 in {0, 0, 1, 0, 0},
// the free slot 1 is not looked at and the answer is 3.
INSTANTIATE_TEST_SUITE_P(
    Store, FirstFreeSlot,
    ::testing::Values(FreeSlotCase{"OnlySlotZeroFree", {0, 1, 1, 1}, 1, std::nullopt},
                      FreeSlotCase{"SingleRecord", {0}, 1, std::nullopt},
                      FreeSlotCase{"DestroyedWandererReused", {0, 1, 0, 0}, 1, 2},
                      FreeSlotCase{"DestroyedGamePlanetReused", {1, 0, 1}, 1, 1},
                      FreeSlotCase{"AnyNonzeroIsTaken", {0, 7, 255, 1, 0}, 1, 4},
                      FreeSlotCase{"FromALaterSlot", {0, 0, 1, 0, 0}, 2, 3},
                      FreeSlotCase{"FromZeroMeansFromOne", {0, 1, 0}, 0, 2}),
    [](const ::testing::TestParamInfo<FreeSlotCase>& info) { return std::string(info.param.what); });

// ---------------------------------------------------------------- changes

// A change to one record: what it does to the pair, and the bytes of the
// record that must differ afterwards (in TWPLAN.DAT and in ZORVELIX.DAT).
struct ChangeCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(RecordPair&);
    // Offsets count from the start of the record, not of the file. An empty list means that no
    // write to that file may happen at all.
    std::vector<std::size_t> planetBytes;
    std::vector<std::size_t> regenBytes;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.what; }

class ChangePair : public StoreTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangePair, WritesOnlyTheBytesThatChangedAsOneWritePerFile) {
    writeGame(mixedPlanets(), 90);
    const ChangeCase& c = GetParam();
    {
        FaultyFileAccess files(dir.access());
        PlanetStore store(dir.files().through(files));
        const StoreResult<ChangeVerdict> changed = store.changePair(5, [&](RecordPair& pair) {
            c.change(pair);
            return ChangeVerdict::apply;
        });
        ASSERT_TRUE(changed.ok());
        // One call is expected even if the changed bytes lie apart, as 43 and 123 do in the
        // Deletion case, and none for a file whose record did not change.
        EXPECT_EQ(files.calls(FileOperation::writeRecords, "TWPLAN"), c.planetBytes.empty() ? 0 : 1);
        EXPECT_EQ(files.calls(FileOperation::writeRecords, "ZORVELIX"), c.regenBytes.empty() ? 0 : 1);
        EXPECT_EQ(files.calls(FileOperation::writeAt), 0);
    }
    const Bytes planets = dir.readFile("TWPLAN.DAT");
    ASSERT_EQ(planets.size(), planetBytes.size());
    for (std::size_t i = 0; i < planets.size(); ++i) {
        const bool inRecord = i >= 5 * kPlanetFileRecordSize && i < 6 * kPlanetFileRecordSize;
        // For bytes before slot 5 this unsigned subtraction wraps to a huge value. That does no
        // harm, because inRecord is tested first and the offset is then not used.
        const std::size_t offset = i - 5 * kPlanetFileRecordSize;
        const bool expectedChange =
            inRecord && std::find(c.planetBytes.begin(), c.planetBytes.end(), offset) != c.planetBytes.end();
        // Works in both directions: a listed byte must differ and an unlisted one must not. A case
        // must therefore pick a value that alters each byte it lists.
        EXPECT_EQ(planets[i] != planetBytes[i], expectedChange) << "TWPLAN.DAT byte " << i;
    }
    const Bytes regens = dir.readFile("ZORVELIX.DAT");
    ASSERT_EQ(regens.size(), regenBytes.size());
    for (std::size_t i = 0; i < regens.size(); ++i) {
        const bool inRecord = i >= 5 * kRegenRecordSize && i < 6 * kRegenRecordSize;
        const bool expectedChange =
            inRecord && std::find(c.regenBytes.begin(), c.regenBytes.end(), i - 5 * kRegenRecordSize) !=
                            c.regenBytes.end();
        EXPECT_EQ(regens[i] != regenBytes[i], expectedChange) << "ZORVELIX.DAT byte " << i;
    }
}

// The values are chosen to alter whole fields. A fighterAmount of -2 has two nonzero bytes, so
// both 28 and 29 change. Setting revive to 7 replaces the 1 that distinctRegens gave slot 5, and
// since both values fit in one byte, only byte 0 changes.
INSTANTIATE_TEST_SUITE_P(
    Store, ChangePair,
    ::testing::Values(
        ChangeCase{"Nothing", [](RecordPair&) {}, {}, {}},
        ChangeCase{"SameValueAgain", [](RecordPair& p) { p.planet.sector = p.planet.sector; }, {}, {}},
        ChangeCase{"ActiveByte", [](RecordPair& p) { p.planet.active = 0; }, {123}, {}},
        ChangeCase{"Deletion",
                   [](RecordPair& p) {
                       p.planet.creatorText[0] = 0;
                       p.planet.active = 0;
                   },
                   {43, 123},
                   {}},
        ChangeCase{"SectorAtItsOddOffset", [](RecordPair& p) { p.planet.sector = 0x1234; }, {121, 122}, {}},
        ChangeCase{"OneRegenField", [](RecordPair& p) { p.regen.fighterAmount = -2; }, {}, {28, 29}},
        ChangeCase{"BothRecords",
                   [](RecordPair& p) {
                       p.planet.credits = 1.1;  // all eight bytes differ from 0.0
                       p.regen.revive = 7;
                   },
                   {130, 131, 132, 133, 134, 135, 136, 137},
                   {0}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.what); });

TEST_F(StoreTest, ChangeAppliesToTheRecordAsItIsOnFileNow) {
    writeGame(mixedPlanets(), 10);
    PlanetStore store(dir.files());
    // Reads the record before the game changes it. If the store later worked from this copy, it
    // would undo the game's write.
    ASSERT_TRUE(store.readPair(5).ok());
    // The game changes the record (and its tail) after it was read.
    PlanetRecord byGame = planetAt(planetBytes, 5);
    byGame.fighters = 4321;
    byGame.active = 0;
    // Fills the part of the slot that PlanetRecord does not decode with a recognisable value. The
    // store cannot learn of these bytes through the record, so they survive only if it leaves them
    // alone on writing.
    Bytes tail(kPlanetFileRecordSize - kPlanetRecordSize, 0xEE);
    writeBytesAt(dir.at("TWPLAN.DAT"), planetOffset(5), planetImage(byGame));
    writeBytesAt(dir.at("TWPLAN.DAT"), planetOffset(5) + static_cast<off_t>(kPlanetRecordSize), tail);

    RecordPair seen;
    ASSERT_TRUE(store.changePair(5, [&](RecordPair& pair) {
                         seen = pair;
                         // Only the regen half is touched, so the planet file must afterwards hold
                         // exactly what the game wrote.
                         pair.regen.oreAmount = 77;
                         return ChangeVerdict::apply;
                     }).ok());
    EXPECT_EQ(seen.planet, byGame) << "the change saw the record as on file";
    const Bytes after = dir.readFile("TWPLAN.DAT");
    EXPECT_EQ(planetAt(after, 5), byGame);
    // The tail runs from byte 140 of slot 5 up to the start of slot 6.
    EXPECT_EQ(Bytes(after.begin() + planetOffset(5) + 140, after.begin() + planetOffset(6)), tail);
    EXPECT_EQ(regenAt(dir.readFile("ZORVELIX.DAT"), 5).oreAmount, 77);
}

TEST_F(StoreTest, DeclinedChangeWritesNothing) {
    writeGame(mixedPlanets());
    FaultyFileAccess files(dir.access());
    PlanetStore store(dir.files().through(files));
    const StoreResult<ChangeVerdict> changed = store.changePair(2, [](RecordPair& pair) {
        // The pair is edited and then declined, which shows that the verdict decides about writing
        // and not whether the pair was modified.
        pair.planet.active = 0;
        return ChangeVerdict::decline;
    });
    ASSERT_TRUE(changed.ok());
    // Declining is an ok result that carries the verdict, so callers can tell it from a failure by
    // the status alone.
    EXPECT_EQ(*changed, ChangeVerdict::decline);
    EXPECT_EQ(files.bytesWritten(), 0u);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetBytes);
}

TEST_F(StoreTest, TheRegenRecordIsWrittenBeforeThePlanetAndAFailedWriteStopsThere) {
    writeGame(mixedPlanets());
    // Changes both records of the free slot 4, so each file has something to write and the order
    // of the writes can be observed.
    const auto plantHere = [](RecordPair& pair) {
        pair.planet = makeWanderer("New", 5);
        pair.regen.oreAmount = 12;
        return ChangeVerdict::apply;
    };
    {
        FaultyFileAccess files(dir.access());
        files.failCall(FileOperation::writeRecords, 0, "ZORVELIX");
        PlanetStore store(dir.files().through(files));
        EXPECT_EQ(store.changePair(4, plantHere).status(), StoreStatus::writeFailed);
        // With the regen write failing first, the planet write must not even be tried. Otherwise a
        // wanderer would appear next to the slot's old regen amounts, here an ore amount of 504.
        EXPECT_EQ(files.calls(FileOperation::writeRecords, "TWPLAN"), 0);
    }
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetBytes);
    {
        FaultyFileAccess files(dir.access());
        files.failCall(FileOperation::writeRecords, 0, "TWPLAN");
        PlanetStore store(dir.files().through(files));
        EXPECT_EQ(store.changePair(4, plantHere).status(), StoreStatus::writeFailed);
    }
    // A settings record without its wanderer is harmless: slot 4 is free.
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetBytes);
    // The regen write had already gone through when the planet write failed, and it is not rolled
    // back.
    EXPECT_EQ(regenAt(dir.readFile("ZORVELIX.DAT"), 4).oreAmount, 12);
}

// A file access under which the game takes the slot that a planting found
// free, just before the planting gets its lock.
class GameTakesTheSlot final : public ForwardingFileAccess {
public:
    GameTakesTheSlot(FileAccess& next, std::string planetPath, Slot slot)
        : ForwardingFileAccess(next), planetPath_(std::move(planetPath)), slot_(slot) {}
    FileResult<> tryLock(FileHandle fd, LockKind kind, ByteRange range) override {
        // Waits for the exclusive lock that starts exactly at the slot's planet record. That is
        // the moment between finding the slot free and writing to it.
        if (!done_ && kind == LockKind::exclusive && range.start == planetOffset(slot_)) {
            // Fires once only, so that the store's later locks pass through undisturbed.
            done_ = true;
            // Writes before the lock request is passed on, so the lock is granted over a record
            // that has already been claimed.
            writeBytesAt(planetPath_, planetOffset(slot_), planetImage(makeGamePlanet("Claimed", 3)));
        }
        return next().tryLock(fd, kind, range);
    }

private:
    std::string planetPath_;
    Slot slot_;
    bool done_ = false;
};

TEST_F(StoreTest, PlantingTakesASlotOnlyIfItIsStillFreeWhenWritten) {
    writeGame(mixedPlanets());
    RecordPair pair{makeWanderer("Seed", 9), RegenRecord::builtInDefaults()};
    {
        GameTakesTheSlot game(dir.access(), dir.at("TWPLAN.DAT"), 3);
        PlanetStore store(dir.files().through(game));
        // The free slots from 1 up are 3, 4, 6 and 7. Slot 3 is found first but is an active game
        // planet once locked, so planting has to look again and takes 4.
        EXPECT_EQ(store.plant(pair).value(), 4);
    }
    const Bytes after = dir.readFile("TWPLAN.DAT");
    EXPECT_EQ(planetAt(after, 3).name(), "Claimed");
    EXPECT_EQ(planetAt(after, 4), pair.planet);
    EXPECT_EQ(regenAt(dir.readFile("ZORVELIX.DAT"), 4), pair.regen);

    PlanetStore store(dir.files());
    // Slot 5 holds an existing wanderer, so the destroyed game planet in slot 6 is the next one to
    // be reused.
    EXPECT_EQ(store.plant(pair, 5).value(), 6) << "from a later slot";
    EXPECT_EQ(store.plant(pair).value(), 7);
    // A full file is an ok result with an empty slot, not an error status.
    EXPECT_EQ(store.plant(pair).value(), std::optional<Slot>()) << "no free slot left";
}

// ------------------------------------------------------- whole-file passes

TEST_F(StoreTest, PassVisitsWanderersInSlotOrderWithTheirRegenRecords) {
    writeGame(mixedPlanets());
    PlanetStore store(dir.files());
    for (const WandererFilter filter : {kExisting, kAny}) {
        std::vector<Slot> visited;
        ASSERT_EQ(store.withAllRecords(LockKind::shared,
                                       [&](RecordSession& session) {
                                           // The lambda returns a value, so it has to use EXPECT;
                                           // the ASSERT macros contain a plain return and would
                                           // not compile here.
                                           EXPECT_EQ(session.slotCount(), 9);
                                           return session.forEachWanderer(
                                               filter, RegenReading::read, [&](Slot slot, const RecordPair& pair) {
                                                   visited.push_back(slot);
                                                   EXPECT_EQ(pair.planet, planetAt(planetBytes, slot));
                                                   EXPECT_EQ(pair.regen, regenAt(regenBytes, slot));
                                               });
                                       }).status(),
                  StoreStatus::done);
        // The wider filter adds the destroyed wanderers 3 and 7. Slot 6 is missing from both lists
        // because a destroyed game planet is still no wanderer.
        const std::vector<Slot> expected =
            filter == kExisting ? std::vector<Slot>{2, 5, 8} : std::vector<Slot>{2, 3, 5, 7, 8};
        EXPECT_EQ(visited, expected);
    }
}

TEST_F(StoreTest, PassWritesEachChangedRecordAsItsOwnWrite) {
    // 9000 records, every one a wanderer: all written in one batch (whose
    // journal is synced once), each record as a write of its own.
    std::vector<PlanetRecord> planets(9000, makeWanderer("Many", 1));
    planets[0] = PlanetRecord{};
    writeGame(planets, 11);
    std::vector<std::size_t> lengths;
    {
        FaultyFileAccess files(dir.access());
        PlanetStore store(dir.files().through(files));
        ASSERT_EQ(store.withAllRecords(LockKind::exclusive,
                                       [&](RecordSession& session) {
                                           return session.forEachWanderer(
                                               kExisting, RegenReading::skipped, [&](Slot slot, const RecordPair& before) {
                                                   // The callback gets the pair as const. It edits a
                                                   // copy and hands over both versions, so that the
                                                   // session can work out which bytes differ.
                                                   RecordPair after = before;
                                                   after.planet.ore = -1;     // bytes 100-103
                                                   after.planet.sector = -1;  // bytes 121-122
                                                   (void)session.change(slot, before, after);
                                               });
                                       }).status(),
                  StoreStatus::done);
        EXPECT_EQ(files.calls(FileOperation::writeRecords, "TWPLAN"), 1) << "one batch of all records";
        EXPECT_EQ(files.calls(FileOperation::writeRecords, "ZORVELIX"), 0);
        // Each record is written as one span from its first to its last changed byte, including
        // the unchanged bytes 104-120 between the two fields. That makes 23 bytes for each of 8999
        // records, 206977 in all; slot 0 is blank and not part of it.
        EXPECT_EQ(files.bytesWritten("TWPLAN"), 8999u * (123 - 100)) << "ore to sector: bytes 100-122";
    }
    for (Slot slot = 1; slot < 9000; ++slot) {
        // Brings the in-memory planets to the expected state, so that the whole file, trailing
        // bytes included, can be compared in one step.
        planets[slot].ore = -1;
        planets[slot].sector = -1;
    }
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetFileBytes(planets, 11));
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenBytes);
}

TEST_F(StoreTest, PassStopsWritingAtTheFirstFailedWrite) {
    std::vector<PlanetRecord> planets(1500, makeWanderer("Many", 1));
    writeGame(planets);
    FaultyFileAccess files(dir.access());
    // Cuts the batch off after 40 bytes. Each record contributes the four bytes of its ore field,
    // so exactly ten records reach the file.
    files.shortenCall(FileOperation::writeRecords, 1, 10 * 4, "TWPLAN");  // ten records of 4 bytes
    PlanetStore store(dir.files().through(files));
    EXPECT_EQ(store.withAllRecords(LockKind::exclusive,
                                   [&](RecordSession& session) {
                                       return session.forEachWanderer(
                                           kExisting, RegenReading::skipped, [&](Slot slot, const RecordPair& before) {
                                               RecordPair after = before;
                                               after.planet.ore = -1;  // four bytes changed
                                               (void)session.change(slot, before, after);
                                           });
                                   }).status(),
              StoreStatus::writeFailed);
    // The short write must be neither retried nor followed by another batch.
    EXPECT_EQ(files.calls(FileOperation::writeRecords, "TWPLAN"), 1) << "nothing written after the failure";
    const Bytes after = dir.readFile("TWPLAN.DAT");
    for (Slot slot = 1; slot < 1500; ++slot) {
        // The ten records written are slots 1 to 10. Slot 0 holds a wanderer here as well, but the
        // pass begins at 1; had it begun at 0, slot 10 would be unchanged.
        EXPECT_EQ(planetAt(after, slot).ore, slot <= 10 ? -1 : planets[slot].ore) << slot;
    }
}

TEST_F(StoreTest, RecordsBeyondByte65535AndSlot32766) {
    // The file holds more records than the store will address. The count stops at 32767, which
    // makes 32766 the last usable slot, although wanderers are placed in 32767 and 32769.
    std::vector<PlanetRecord> planets(32770);
    planets[400] = makeWanderer("Far", 400);
    planets[32766] = makeWanderer("Edge", 1);
    planets[32767] = makeWanderer("Beyond", 2);
    planets[32769] = makeWanderer("Far Beyond", 3);
    writeGame(planets, 40);
    {
        PlanetStore store(dir.files());
        ASSERT_TRUE(store.isOpen());
        EXPECT_EQ(store.planetCount().value(), 32767);
        EXPECT_EQ(store.findWanderer(401, kForward, kAny).value(), 32766);
        // The start equals the slot count, so nothing is found even though the file has a wanderer
        // at that position.
        EXPECT_EQ(store.findWanderer(32767, kForward, kAny).value(), std::optional<Slot>());
        // A backward search from beyond the limit begins at slot 32766, not at the last record in
        // the file.
        EXPECT_EQ(store.findWanderer(32767, kBackward, kAny).value(), 32766);
        EXPECT_EQ(store.readPair(400)->planet.name(), "Far");
        ASSERT_TRUE(store.changePair(32766, [](RecordPair& pair) {
                             pair.planet.active = 0;
                             return ChangeVerdict::apply;
                         }).ok());
        EXPECT_EQ(store.readPair(32767).status(), StoreStatus::slotGone);
    }
    Bytes expected = planetBytes;
    // Byte 123 is the active byte. Comparing the whole file shows that the change landed at the
    // right far offset and that the records past the limit were left as they were.
    expected[32766 * kPlanetFileRecordSize + 123] = 0;
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), expected);
}

}  // namespace
