// The store over files in memory: the same operations as on disk, with no
// disk, so that the store and the rules above it can be tested that way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/status_texts.h"
#include "store/planet_store.h"
#include "support/fake_clock.h"
#include "support/faulty_file_access.h"
#include "support/failures.h"
#include "support/game_dir.h"
#include "support/memory_file_access.h"

using namespace orbitrant;

namespace {

// Must match the number of records in memoryPlanets(). A case whose regens equals it opens on a
// ZORVELIX.DAT that already fits, while 3 or -1 makes the constructor write a new one.
constexpr std::size_t kSlots = 5;

// Slot 0 the game's, wanderers in 1 and 4, slot 2 free, 3 the game's.
std::vector<PlanetRecord> memoryPlanets() {
    // The cases name these slots by index, so the order is part of the tests: planting expects
    // slot 2, and the pass expects wanderers in 1 and 4 and nowhere else.
    return {makeGamePlanet("Home", 1), makeWanderer("Alpha", 10), PlanetRecord{}, makeGamePlanet("Port", 30),
            makeWanderer("Beta", 40)};
}

// A record's values depend on its index alone, so a record taken from the wrong slot shows: slot 4
// has oreAmount 504 and fighterAmount 5. It also makes the records of a shorter file equal to the
// first ones of a longer file.
std::vector<RegenRecord> memoryRegens(std::size_t count) {
    std::vector<RegenRecord> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        records[i].oreAmount = static_cast<std::int32_t>(500 + i);
        records[i].fighterAmount = static_cast<std::int16_t>(i + 1);
    }
    return records;
}

// One row of the table. The lambdas capture nothing, which lets them convert to the plain function
// pointer `check`; whatever a case needs must therefore come in through its parameters.
struct MemoryStoreCase {
    const char* name;
    int regens;  // ZORVELIX.DAT's records; -1: no file
    // Runs the operation and checks what it answered and what the files
    // hold; `planets` and `regens` are the files' bytes before.
    void (*check)(PlanetStore& store, MemoryFileAccess& files, const Bytes& planets, const Bytes& regens);
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const MemoryStoreCase& c, std::ostream* out) { *out << c.name; }

const MemoryStoreCase kMemoryStoreCases[] = {
    {"ReadPairTakesRecordKOfBothFiles", kSlots,
     [](PlanetStore& store, MemoryFileAccess& files, const Bytes& planets, const Bytes& regens) {
         const StoreResult<RecordPair> pair = store.readPair(4);
         ASSERT_TRUE(pair.ok());
         EXPECT_EQ(pair->planet, memoryPlanets()[4]);
         EXPECT_EQ(pair->regen, memoryRegens(kSlots)[4]);
         // With five slots the last is 4, so 5 is the first index past the end and must answer
         // slotGone rather than read beyond the file.
         EXPECT_EQ(store.readPair(5).status(), StoreStatus::slotGone);
         EXPECT_EQ(files.file("TWPLAN.DAT"), planets);
         EXPECT_EQ(files.file("ZORVELIX.DAT"), regens);
     }},
    {"ChangePairWritesOnlyThatRecord", kSlots,
     [](PlanetStore& store, MemoryFileAccess& files, const Bytes& planets, const Bytes& regens) {
         // The callback edits the pair in place, and its verdict `apply` is what lets the edit
         // reach both files.
         const StoreResult<ChangeVerdict> changed = store.changePair(4, [](RecordPair& pair) {
             pair.planet.sector = 99;
             pair.regen.oreAmount = 77;
             return ChangeVerdict::apply;
         });
         ASSERT_TRUE(changed.ok());
         // The expected file starts from the old bytes, and record 4 alone is encoded over them at
         // its offset. Comparing whole files then also catches a write to a neighbouring record or
         // to bytes that encode() leaves alone.
         Bytes expectedPlanets = planets;
         PlanetRecord moved = memoryPlanets()[4];
         moved.sector = 99;
         moved.encode(expectedPlanets.data() + 4 * kPlanetFileRecordSize);
         EXPECT_EQ(files.file("TWPLAN.DAT"), expectedPlanets) << "the game's tail bytes stay";
         Bytes expectedRegens = regens;
         RegenRecord regen = memoryRegens(kSlots)[4];
         regen.oreAmount = 77;
         regen.encode(expectedRegens.data() + 4 * kRegenRecordSize);
         EXPECT_EQ(files.file("ZORVELIX.DAT"), expectedRegens);
     }},
    {"PlantTakesTheFreeSlot", kSlots,
     [](PlanetStore& store, MemoryFileAccess& files, const Bytes& planets, const Bytes&) {
         const RecordPair pair{makeWanderer("Seed", 7), RegenRecord::builtInDefaults()};
         // The first call takes slot 2, the one free slot. The second finds the file full and
         // still succeeds, with an empty optional: a full file is an answer and not a failure, so
         // value() holds in both calls.
         EXPECT_EQ(store.plant(pair).value(), std::optional<Slot>(2));
         EXPECT_EQ(store.plant(pair).value(), std::optional<Slot>()) << "no free slot left";
         const Bytes after = *files.file("TWPLAN.DAT");
         // Planting fills a slot that exists; it must not append a record, even when none is free.
         EXPECT_EQ(after.size(), planets.size());
         EXPECT_EQ(planetAt(after, 2), pair.planet);
         EXPECT_EQ(regenAt(*files.file("ZORVELIX.DAT"), 2), pair.regen);
     }},
    {"PassMovesEveryWanderer", kSlots,
     [](PlanetStore& store, MemoryFileAccess& files, const Bytes& planets, const Bytes& regens) {
         int visited = 0;
         const StoreResult<> passed = store.withAllRecords(LockKind::exclusive, [&](RecordSession& session) -> StoreResult<> {
             // The wanderers are gathered first and changed after forEachWanderer has returned, so
             // no record changes under the walk. Both steps run inside the one exclusive session.
             std::vector<std::pair<Slot, RecordPair>> seen;
             const StoreResult<> read = session.forEachWanderer(
                 WandererFilter::existing, RegenReading::read, [&](Slot slot, const RecordPair& pair) { seen.push_back({slot, pair}); });
             if (!read) return read;
             for (const auto& [slot, before] : seen) {
                 RecordPair after = before;
                 after.planet.sector = 123;
                 // change() is given the pair as it was read as well as the new one. The regen
                 // halves of the two are equal, which is why ZORVELIX.DAT must come out unchanged
                 // below.
                 const StoreResult<> changed = session.change(slot, before, after);
                 if (!changed) return changed;
                 ++visited;
             }
             return {};
         });
         EXPECT_EQ(passed.status(), StoreStatus::done);
         EXPECT_EQ(visited, 2);
         const Bytes after = *files.file("TWPLAN.DAT");
         EXPECT_EQ(after.size(), planets.size());
         for (Slot slot : {1, 4}) EXPECT_EQ(planetAt(after, static_cast<std::size_t>(slot)).sector, 123) << slot;
         for (Slot slot : {0, 2, 3}) {
             EXPECT_EQ(planetAt(after, static_cast<std::size_t>(slot)), planetAt(planets, static_cast<std::size_t>(slot)));
         }
         EXPECT_EQ(files.file("ZORVELIX.DAT"), regens);
     }},
    {"ARegenFileOfAnotherSlotCountIsRebuilt", 3,
     [](PlanetStore& store, MemoryFileAccess& files, const Bytes&, const Bytes& regens) {
         EXPECT_TRUE(store.isOpen());
         const std::vector<StoreNotice> notices = store.takeNotices();
         ASSERT_EQ(notices.size(), 1u);
         // The file had records 0 to 2, and the text counts the kept slots from 1, leaving out
         // slot 0.
         EXPECT_EQ(notices[0].text,
                   "Planet slots changed from 3 to 5: the settings of slots 1 to 2 were kept, new slots take the "
                   "defaults; the old file is in ZORVELIX.BAK.");
         const Bytes rebuilt = *files.file("ZORVELIX.DAT");
         ASSERT_EQ(rebuilt.size(), kSlots * kRegenRecordSize);
         // Slots 0 to 2 keep their own records; slots 3 and 4 get the old record 0, with oreAmount
         // 500, and not the built-in defaults.
         for (std::size_t slot = 0; slot < kSlots; ++slot) {
             EXPECT_EQ(regenAt(rebuilt, slot), memoryRegens(3)[slot < 3 ? slot : 0])
                 << "the old slots keep theirs, new ones take the old record 0";
         }
         EXPECT_EQ(files.file("ZORVELIX.BAK"), regens);
         EXPECT_EQ(temporaryFilesIn(files), std::vector<std::string>());
     }},
    {"AMissingRegenFileIsMade", -1,
     [](PlanetStore& store, MemoryFileAccess& files, const Bytes&, const Bytes&) {
         EXPECT_TRUE(store.isOpen());
         // Making a file where none stood replaces no settings, so there is nothing to tell and,
         // below, nothing to back up.
         EXPECT_TRUE(store.takeNotices().empty());
         const Bytes made = *files.file("ZORVELIX.DAT");
         ASSERT_EQ(made.size(), kSlots * kRegenRecordSize);
         // Without an old record 0 to copy, each of the five slots holds a default record.
         for (std::size_t slot = 0; slot < kSlots; ++slot) EXPECT_EQ(regenAt(made, slot), RegenRecord{});
         EXPECT_FALSE(files.exists("ZORVELIX.BAK"));
     }},
};

class MemoryStore : public ::testing::TestWithParam<MemoryStoreCase> {};

TEST_P(MemoryStore, ServesTheStoreWithNoDisk) {
    const MemoryStoreCase& c = GetParam();
    MemoryFileAccess files;
    FakeClock clock;
    const Bytes planets = planetFileBytes(memoryPlanets());
    // For -1 the bytes stay empty and no file is set, so the store meets a missing ZORVELIX.DAT
    // and not an empty one. The sign is tested before the cast, which would turn -1 into a huge
    // count.
    const Bytes regens = c.regens < 0 ? Bytes{} : regenFileBytes(memoryRegens(static_cast<std::size_t>(c.regens)));
    files.setFile("TWPLAN.DAT", planets);
    if (c.regens >= 0) files.setFile("ZORVELIX.DAT", regens);
    {
        // The store lives in this inner block so that its destructor has run before the open
        // handles are counted.
        PlanetStore store(GameFiles("/games/tw2", files, clock));
        ASSERT_TRUE(store.isOpen()) << explain(openFailureOf(store));
        c.check(store, files, planets, regens);
    }
    EXPECT_EQ(files.openHandles(), 0u) << "the store left a file open";
    EXPECT_EQ(clock.elapsed().count(), 0) << "no lock was waited for";
}

// The names become part of the test names, so they must be unique and hold letters, digits or
// underscores only.
INSTANTIATE_TEST_SUITE_P(Store, MemoryStore, ::testing::ValuesIn(kMemoryStoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A lock that another holds for the whole wait answers busy after the
// store's ten seconds, which pass on the clock of the game's files alone.
TEST(MemoryStoreLocks, ALockHeldByAnotherAnswersBusyAfterTenSeconds) {
    MemoryFileAccess files;
    FakeClock clock;
    files.setFile("TWPLAN.DAT", planetFileBytes(memoryPlanets()));
    files.setFile("ZORVELIX.DAT", regenFileBytes(memoryRegens(kSlots)));
    const Bytes before = *files.file("TWPLAN.DAT");
    PlanetStore store(GameFiles("/games/tw2", files, clock));
    // The store opens before the other handle takes its lock, so the time measured below is the
    // read's wait alone.
    ASSERT_TRUE(store.isOpen());
    // Another program holds the whole planet file.
    const FileHandle other = handleOf(files.open("TWPLAN.DAT", OpenMode::readWrite));
    // That this lock is granted also shows that the open store keeps no lock on the planet file
    // between operations.
    ASSERT_TRUE(files.tryLock(other, LockKind::exclusive, ByteRange::wholeFile()));

    const StoreResult<RecordPair> read = store.readPair(1);
    EXPECT_EQ(read.status(), StoreStatus::busy);
    // Checked before changePair() below, which may wait on the same clock and add to the elapsed
    // time.
    EXPECT_EQ(clock.elapsed(), std::chrono::seconds(10));
    ASSERT_FALSE(read);
    EXPECT_EQ(explain(read.failure()), "TWPLAN.DAT: locked by another program for 10 seconds");
    // Had the callback's edit been written, sector 5 would show in the file; the compare with
    // `before` rules that out.
    const StoreResult<ChangeVerdict> changed = store.changePair(1, [](RecordPair& pair) {
        pair.planet.sector = 5;
        return ChangeVerdict::apply;
    });
    EXPECT_EQ(changed.status(), StoreStatus::busy);
    EXPECT_EQ(files.file("TWPLAN.DAT"), before);

    // Closing the handle gives up its lock. The same store then reads again without being
    // reopened, so a busy answer does not close it.
    EXPECT_TRUE(files.close(other));
    EXPECT_TRUE(store.readPair(1).ok());
}

// Where the file system gives no second name to a file (FAT, exFAT, some
// network shares, a system without /proc for the open file's: link is not
// supported), the rebuild's backup is a copy of the old settings, and the
// rebuild goes on as elsewhere.
TEST(MemoryStoreBackup, WithoutLinksTheBackupIsACopy) {
    {
        // The store works through the faulty wrapper, while the test sets and checks the files
        // through `memory`, where the injected fault does not reach.
        MemoryFileAccess memory;
        FaultyFileAccess files(memory);
        files.failCall(FileOperation::link, 0, "", FailureKind::notSupported);
        FakeClock clock;
        const Bytes regens = regenFileBytes(memoryRegens(3));
        memory.setFile("TWPLAN.DAT", planetFileBytes(memoryPlanets()));
        memory.setFile("ZORVELIX.DAT", regens);
        {
            PlanetStore store(GameFiles("/games/tw2", files, clock));
            ASSERT_TRUE(store.isOpen()) << explain(openFailureOf(store));
            const std::vector<StoreNotice> notices = store.takeNotices();
            ASSERT_EQ(notices.size(), 1u);
            // The notice reads the same whether the backup is a link or a copy.
            EXPECT_NE(notices[0].text.find("; the old file is in ZORVELIX.BAK."), std::string::npos);
        }
        EXPECT_EQ(memory.file("ZORVELIX.BAK"), regens);
        ASSERT_TRUE(memory.file("ZORVELIX.DAT"));
        EXPECT_EQ(memory.file("ZORVELIX.DAT")->size(), kSlots * kRegenRecordSize);
        EXPECT_EQ(temporaryFilesIn(memory), std::vector<std::string>());
        EXPECT_EQ(memory.openHandles(), 0u);
    }
}

// Any other failure to set the old settings aside stops the rebuild: the
// old file stays as it was.
TEST(MemoryStoreBackup, AFailedLinkOfAnotherKindKeepsTheOldRegenFile) {
    MemoryFileAccess memory;
    FaultyFileAccess files(memory);
    // The set-up differs from the test above in the kind of failure alone: io here, notSupported
    // there.
    files.failCall(FileOperation::link, 0, "", FailureKind::io);
    FakeClock clock;
    const Bytes regens = regenFileBytes(memoryRegens(3));
    memory.setFile("TWPLAN.DAT", planetFileBytes(memoryPlanets()));
    memory.setFile("ZORVELIX.DAT", regens);
    {
        PlanetStore store(GameFiles("/games/tw2", files, clock));
        EXPECT_FALSE(store.isOpen());
    }
    EXPECT_EQ(memory.file("ZORVELIX.DAT"), regens);
    EXPECT_FALSE(memory.exists("ZORVELIX.BAK"));
}

}  // namespace
