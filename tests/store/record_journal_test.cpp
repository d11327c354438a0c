// The record journal: which records its repair completes or puts back, and
// which it must leave (wholly old, wholly new, changed by the game since, no
// longer in the file); journals of every kind of damage, of replaced files,
// marked done, still locked by a live run, or not to be trusted; and how the
// store's writes go through it (the order of the calls, the failures said).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "rules/move_pass.h"
#include "rules/random.h"
#include "rules/status_texts.h"
#include "store/journal_format.h"
#include "store/planet_store.h"
#include "store/record_journal.h"
#include "support/faulty_file_access.h"
#include "support/failures.h"
#include "support/game_dir.h"
#include "support/memory_file_access.h"
#include "support/system_access.h"

using namespace orbitrant;

namespace {

constexpr std::size_t kLength = 40;
constexpr std::int64_t kOffset = 4096 - 16;  // crosses the first page boundary at byte 16

Bytes image(std::uint8_t fill) { return Bytes(kLength, fill); }

// The bytes of a record cut at `cut`: new ones before, old ones after.
Bytes cutAt(std::size_t cut) {
    Bytes bytes = image(0xBB);
    std::fill(bytes.begin(), bytes.begin() + static_cast<long>(cut), 0xAA);
    return bytes;
}

struct RepairCase {
    const char* name;
    Bytes onFile;
    RepairWay way;
    Bytes expected;
    int completed;
    int putBack;
};

void PrintTo(const RepairCase& c, std::ostream* out) { *out << c.name; }

class RepairTable : public ::testing::TestWithParam<RepairCase> {};

// Old bytes 0xBB, new bytes 0xAA.
const RepairCase kRepairCases[] = {
    {"WhollyOldIsLeft", image(0xBB), RepairWay::complete, image(0xBB), 0, 0},
    {"WhollyNewIsLeft", image(0xAA), RepairWay::complete, image(0xAA), 0, 0},
    {"CutAtThePageIsCompleted", cutAt(16), RepairWay::complete, image(0xAA), 1, 0},
    {"CutAnywhereIsCompleted", cutAt(3), RepairWay::complete, image(0xAA), 1, 0},
    {"CutAfterAFailedWriteIsPutBack", cutAt(16), RepairWay::putBack, image(0xBB), 0, 1},
    {"GamesChangeIsLeft",
     [] {
         Bytes bytes = cutAt(16);
         bytes[30] = 0x11;
         return bytes;
     }(),
     RepairWay::complete,
     [] {
         Bytes bytes = cutAt(16);
         bytes[30] = 0x11;
         return bytes;
     }(),
     0, 0},
    {"OldThenNewIsNoCutOfOurs",
     [] {
         Bytes bytes = image(0xAA);
         std::fill(bytes.begin(), bytes.begin() + 16, 0xBB);
         return bytes;
     }(),
     RepairWay::complete,
     [] {
         Bytes bytes = image(0xAA);
         std::fill(bytes.begin(), bytes.begin() + 16, 0xBB);
         return bytes;
     }(),
     0, 0},
};

TEST_P(RepairTable, RepairsOnlyARecordCutInTwo) {
    const RepairCase& c = GetParam();
    GameDirectory dir;
    Bytes file(8192, 0x00);
    std::copy(c.onFile.begin(), c.onFile.end(), file.begin() + kOffset);
    dir.writeFile("TWPLAN.DAT", file);
    const FileHandle fd = handleOf(dir.access().open("TWPLAN.DAT", OpenMode::readWrite));
    ASSERT_GE(fd, 0);
    const std::vector<JournalEntry> entries{{JournalTarget::planetFile, kOffset, image(0xBB), image(0xAA)}};
    const RepairTally tally = repairEntries(dir.access(), entries, JournalFiles{fd, "TWPLAN.DAT", kNoFile, ""}, c.way);
    EXPECT_TRUE(dir.access().close(fd));
    EXPECT_EQ(tally.completed, c.completed);
    EXPECT_EQ(tally.putBack, c.putBack);
    EXPECT_FALSE(tally.unfinished);
    Bytes expected(8192, 0x00);
    std::copy(c.expected.begin(), c.expected.end(), expected.begin() + kOffset);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), expected);
}

INSTANTIATE_TEST_SUITE_P(Journal, RepairTable, ::testing::ValuesIn(kRepairCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordJournal, TearsOnlyAcrossAPage) {
    EXPECT_FALSE(RecordJournal::canTear(0, 140));
    EXPECT_FALSE(RecordJournal::canTear(4096 - 140, 140));
    EXPECT_TRUE(RecordJournal::canTear(4096 - 139, 140));
    EXPECT_TRUE(RecordJournal::canTear(4095, 2));
    EXPECT_FALSE(RecordJournal::canTear(4096, 1));
}

// Where a kill can cut a record's write at any byte (records copied through
// a pipe), the journal holds every write, not only those across a page.
TEST(RecordJournal, HoldsEveryWriteThatAKillCanCutAtAnyByte) {
    const std::vector<std::uint8_t> before(140, 0xBB);
    const std::vector<std::uint8_t> after(140, 0xAA);
    for (const RecordWriteCuts cuts : {RecordWriteCuts::atPageBoundaries, RecordWriteCuts::anywhere}) {
        MemoryFileAccess files;
        files.cutRecordsAt(cuts);
        RecordJournal journal(files);
        journal.add(JournalTarget::planetFile, 172, before.data(), after.data(), before.size());
        EXPECT_EQ(journal.hasUncommitted(), cuts == RecordWriteCuts::anywhere);
        journal.add(JournalTarget::planetFile, 4096 - 100, before.data(), after.data(), before.size());
        EXPECT_TRUE(journal.hasUncommitted());
    }
}

// A record that a shortened file no longer holds is not written.
TEST(RecordJournal, RecordBeyondTheEndIsNotWritten) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", Bytes(4100, 0xBB));
    const FileHandle fd = handleOf(dir.access().open("TWPLAN.DAT", OpenMode::readWrite));
    const std::vector<JournalEntry> entries{{JournalTarget::planetFile, kOffset, image(0xBB), image(0xAA)}};
    const RepairTally tally =
        repairEntries(dir.access(), entries, JournalFiles{fd, "TWPLAN.DAT", kNoFile, ""}, RepairWay::complete);
    EXPECT_TRUE(dir.access().close(fd));
    EXPECT_EQ(tally.completed, 0);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), Bytes(4100, 0xBB));
}

TEST(RecordJournal, NamesItselfUnforeseeablyAndOnlyTheJournalsFormIsLookedAt) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", Bytes(8192, 0x00));
    const FileHandle planets = handleOf(dir.access().open("TWPLAN.DAT", OpenMode::readWrite));
    RecordJournal journal(dir.access());
    const Bytes after = image(0xAA);
    journal.add(JournalTarget::planetFile, kOffset, image(0).data(), after.data(), kLength);
    ASSERT_TRUE(journal.commit(JournalFiles{planets, "TWPLAN.DAT", kNoFile, ""}));
    const std::string name = journal.name();
    EXPECT_TRUE(name.starts_with("ORBITRANT.") && name.ends_with(".JNL") && name.size() == 30) << name;
    EXPECT_TRUE(dir.exists(name));
    EXPECT_EQ(dir.access().listDirectory("")->size(), 2u) << "the journal's first name was left";
    for (const char* name : {"ORBITRANT.1234.JNL", "orbitrant.0123456789ABCDEF.jnl", "ORBITRANT.A.B.JNL"}) {
        EXPECT_TRUE(isJournalName(name)) << name;
    }
    for (const char* name : {"ORBITRANT..JNL", "ORBITRANT.0123456789ABCDEF.NEW", "ORBITRANT.JNL", "TWPLAN.DAT"}) {
        EXPECT_FALSE(isJournalName(name)) << name;
    }
    EXPECT_FALSE(journal.finish(false, JournalFiles{planets, "TWPLAN.DAT", kNoFile, ""}).unfinished);
    EXPECT_FALSE(dir.exists(name));
    EXPECT_TRUE(dir.access().close(planets));
}

// ---- journals left behind --------------------------------------------------

// The data files of a game directory, with a record cut in two on file and
// a journal of it written as a run that is then killed leaves it.
class LeftoverJournal : public ::testing::Test {
protected:
    void SetUp() override {
        dir.writeFile("TWPLAN.DAT", Bytes(8192, 0x00));
        dir.writeFile("ZORVELIX.DAT", Bytes(8192, 0x00));
        openFiles();
    }
    void TearDown() override { closeFiles(); }
    void openFiles() {
        planets = handleOf(dir.access().open("TWPLAN.DAT", OpenMode::readWrite));
        regens = handleOf(dir.access().open("ZORVELIX.DAT", OpenMode::readWrite));
    }
    void closeFiles() {
        if (planets != kNoFile) (void)dir.access().close(planets);
        if (regens != kNoFile) (void)dir.access().close(regens);
        planets = regens = kNoFile;
    }
    JournalFiles files() const { return JournalFiles{planets, "TWPLAN.DAT", regens, "ZORVELIX.DAT"}; }
    // The record cut in two on file, and a journal of it written by this
    // process (still locked while `journal` lives).
    void cutRecord(RecordJournal& journal) {
        const Bytes before(kLength, 0x00);
        const Bytes after = image(0xAA);
        journal.add(JournalTarget::planetFile, kOffset, before.data(), after.data(), kLength);
        ASSERT_TRUE(journal.commit(files()));
        ASSERT_EQ(dir.access().writeAt(planets, after.data(), 16, kOffset).valueOr(0), 16u);
    }
    // As a killed run leaves it: the lock goes, the file stays. Its name.
    std::string leftBehind() {
        RecordJournal journal(dir.access());
        cutRecord(journal);
        return journal.name();
    }
    Bytes recordOnFile() const {
        const Bytes file = dir.readFile("TWPLAN.DAT");
        return Bytes(file.begin() + kOffset, file.begin() + kOffset + static_cast<long>(kLength));
    }
    static Bytes cutRecordBytes() {
        Bytes cut(kLength, 0x00);
        std::fill(cut.begin(), cut.begin() + 16, 0xAA);
        return cut;
    }

    GameDirectory dir;
    FileHandle planets = kNoFile;
    FileHandle regens = kNoFile;
};

TEST_F(LeftoverJournal, JournalOfALiveRunIsNoLeftover) {
    RecordJournal journal(dir.access());
    cutRecord(journal);
    EXPECT_TRUE(dir.exists(journal.name()));
    EXPECT_TRUE(journalsLeft(dir.access()).empty()) << "the journal of a run still writing was taken for a leftover";
    const LeftoverRepair repair = repairLeftoverJournal(dir.access(), journal.name(), files());
    EXPECT_FALSE(repair.refusal);
    EXPECT_EQ(repair.tally.completed, 0);
    EXPECT_TRUE(dir.exists(journal.name()));
}

TEST_F(LeftoverJournal, CompletedThenRemoved) {
    const std::string name = leftBehind();
    const std::vector<std::string> left = journalsLeft(dir.access());
    ASSERT_EQ(left, std::vector<std::string>{name});
    const LeftoverRepair repair = repairLeftoverJournal(dir.access(), name, files());
    EXPECT_EQ(repair.tally.completed, 1);
    EXPECT_FALSE(repair.refusal);
    EXPECT_EQ(recordOnFile(), image(0xAA));
    EXPECT_FALSE(dir.exists(name));
}

TEST_F(LeftoverJournal, CutShortIsIgnoredAndRemoved) {
    const std::string name = leftBehind();
    std::filesystem::resize_file(dir.at(name), std::filesystem::file_size(dir.at(name)) - 1);
    const LeftoverRepair repair = repairLeftoverJournal(dir.access(), name, files());
    EXPECT_EQ(repair.tally.completed, 0);
    EXPECT_FALSE(repair.refusal);
    EXPECT_EQ(recordOnFile(), cutRecordBytes()) << "a journal cut short was followed";
    EXPECT_FALSE(dir.exists(name));
}

TEST_F(LeftoverJournal, EntriesOfAReplacedFileAreLeft) {
    const std::string name = leftBehind();
    // Another file under the name now, holding the same bytes (put there
    // when nobody holds the old one: Windows replaces no open file).
    closeFiles();
    dir.writeFile("TWPLAN.NEW", dir.readFile("TWPLAN.DAT"));
    std::filesystem::rename(dir.at("TWPLAN.NEW"), dir.at("TWPLAN.DAT"));
    openFiles();
    const LeftoverRepair repair = repairLeftoverJournal(dir.access(), name, files());
    EXPECT_EQ(repair.tally.completed, 0);
    EXPECT_FALSE(repair.refusal);
    EXPECT_NE(recordOnFile(), image(0xAA));
    EXPECT_FALSE(dir.exists(name));
}

// A failed write in this run: the record it cut is put back, and the
// journal goes.
TEST_F(LeftoverJournal, FinishAfterAFailurePutsBack) {
    RecordJournal journal(dir.access());
    cutRecord(journal);
    const std::string name = journal.name();
    const RepairTally tally = journal.finish(true, files());
    EXPECT_EQ(tally.putBack, 1);
    EXPECT_FALSE(tally.unfinished);
    EXPECT_EQ(recordOnFile(), Bytes(kLength, 0x00));
    EXPECT_FALSE(dir.exists(name));
}

// A run killed after its writes were all made and the journal marked done,
// before it removed the journal; then the game changes the record so that
// it looks cut (its last changed bytes back as they were): the journal
// repairs nothing, and goes.
TEST_F(LeftoverJournal, MarkedDoneRepairsNothing) {
    std::string name;
    {
        FaultyFileAccess stuck(dir.access());
        stuck.failCall(FileOperation::remove, 0, "ORBITRANT", FailureKind::permission);
        RecordJournal journal(stuck);
        const Bytes before(kLength, 0x00);
        const Bytes after = image(0xAA);
        journal.add(JournalTarget::planetFile, kOffset, before.data(), after.data(), kLength);
        ASSERT_TRUE(journal.commit(files()));
        ASSERT_TRUE(writeFully(dir.access(), planets, after.data(), kLength, kOffset));
        name = journal.name();
        EXPECT_FALSE(journal.finish(false, files()).unfinished);
    }
    ASSERT_TRUE(dir.exists(name)) << "the removal was meant to fail";
    const Bytes gamesChange(kLength - 16, 0x00);
    ASSERT_TRUE(writeFully(dir.access(), planets, gamesChange.data(), gamesChange.size(), kOffset + 16));
    const LeftoverRepair repair = repairLeftoverJournal(dir.access(), name, files());
    EXPECT_EQ(repair.tally.completed, 0);
    EXPECT_FALSE(repair.refusal);
    EXPECT_EQ(recordOnFile(), cutRecordBytes()) << "the game's change was undone";
    EXPECT_FALSE(dir.exists(name));
}

// ---- one journal for each kind of damage -------------------------------------

namespace format = journal_format;

struct DamageCase {
    const char* name;
    // Damages the journal (its bytes as a killed run left them).
    std::function<void(Bytes& journal)> damage;
    std::optional<JournalRefusal> refusal;  // none: the journal is read
    int completed;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

void flip(Bytes& bytes, std::size_t at) { bytes.at(at) ^= 0x01; }

const std::size_t kPayloadAt = format::kFileHeaderSize + format::kBlockHeaderSize;

const DamageCase kDamageCases[] = {
    {"Whole", [](Bytes&) {}, std::nullopt, 1},
    {"FlippedPayloadChecksum", [](Bytes& j) { flip(j, format::kFileHeaderSize + format::kPayloadChecksumAt); },
     JournalRefusal::damaged, 0},
    {"FlippedPayloadByte", [](Bytes& j) { flip(j, kPayloadAt + 3); }, JournalRefusal::damaged, 0},
    {"FlippedStateOfTheFile", [](Bytes& j) { flip(j, format::kStateAt); }, JournalRefusal::damaged, 0},
    {"BadMagicOfTheFile", [](Bytes& j) { flip(j, format::kFileMagicAt); }, JournalRefusal::damaged, 0},
    {"BadMagicOfABlock", [](Bytes& j) { flip(j, format::kFileHeaderSize + format::kBlockMagicAt); },
     JournalRefusal::damaged, 0},
    {"BadLength", [](Bytes& j) { flip(j, format::kFileHeaderSize + format::kPayloadLengthAt); },
     JournalRefusal::damaged, 0},
    {"BadEntryCount", [](Bytes& j) { flip(j, format::kFileHeaderSize + format::kEntryCountAt); },
     JournalRefusal::damaged, 0},
    // What a kill or a power loss leaves of a block never synced, whose
    // records were therefore never written: the end of the journal.
    {"CutInsideABlock", [](Bytes& j) { j.resize(j.size() - 1); }, std::nullopt, 0},
    {"CutInsideABlockHeader", [](Bytes& j) { j.resize(format::kFileHeaderSize + 10); }, std::nullopt, 0},
    {"CutInsideTheFileHeader", [](Bytes& j) { j.resize(20); }, std::nullopt, 0},
    {"Empty", [](Bytes& j) { j.clear(); }, std::nullopt, 0},
    {"ZeroBytesAfterTheLastBlock", [](Bytes& j) { j.resize(j.size() + 100, 0); }, std::nullopt, 1},
    {"EarlierVersion",
     [](Bytes& j) {
         const std::string_view magic = format::kEarlierFileMagic;
         std::copy(magic.begin(), magic.end(), j.begin());
     },
     JournalRefusal::earlierVersion, 0},
    {"MarkedDone",
     [](Bytes& j) {
         const Bytes done = encodeJournalHeader(JournalState::done);
         std::copy(done.begin(), done.end(), j.begin());
     },
     std::nullopt, 0},
};

class JournalDamageTable : public LeftoverJournal, public ::testing::WithParamInterface<DamageCase> {};

// A damaged journal beside the record cut in two is never used and never
// removed; a journal that a kill cut short is used as far as it is whole.
TEST_P(JournalDamageTable, IsSaidAndLeftOrReadAsFarAsItIsWhole) {
    const DamageCase& c = GetParam();
    const std::string name = leftBehind();
    Bytes journal = dir.readFile(name);
    c.damage(journal);
    dir.writeFile(name, journal);
    ASSERT_EQ(journalsLeft(dir.access()), std::vector<std::string>{name});

    const LeftoverRepair repair = repairLeftoverJournal(dir.access(), name, files());
    EXPECT_EQ(repair.refusal, c.refusal);
    EXPECT_EQ(repair.tally.completed, c.completed);
    EXPECT_EQ(recordOnFile(), c.completed == 1 ? image(0xAA) : cutRecordBytes());
    EXPECT_EQ(dir.exists(name), c.refusal.has_value()) << "a damaged journal is left, any other goes";
    if (c.refusal) {
        EXPECT_EQ(dir.readFile(name), journal) << "a journal left for the operator was changed";
    }
}

// A block for another file than the one now under the name (replaced, or
// grown by the game since): passed over.
TEST_F(LeftoverJournal, ABlockForAReplacedFileIsPassedOver) {
    const std::string name = leftBehind();
    closeFiles();
    Bytes grown = dir.readFile("TWPLAN.DAT");
    grown.resize(grown.size() + 172, 0);
    dir.writeFile("TWPLAN.DAT", grown);
    openFiles();
    const LeftoverRepair repair = repairLeftoverJournal(dir.access(), name, files());
    EXPECT_FALSE(repair.refusal);
    EXPECT_EQ(repair.tally.completed, 0);
    EXPECT_EQ(recordOnFile(), cutRecordBytes());
    EXPECT_FALSE(dir.exists(name));
}

INSTANTIATE_TEST_SUITE_P(Journal, JournalDamageTable, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- journals that may not be trusted ----------------------------------------

struct TrustCase {
    const char* name;
    FileOwnership ownership;
    JournalRefusal refusal;
};

void PrintTo(const TrustCase& c, std::ostream* out) { *out << c.name; }

const TrustCase kTrustCases[] = {
    {"AnotherAccounts", {1001, 1001, 0600}, JournalRefusal::otherOwner},
    {"WritableByTheGroup", {0, 0, 0660}, JournalRefusal::writableByOthers},
    {"WritableByAnyone", {0, 0, 0606}, JournalRefusal::writableByOthers},
};

class JournalTrustTable : public ::testing::TestWithParam<TrustCase> {};

// In memory, where owners and modes are what a test says: a journal that
// is not the running account's alone is not used, and stays.
TEST_P(JournalTrustTable, AJournalNotTheAccountsAloneIsLeft) {
    MemoryFileAccess files;
    files.setFile("TWPLAN.DAT", Bytes(8192, 0x00));
    const FileHandle planets = handleOf(files.open("TWPLAN.DAT", OpenMode::readWrite));
    const JournalFiles journalled{planets, "TWPLAN.DAT", kNoFile, ""};
    std::string name;
    {
        RecordJournal journal(files);
        const Bytes after = image(0xAA);
        journal.add(JournalTarget::planetFile, kOffset, image(0).data(), after.data(), kLength);
        ASSERT_TRUE(journal.commit(journalled));
        ASSERT_EQ(files.writeAt(planets, after.data(), 16, kOffset).valueOr(0), 16u);
        name = journal.name();
    }
    files.setOwnership(name, GetParam().ownership);
    const Bytes cut = *files.file("TWPLAN.DAT");
    ASSERT_EQ(journalsLeft(files), std::vector<std::string>{name});
    const LeftoverRepair repair = repairLeftoverJournal(files, name, journalled);
    EXPECT_EQ(repair.refusal, GetParam().refusal);
    EXPECT_EQ(repair.tally.completed, 0);
    EXPECT_EQ(*files.file("TWPLAN.DAT"), cut);
    EXPECT_TRUE(files.exists(name));
    EXPECT_TRUE(files.close(planets));
}

INSTANTIATE_TEST_SUITE_P(Journal, JournalTrustTable, ::testing::ValuesIn(kTrustCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A journal that cannot be opened is said with the system's reason.
TEST_F(LeftoverJournal, AJournalThatCannotBeOpenedIsLeftWithTheReason) {
    const std::string name = leftBehind();
    FaultyFileAccess refusing(dir.access());
    refusing.failCall(FileOperation::open, 0, "ORBITRANT", FailureKind::permission);
    const LeftoverRepair repair = repairLeftoverJournal(refusing, name, files());
    EXPECT_EQ(repair.refusal, JournalRefusal::unreadable);
    ASSERT_TRUE(repair.unreadable);
    EXPECT_EQ(repair.unreadable->kind, FailureKind::permission);
    EXPECT_EQ(repair.unreadable->file, name);
    EXPECT_EQ(recordOnFile(), cutRecordBytes());
    EXPECT_TRUE(dir.exists(name));
}

// ---- the no gap: another run never sees a journal unlocked --------------------

// Another run's look at the directory after every call that the writer
// makes: it never finds the writer's journal (nor its first name) to be a
// journal that no live run holds.
class WatchedByAnotherRun final : public ForwardingFileAccess {
public:
    WatchedByAnotherRun(FileAccess& next, FileAccess& other) : ForwardingFileAccess(next), other_(other) {}
    int seen() const { return seen_; }

    FileResult<FileHandle> open(const std::string& name, OpenMode mode) override {
        return look(next().open(name, mode));
    }
    FileResult<> tryLock(FileHandle file, LockKind kind, ByteRange range) override {
        return look(next().tryLock(file, kind, range));
    }
    FileResult<> renameNew(const std::string& from, const std::string& to) override {
        return look(next().renameNew(from, to));
    }
    FileResult<std::size_t> writeAt(FileHandle file, const void* buffer, std::size_t count,
                                    std::int64_t offset) override {
        return look(next().writeAt(file, buffer, count, offset));
    }
    FileResult<> syncData(FileHandle file) override { return look(next().syncData(file)); }

private:
    template <typename T>
    T look(T result) {
        seen_ += static_cast<int>(journalsLeft(other_).size());
        return result;
    }

    FileAccess& other_;
    int seen_ = 0;
};

TEST_F(LeftoverJournal, AnotherRunNeverSeesTheJournalUnlocked) {
    const std::unique_ptr<FileAccess> anotherRun = makeSystemFileAccess(dir.path());
    WatchedByAnotherRun watched(dir.access(), *anotherRun);
    RecordJournal journal(watched);
    const Bytes after = image(0xAA);
    journal.add(JournalTarget::planetFile, kOffset, image(0).data(), after.data(), kLength);
    ASSERT_TRUE(journal.commit(files()));
    EXPECT_EQ(watched.seen(), 0) << "another run took the journal of a live run for one left behind";
    EXPECT_FALSE(journal.finish(false, files()).unfinished);
}

// ---- the store's writes through the journal -----------------------------------

// A game whose wanderer in slot 47 has the bytes that a move changes (88 to
// 137) across the page boundary at 8192, so that they are journalled.
class JournalledWrites : public ::testing::Test {
protected:
    static constexpr Slot kSlot = 47;
    void SetUp() override {
        std::vector<PlanetRecord> planets(60);
        planets[kSlot] = makeWanderer("Torn", 3);
        dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
        dir.writeFile("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(60)));
        dir.writeFile("TWCFIG.DAT", configFileBytes(100));
        ASSERT_TRUE(RecordJournal::canTear(kSlot * 172 + 100, 23));
    }
    // Changes the wanderer's ore and sector (bytes 100 to 122).
    static ChangeVerdict change(RecordPair& pair) {
        pair.planet.ore = -1;
        pair.planet.sector = -1;
        return ChangeVerdict::apply;
    }
    std::vector<std::string> journals() const {
        std::vector<std::string> names;
        for (const std::string& name : dir.access().listDirectory("").valueOr({})) {
            if (name.starts_with("ORBITRANT.")) names.push_back(name);
        }
        return names;
    }

    GameDirectory dir;
};

// The journal is written and synced before the records, the records synced
// before the journal is marked done, and the mark made before the journal
// goes.
// The calls that order a journalled write, in the order made: the
// journal's writes, syncs and removal, TWPLAN.DAT's records and syncs, and
// the report put in place.
std::vector<std::string> journalOrder(const FaultyFileAccess& files) {
    std::vector<std::string> order;
    for (const FaultyFileAccess::LoggedCall& call : files.callLog()) {
        const bool journal = call.name.find("ORBITRANT") != std::string::npos;
        const bool planets = call.name == "TWPLAN.DAT";
        if (journal && call.operation == FileOperation::writeAt) order.push_back("write journal");
        if (journal && call.operation == FileOperation::syncData) order.push_back("sync journal");
        if (journal && call.operation == FileOperation::remove) order.push_back("remove journal");
        if (planets && call.operation == FileOperation::writeRecords) order.push_back("write TWPLAN.DAT");
        if (planets && call.operation == FileOperation::startSync) order.push_back("start syncing TWPLAN.DAT");
        if (planets && call.operation == FileOperation::syncData) order.push_back("sync TWPLAN.DAT");
        if (call.operation == FileOperation::rename && call.name.ends_with("\nKESTRUM.RPT")) order.push_back("report");
    }
    return order;
}

TEST_F(JournalledWrites, TheDataAreSyncedBeforeTheJournalGoes) {
    FaultyFileAccess files(dir.access());
    {
        PlanetStore store(dir.files().through(files));
        ASSERT_TRUE(store.changePair(kSlot, change).ok());
    }
    const std::vector<std::string> order = journalOrder(files);
    EXPECT_EQ(order, (std::vector<std::string>{"write journal", "sync journal", "write TWPLAN.DAT", "sync TWPLAN.DAT",
                                               "write journal", "sync journal", "remove journal"}));
    EXPECT_TRUE(journals().empty());
}

// A move's records go to the disk while its report is written, once they
// are all written; the journal ends after both.
TEST_F(JournalledWrites, AMovesReportFollowsItsRecordsAndPrecedesTheJournalsEnd) {
    FaultyFileAccess files(dir.access());
    Random random(1);
    ASSERT_TRUE(moveAllWanderers(dir.files().through(files), random).passDone);
    const std::vector<std::string> order = journalOrder(files);
    EXPECT_EQ(order, (std::vector<std::string>{"write journal", "sync journal", "write TWPLAN.DAT",
                                               "start syncing TWPLAN.DAT", "report", "sync TWPLAN.DAT",
                                               "write journal", "sync journal", "remove journal"}));
    EXPECT_TRUE(journals().empty());
}

// The planet file cannot be synced: the change fails, naming the planet file
// and the system's reason, and the journal stays for the next start, which
// finds the record whole and removes it without a word.
TEST_F(JournalledWrites, ASyncThatFailsIsTheDataFilesFailure) {
    {
        FaultyFileAccess files(dir.access());
        files.failCall(FileOperation::syncData, 1, "TWPLAN", FailureKind::io);
        PlanetStore store(dir.files().through(files));
        const StoreResult<ChangeVerdict> changed = store.changePair(kSlot, change);
        ASSERT_EQ(changed.status(), StoreStatus::writeFailed);
        ASSERT_TRUE(changed.failure().cause);
        EXPECT_EQ(changed.failure().cause->file, "TWPLAN.DAT");
        EXPECT_EQ(changed.failure().cause->kind, FailureKind::io);
        EXPECT_EQ(explain(changed.failure()), "TWPLAN.DAT: Input/output error");
        EXPECT_FALSE(changed.failure().nothingWritten);
    }
    ASSERT_EQ(journals().size(), 1u);
    PlanetStore next(dir.files());
    EXPECT_TRUE(next.isOpen());
    EXPECT_TRUE(next.takeNotices().empty());
    EXPECT_TRUE(journals().empty());
}

// A journal that cannot be written before any record is means nothing was
// written: the move says that no wanderer was moved, naming the journal.
TEST_F(JournalledWrites, AJournalThatCannotBeWrittenMeansNoWandererWasMoved) {
    const Bytes before = dir.readFile("TWPLAN.DAT");
    FaultyFileAccess files(dir.access());
    files.failCall(FileOperation::writeAt, 0, "ORBITRANT", FailureKind::noSpace);
    Random random(1);
    const MoveTally tally = moveAllWanderers(dir.files().through(files), random);
    EXPECT_FALSE(tally.passDone);
    const std::string& problem = tally.result.problem;
    // The journal is gone, so it is named by its form.
    EXPECT_EQ(problem, "ORBITRANT.*.JNL (record journal): No space left on device; no wanderer was moved");
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), before);
    EXPECT_TRUE(journals().empty());
}

// A move whose data cannot be made durable after its writes says so as the
// planet file's failure, and that the report it wrote lists those moves.
TEST_F(JournalledWrites, AMoveWhoseSyncFailsSaysTheReportListsItsWrites) {
    FaultyFileAccess files(dir.access());
    files.failCall(FileOperation::syncData, 0, "TWPLAN", FailureKind::io);
    Random random(1);
    const MoveTally tally = moveAllWanderers(dir.files().through(files), random);
    EXPECT_FALSE(tally.passDone);
    EXPECT_EQ(tally.result.problem,
              "TWPLAN.DAT: Input/output error; not every wanderer was moved; KESTRUM.RPT lists the moves as they "
              "were written");
    EXPECT_TRUE(dir.exists("KESTRUM.RPT"));
}

// What a start says of journals it leaves: the file and the reason.
TEST_F(JournalledWrites, AStartSaysWhichJournalItLeavesAndWhy) {
    dir.writeFile("ORBITRANT.0123456789ABCDEF.JNL", Bytes(100, 0x5A));
    PlanetStore store(dir.files());
    ASSERT_TRUE(store.isOpen());
    const std::vector<StoreNotice> notices = store.takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, NoticeKind::journalLeft);
    EXPECT_EQ(notices[0].text,
              "ORBITRANT.0123456789ABCDEF.JNL: damaged; not used as a record journal, left where it is (see the "
              "README).");
    EXPECT_TRUE(dir.exists("ORBITRANT.0123456789ABCDEF.JNL"));
}

}  // namespace
