// The record journal's repair: which records it completes or puts back, and
// which it must leave (wholly old, wholly new, changed by the game since, no
// longer in the file); journals cut short, of replaced files, or still
// locked by a live run.

#include <gtest/gtest.h>


#include <filesystem>
#include <string>
#include <vector>

#include "store/record_journal.h"
#include "support/game_dir.h"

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
    const FileHandle fd = dir.access().open("TWPLAN.DAT", OpenMode::readWrite);
    ASSERT_GE(fd, 0);
    const std::vector<JournalEntry> entries{{JournalTarget::planetFile, kOffset, image(0xBB), image(0xAA)}};
    const RepairTally tally = repairEntries(dir.access(), entries, JournalFiles{fd, kNoFile}, c.way);
    dir.access().close(fd);
    EXPECT_EQ(tally.completed, c.completed);
    EXPECT_EQ(tally.putBack, c.putBack);
    EXPECT_FALSE(tally.unresolved);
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

// A record that a shortened file no longer holds is not written.
TEST(RecordJournal, RecordBeyondTheEndIsNotWritten) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", Bytes(4100, 0xBB));
    const FileHandle fd = dir.access().open("TWPLAN.DAT", OpenMode::readWrite);
    const std::vector<JournalEntry> entries{{JournalTarget::planetFile, kOffset, image(0xBB), image(0xAA)}};
    const RepairTally tally = repairEntries(dir.access(), entries, JournalFiles{fd, kNoFile}, RepairWay::complete);
    dir.access().close(fd);
    EXPECT_EQ(tally.completed, 0);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), Bytes(4100, 0xBB));
}

class LeftoverJournal : public ::testing::Test {
protected:
    void SetUp() override {
        dir.writeFile("TWPLAN.DAT", Bytes(8192, 0x00));
        dir.writeFile("ZORVELIX.DAT", Bytes(8192, 0x00));
        planets = dir.access().open("TWPLAN.DAT", OpenMode::readWrite);
        settings = dir.access().open("ZORVELIX.DAT", OpenMode::readWrite);
    }
    void TearDown() override {
        if (planets != kNoFile) dir.access().close(planets);
        dir.access().close(settings);
    }
    // The record cut in two on file, and a journal of it written by this
    // process (still locked while `journal` lives).
    void cutRecord(RecordJournal& journal) {
        const Bytes before(kLength, 0x00);
        const Bytes after = image(0xAA);
        journal.add(JournalTarget::planetFile, kOffset, before.data(), after.data(), kLength);
        ASSERT_EQ(journal.commit(JournalFiles{planets, settings}), 0);
        ASSERT_EQ(dir.access().writeAt(planets, after.data(), 16, kOffset), 16);
    }
    Bytes recordOnFile() const {
        const Bytes file = dir.readFile("TWPLAN.DAT");
        return Bytes(file.begin() + kOffset, file.begin() + kOffset + static_cast<long>(kLength));
    }

    GameDirectory dir;
    FileHandle planets = kNoFile;
    FileHandle settings = kNoFile;
};

TEST_F(LeftoverJournal, JournalOfALiveRunIsNoLeftover) {
    RecordJournal journal(dir.access());
    cutRecord(journal);
    EXPECT_TRUE(dir.exists(RecordJournal::fileName()));
    EXPECT_TRUE(leftoverJournals(dir.access()).empty()) << "the journal of a run still writing was taken for a leftover";
}

TEST_F(LeftoverJournal, CompletedThenRemoved) {
    {
        RecordJournal journal(dir.access());
        cutRecord(journal);
    }  // as a kill leaves it: the lock goes, the file stays
    const std::vector<std::string> left = leftoverJournals(dir.access());
    ASSERT_EQ(left.size(), 1u);
    const RepairTally tally = repairLeftoverJournal(dir.access(), left[0], JournalFiles{planets, settings});
    EXPECT_EQ(tally.completed, 1);
    EXPECT_EQ(recordOnFile(), image(0xAA));
    EXPECT_FALSE(dir.exists(left[0]));
}

TEST_F(LeftoverJournal, CutShortIsIgnoredAndRemoved) {
    {
        RecordJournal journal(dir.access());
        cutRecord(journal);
    }
    const std::string name = RecordJournal::fileName();
    std::filesystem::resize_file(dir.at(name), std::filesystem::file_size(dir.at(name)) - 1);
    const RepairTally tally = repairLeftoverJournal(dir.access(), name, JournalFiles{planets, settings});
    EXPECT_EQ(tally.completed, 0);
    Bytes cut(kLength, 0x00);
    std::fill(cut.begin(), cut.begin() + 16, 0xAA);
    EXPECT_EQ(recordOnFile(), cut) << "a journal cut short was followed";
    EXPECT_FALSE(dir.exists(name));
}

TEST_F(LeftoverJournal, EntriesOfAReplacedFileAreLeft) {
    {
        RecordJournal journal(dir.access());
        cutRecord(journal);
    }
    // Another file under the name now, holding the same bytes (put there
    // when nobody holds the old one: Windows replaces no open file).
    dir.access().close(planets);
    planets = kNoFile;
    dir.writeFile("TWPLAN.NEW", dir.readFile("TWPLAN.DAT"));
    std::filesystem::rename(dir.at("TWPLAN.NEW"), dir.at("TWPLAN.DAT"));
    const FileHandle replaced = dir.access().open("TWPLAN.DAT", OpenMode::readWrite);
    const RepairTally tally = repairLeftoverJournal(dir.access(), RecordJournal::fileName(), JournalFiles{replaced, settings});
    dir.access().close(replaced);
    EXPECT_EQ(tally.completed, 0);
    EXPECT_NE(recordOnFile(), image(0xAA));
}

// A failed write in this run: the record it cut is put back, and the
// journal goes.
TEST_F(LeftoverJournal, FinishAfterAFailurePutsBack) {
    RecordJournal journal(dir.access());
    cutRecord(journal);
    const RepairTally tally = journal.finish(true, JournalFiles{planets, settings});
    EXPECT_EQ(tally.putBack, 1);
    EXPECT_EQ(recordOnFile(), Bytes(kLength, 0x00));
    EXPECT_FALSE(dir.exists(RecordJournal::fileName()));
}

}  // namespace
