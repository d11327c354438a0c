// What the editor shows when its writes fail or its files cannot be used:
// the texts, where they stand, and that they stay inside the form.

#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/system.h"
#include "support/fake_clock.h"
#include "support/faulty_file_access.h"
#include "tests/screens/editor_fixture.h"

using namespace orbitrant;

namespace {

constexpr Key kEsc = keys::escape;

constexpr const char* kNotSaved = "Not saved. Could not write ZORVELIX.DAT: Input/output error.";

// The form's right frame: the corner on its top row.
int formRight(const Shot& shot) {
    for (int column = formColumn(2); column <= kScreenColumns; ++column) {
        if (shot.at(column, formRow(0)).character == 0xBB) return column;
    }
    return 0;
}

// The notice row of the form (window row 14), as far as its frame.
std::string noticeRow(const Shot& shot) {
    return shot.text(formColumn(2), formRow(14), std::max(0, formRight(shot) - formColumn(2)));
}

// `text` cut or filled with blanks to `width`. (Written without resize():
// GCC 12 warns falsely, -Warray-bounds, about a resized copy at -O2.)
std::string padded(std::string_view text, std::size_t width) {
    std::string line(width, ' ');
    line.replace(0, std::min(text.size(), width), text.substr(0, width));
    return line;
}

// What a box over the form says, its rows joined by a blank: the rows from
// (12,13) down to the blank row above "Press a key...".
std::string boxText(const Shot& shot) {
    std::string said;
    for (int row = 13; row < 22 && !shot.text(12, row, 1).starts_with(" "); ++row) {
        std::string text = shot.text(12, row, 66);
        text.erase(text.find_last_not_of(" \xBA") + 1);
        said += (said.empty() ? "" : " ") + text;
    }
    return said;
}

class EditorFaultTest : public EditorTest {
protected:
    void writeThreeWanderers() { writeGame(threeWanderers(), distinctRegens(14)); }

    // The game takes its lock on TWPLAN.DAT at key read `keyRead`, through
    // a descriptor of its own, and keeps it while `held` holds it.
    void gameLocksAt(std::size_t keyRead, FileHandle& held) {
        platform.onKeyRead(keyRead, [this, &held] {
            FileAccess& game = dir.access();
            const FileResult<FileHandle> opened = game.open("TWPLAN.DAT", OpenMode::readWrite);
            ASSERT_TRUE(opened);
            held = *opened;
            ASSERT_TRUE(game.tryLock(held, LockKind::exclusive, ByteRange::wholeFile()));
        });
    }

    // The form's right frame is whole on every row of the window.
    static void expectFrameWhole(const Shot& shot) {
        const int right = formRight(shot);
        ASSERT_GE(right, 64);
        for (int row = 6; row <= 20; ++row) {
            EXPECT_EQ(shot.at(right, row).character, 0xBA) << "row " << row;
        }
    }
};

struct KeyFaultCase {
    const char* name;
    EditorMode mode;
    const char* keys;     // '!' stands for DEL (and "y" answers its question)
    const char* failing;  // writes to this file fail
    FailureKind kind;
    // The key shot that shows the notice, and what the notice row says.
    std::size_t shot;
    const char* notice;
    // Said whole in a box over the form, at the key shot before, when the
    // row cannot hold it (the row then keeps the shorter notice).
    const char* boxed = "";
};

void PrintTo(const KeyFaultCase& c, std::ostream* out) { *out << c.name; }

constexpr FailureKind kIo = FailureKind::io;

// Each case edits a setting first ("A" toggles revive): only edits are
// written, and settings go to ZORVELIX.DAT; a deletion writes TWPLAN.DAT.
// A failed write names the file and the system's reason.
const KeyFaultCase kKeyFaultCases[] = {
    // ESC: the notice, and the question whether to leave without saving,
    // which "y" answers.
    {"EscInWandererMode", EditorMode::perWanderer, "A\x1by", "ZORVELIX", kIo, 2, kNotSaved},
    {"EscInDefaultMode", EditorMode::defaults, "A\x1by", "ZORVELIX", kIo, 2, kNotSaved},
    // "+" and "-": the notice stands on the form at the next key, and the
    // form stays on the wanderer whose edit was not saved.
    {"Plus", EditorMode::perWanderer, "A+\x1by", "ZORVELIX", kIo, 2, kNotSaved},
    {"Minus", EditorMode::perWanderer, "+A-\x1by", "ZORVELIX", kIo, 3, kNotSaved},
    // DEL: the small box says so, and the notice stands on the form; the
    // edits it carried stay on the form, not saved.
    {"Delete", EditorMode::perWanderer, "!y\x1b", "TWPLAN", kIo, 2, "Could not write TWPLAN.DAT: Input/output error."},
    // A full disk: too long for the row even of the widest form, said whole
    // in a box (a key closes it); the row keeps the file.
    {"EscOnAFullDisk", EditorMode::perWanderer, "A\x1b y", "ZORVELIX", FailureKind::noSpace, 3,
     "Not saved. Could not write ZORVELIX.DAT.", "Not saved. Could not write ZORVELIX.DAT: No space left on device."},
    {"PlusOnAFullDisk", EditorMode::perWanderer, "A+ \x1b y", "ZORVELIX", FailureKind::noSpace, 3,
     "Not saved. Could not write ZORVELIX.DAT.", "Not saved. Could not write ZORVELIX.DAT: No space left on device."},
};

class EditorKeyFault : public EditorFaultTest, public ::testing::WithParamInterface<KeyFaultCase> {};

TEST_P(EditorKeyFault, FailedWriteIsShownInsideTheForm) {
    const KeyFaultCase& c = GetParam();
    writeThreeWanderers();
    const Bytes planetsBefore = dir.readFile("TWPLAN.DAT");
    const Bytes regensBefore = dir.readFile("ZORVELIX.DAT");
    for (const char* key = c.keys; *key != '\0'; ++key) {
        if (*key == '!') {
            platform.queueKey(ExtendedKey::deleteKey);
        } else {
            platform.queueKey(*key);
        }
    }
    {
        FaultyFileAccess files(dir.access());
        files.failCall(FileOperation::writeRecords, 0, c.failing, c.kind);
        EXPECT_EQ(runEditor(c.mode, dir.files().through(files)), Outcome::done);
    }
    EXPECT_EQ(platform.pendingKeys(), 0u);
    EXPECT_EQ(platform.exhaustedReads, 0);
    ASSERT_GT(platform.keyShots.size(), c.shot);
    const Shot& shot = platform.keyShots[c.shot];
    const std::string row = noticeRow(shot);
    EXPECT_EQ(row, padded(c.notice, std::max<std::size_t>(47, row.size())));
    EXPECT_EQ(shot.at(formColumn(2), formRow(14)).attribute, onBlue(colours::lightRed));
    expectFrameWhole(shot);
    if (*c.boxed != '\0') {
        const Shot& boxed = platform.keyShots[c.shot - 1];
        EXPECT_EQ(boxText(boxed), c.boxed);
        EXPECT_EQ(boxed.at(12, 13).attribute, onBlue(colours::lightRed));
        // Not widened for a text that it could not hold anyway.
        EXPECT_EQ(formRight(shot), 64);
    }
    if (std::string(c.name) == "Delete") {
        ASSERT_EQ(platform.waitShots.size(), 1u);
        EXPECT_EQ(platform.waitShots[0].text(20, 9, 22), padded("Could not delete.", 22));
        EXPECT_EQ(platform.waitShots[0].at(42, 9).character, 0xBA);
    }
    // Whatever reached the files, no record was written by halves.
    EXPECT_EQ(dir.readFile("TWPLAN.DAT").size(), planetsBefore.size());
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT").size(), regensBefore.size());
    // The failed write was the only one: nothing changed.
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetsBefore);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regensBefore);
}

INSTANTIATE_TEST_SUITE_P(Editor, EditorKeyFault, ::testing::ValuesIn(kKeyFaultCases),
                         [](const ::testing::TestParamInfo<KeyFaultCase>& info) { return info.param.name; });

// A record whose bytes cross a page boundary is noted in the record journal
// first; a full disk there keeps the edits unsaved, and the form says so
// with the journal's name: whole in a box, then on its row without the
// reason.
TEST_F(EditorFaultTest, AJournalThatCannotBeWrittenIsNamed) {
    // The settings record of this slot crosses the first page boundary of
    // ZORVELIX.DAT 2 to 16 bytes in (30-byte records; a page size is a power
    // of two), and the edits of revive (its first bytes) and of the fighters'
    // mode (bytes 26 and 27) change bytes on both sides of it.
    constexpr auto kRecord = static_cast<std::int64_t>(kRegenRecordSize);
    const auto slot = static_cast<std::size_t>(pageSize() / kRecord);
    ASSERT_NE(pageSize() % kRecord, 0);
    std::vector<PlanetRecord> planets(slot + 1, makeGamePlanet("Theirs", 1));
    planets[slot] = makeWanderer("Crossing", 7);
    writeGame(planets, distinctRegens(slot + 1));
    const Bytes regensBefore = dir.readFile("ZORVELIX.DAT");
    platform.queueText("AG\x1b y");
    {
        FaultyFileAccess files(dir.access());
        files.failCall(FileOperation::writeAt, 0, ".JNL", FailureKind::noSpace);
        EXPECT_EQ(runEditor(EditorMode::perWanderer, dir.files().through(files)), Outcome::done);
        ASSERT_GT(files.calls(FileOperation::writeAt, ".JNL"), 0) << "the journal was to be written";
    }
    ASSERT_EQ(platform.keyShots.size(), 5u);
    const std::string boxed = boxText(platform.keyShots[3]);
    // The journal that could not be written is gone: it is named by its form.
    EXPECT_EQ(boxed, "Not saved. Could not write ORBITRANT.*.JNL (record journal): No space left on device.");
    const Shot& shot = platform.keyShots[4];
    const std::string row = noticeRow(shot);
    EXPECT_EQ(row, padded("Not saved. Could not write ORBITRANT.*.JNL (record journal).", row.size()));
    expectFrameWhole(shot);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regensBefore);
}

TEST_F(EditorFaultTest, NoticeGoesOnceAWriteSucceeds) {
    writeThreeWanderers();
    platform.queueText("A++");
    platform.queueKeys({kEsc});
    {
        FaultyFileAccess files(dir.access());
        files.failCall(FileOperation::writeRecords, 1, "ZORVELIX");
        EXPECT_EQ(runEditor(EditorMode::perWanderer, dir.files().through(files)), Outcome::done);
    }
    ASSERT_EQ(platform.keyShots.size(), 4u);
    EXPECT_EQ(noticeRow(platform.keyShots[2]), padded(kNotSaved, noticeRow(platform.keyShots[2]).size()));
    EXPECT_EQ(noticeRow(platform.keyShots[3]), std::string(noticeRow(platform.keyShots[3]).size(), ' '));
    EXPECT_EQ(platform.exhaustedReads, 0);
    // The edit was saved by the second "+", on the wanderer it was made on.
    EXPECT_NE(regenAt(dir.readFile("ZORVELIX.DAT"), 4).revive, distinctRegens(14)[4].revive);
}

TEST_F(EditorFaultTest, WandererModeWithoutFilesSaysWhy) {
    platform.queueKeys({kEsc});
    EXPECT_EQ(runEditor(EditorMode::perWanderer), Outcome::failed);
    ASSERT_EQ(platform.keyShots.size(), 1u);
    const Shot& shot = platform.keyShots[0];
    EXPECT_EQ(shot.text(12, 13, 30), padded("TWPLAN.DAT not found.", 30));
    EXPECT_EQ(shot.at(12, 13).attribute, onBlue(colours::lightRed));
    EXPECT_EQ(shot.text(12, 15, 14), "Press a key...");
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT"));
}

// Files that take no edit: the form of the default settings refuses at
// once with a box that says why, as the other actions do, and takes no key
// as an edit.
struct RefusalCase {
    const char* name;
    bool planetFile;  // TWPLAN.DAT with three wanderers; else none
    // A call of the files that fails: its file and the failure's kind
    // (none when no call fails).
    const char* failing;
    std::optional<FailureKind> failure;
    const char* said;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

const RefusalCase kRefusalCases[] = {
    {"NoPlanetFile", false, "", std::nullopt, "TWPLAN.DAT not found."},
    {"APlanetFileNotToBeWritten", true, "TWPLAN", FailureKind::permission, "Cannot open TWPLAN.DAT: Permission denied."},
    {"ARegenFileOnAReadOnlyFileSystem", true, "ZORVELIX", FailureKind::readOnly,
     "Cannot prepare ZORVELIX.DAT (ZORVELIX.*.TMP: Read-only file system)."},
};

class EditorRefusal : public EditorFaultTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(EditorRefusal, TheDefaultFormRefusesAtOnceWhenItsFilesTakeNoEdit) {
    const RefusalCase& c = GetParam();
    if (c.planetFile) dir.writeFile("TWPLAN.DAT", planetFileBytes(threeWanderers()));
    std::optional<Bytes> before;
    if (c.planetFile) before = dir.readFile("TWPLAN.DAT");
    platform.queueText("C5\rA");
    platform.queueKeys({kEsc});
    FaultyFileAccess files(dir.access());
    if (c.failure) files.failCall(FileOperation::open, 0, c.failing, *c.failure);
    EXPECT_EQ(runEditor(EditorMode::defaults, dir.files().through(files)), Outcome::failed);
    ASSERT_EQ(platform.keyShots.size(), 1u) << "one key closes the box; none was taken as an edit";
    const Shot& shot = platform.keyShots[0];
    // The text whole, cut into rows at blanks where it is longer than the
    // box is wide, a blank row under it, then "Press a key...".
    const std::string said = boxText(shot);
    EXPECT_EQ(said, c.said) << "whole";
    EXPECT_EQ(shot.at(12, 13).attribute, onBlue(colours::lightRed));
    int row = 13;
    while (row < 22 && !shot.text(12, row, 1).starts_with(" ")) ++row;
    EXPECT_EQ(shot.text(12, row + 1, 14), "Press a key...");
    EXPECT_EQ(platform.pendingKeys(), 4u);
    if (before) {
        EXPECT_EQ(dir.readFile("TWPLAN.DAT"), *before);
    } else {
        EXPECT_FALSE(dir.exists("TWPLAN.DAT"));
    }
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT"));
}

INSTANTIATE_TEST_SUITE_P(Editor, EditorRefusal, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ESC while the game holds the files locked past the wait: the form stays
// with every edit pending, says the files are busy and that nothing was
// saved, and asks whether to leave without saving. Only Y leaves without the
// edits; ESC tries the save again; any other key goes back to the form,
// where the next ESC saves once the lock is given back.
struct BusySaveCase {
    const char* name;
    std::string answers;  // the keys after the first ESC
    bool saved;           // the edits reached the file in the end
    std::size_t questions;  // how often the question was asked
};

void PrintTo(const BusySaveCase& c, std::ostream* out) { *out << c.name; }

const BusySaveCase kBusySaveCases[] = {
    {"NoKeepsTheEditsForTheNextEsc", "n\x1b", true, 1},
    {"AStrayKeyKeepsTheEdits", "x\x1b", true, 1},
    {"EnterKeepsTheEdits", "\r\x1b", true, 1},
    {"EscTriesAgain", "\x1b\x1b", true, 2},
    {"YesLeavesWithoutSaving", "y", false, 1},
    {"YesAfterATryAgainLeavesWithoutSaving", "\x1by", false, 2},
};

class EditorBusySave : public EditorFaultTest, public ::testing::WithParamInterface<BusySaveCase> {};

TEST_P(EditorBusySave, KeepsTheEditsUntilSavedOrLeftOnPurpose) {
    const BusySaveCase& c = GetParam();
    writeThreeWanderers();
    const Bytes before = dir.readFile("ZORVELIX.DAT");
    const RegenRecord shown = regenAt(before, 0);
    // A, then Ore typed, then ESC, then the answers.
    platform.queueText("AC5\r\x1b" + c.answers);
    // The game takes the lock once the edits are made (at the first ESC's
    // read) and gives it back at the key that follows the first answer.
    FileAccess& game = dir.access();
    FileHandle held = kNoFile;
    gameLocksAt(4, held);
    std::size_t questions = 0;
    const std::size_t releaseAt = 4 + c.questions + 1;
    FakeClock clock;
    clock.onPause = [&](int) {
        // Counted by the key reads so far: the lock stays until the read
        // after the last question.
        if (held != kNoFile && platform.keyShots.size() >= releaseAt) {
            (void)game.close(held);
            held = kNoFile;
        }
    };
    EXPECT_EQ(runEditor(EditorMode::defaults, GameFiles(dir.path(), dir.access(), clock)), Outcome::done);
    if (held != kNoFile) (void)game.close(held);
    EXPECT_EQ(platform.exhaustedReads, 0);
    for (const Shot& shot : platform.keyShots) {
        if (shot.text(formColumn(10), formRow(15), 27) != "Leave without saving? (y/N)") continue;
        ++questions;
        EXPECT_EQ(noticeRow(shot), padded("Not saved. The game files are busy; try again.", 47));
        // The edits stand on the form.
        EXPECT_EQ(shot.text(formColumn(18), formRow(4), 3), "Yes");
        EXPECT_EQ(shot.text(formColumn(18), formRow(6), 10), padded("5", 10));
        expectFrameWhole(shot);
    }
    EXPECT_EQ(questions, c.questions);
    const RegenRecord after = regenAt(dir.readFile("ZORVELIX.DAT"), 0);
    if (c.saved) {
        EXPECT_NE(after.revive, shown.revive);
        EXPECT_EQ(after.oreAmount, 5);
    } else {
        EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), before) << "nothing written";
    }
}

INSTANTIATE_TEST_SUITE_P(Editor, EditorBusySave, ::testing::ValuesIn(kBusySaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A wait for the game's lock on the message row blanks the whole row, a
// longer message that stood there before included ("Not saved. The game
// files are busy; try again." is one character longer than the wait's
// line), and the message that follows it stands alone as well.
class EditorWaitAfterBusy : public EditorFaultTest, public ::testing::WithParamInterface<EditorMode> {};

TEST_P(EditorWaitAfterBusy, TheWaitLineBlanksTheWholeMessageRow) {
    writeThreeWanderers();
    // A, ESC (busy), ESC again at the question (busy again), then y.
    platform.queueText("A\x1b\x1by");
    // The game takes the lock once the edit is made, at the first ESC's
    // read, and keeps it.
    FileAccess& game = dir.access();
    FileHandle held = kNoFile;
    gameLocksAt(1, held);
    // The message row, as far as the form's frame, while the second wait
    // shows (the question was read once).
    std::vector<std::string> waitRows;
    FakeClock clock;
    clock.onPause = [&](int) {
        if (platform.keyShots.size() != 3) return;
        std::string row = console().rowText(formRow(14), formColumn(2), 64);  // to the frame
        if (row.starts_with("Waiting for the game: ")) waitRows.push_back(row);
    };
    EXPECT_EQ(runEditor(GetParam(), GameFiles(dir.path(), dir.access(), clock)), Outcome::done);
    if (held != kNoFile) (void)game.close(held);
    ASSERT_FALSE(waitRows.empty()) << "the second wait was shown";
    for (const std::string& row : waitRows) {
        const std::size_t end = row.find(')') + 1;
        EXPECT_EQ(row.substr(end), std::string(row.size() - 1 - end, ' ') + "\xBA") << row;
    }
    ASSERT_EQ(platform.keyShots.size(), 4u);
    EXPECT_EQ(noticeRow(platform.keyShots[3]), padded("Not saved. The game files are busy; try again.", 47));
}

INSTANTIATE_TEST_SUITE_P(Editor, EditorWaitAfterBusy, ::testing::Values(EditorMode::defaults, EditorMode::perWanderer),
                         [](const auto& info) {
                             return std::string(info.param == EditorMode::defaults ? "Defaults" : "Wanderers");
                         });


// A deletion while the game holds the lock: the wait shows on the message
// row, and the small box comes only with what became of the deletion, once
// the change returned: deleted when the lock came, not deleted (the files
// busy, said on the row after it) when it did not.
struct DeletionWaitCase {
    const char* name;
    std::chrono::milliseconds held;  // how long the game keeps the lock
    const char* boxed;               // the small box's text
    const char* notice;              // the message row afterwards
    bool deleted;
};

void PrintTo(const DeletionWaitCase& c, std::ostream* out) { *out << c.name; }

const DeletionWaitCase kDeletionWaits[] = {
    {"LockComesAfterAWhile", std::chrono::milliseconds(2500), "Planet deleted.", "", true},
    {"LockHeldPastTheWait", std::chrono::milliseconds(60000), "Could not delete.",
     "The game files are busy; try again.", false},
};

class EditorDeletionWait : public EditorFaultTest, public ::testing::WithParamInterface<DeletionWaitCase> {};

TEST_P(EditorDeletionWait, TheSmallBoxComesOnlyWithWhatItSays) {
    const DeletionWaitCase& c = GetParam();
    writeThreeWanderers();
    platform.queueKey(ExtendedKey::deleteKey);
    platform.queueText("y");
    platform.queueKeys({kEsc});
    // The game takes the lock as the question is answered.
    FileAccess& game = dir.access();
    FileHandle held = kNoFile;
    gameLocksAt(1, held);
    FakeClock clock;
    bool waitShown = false;
    clock.onPause = [&](int) {
        const bool waiting = console().rowText(formRow(14), formColumn(2), formColumn(22)) == "Waiting for the game:";
        waitShown = waitShown || waiting;
        // Where the small box goes, nothing of it while the wait lasts.
        if (waiting) {
            EXPECT_NE(console().cell(18, 8).character, 0xC9) << "a box frame during the wait";
        }
        if (held != kNoFile && clock.elapsed() >= c.held) {
            (void)game.close(held);
            held = kNoFile;
        }
    };
    EXPECT_EQ(runEditor(EditorMode::perWanderer, GameFiles(dir.path(), dir.access(), clock)), Outcome::done);
    if (held != kNoFile) (void)game.close(held);
    EXPECT_TRUE(waitShown);
    ASSERT_EQ(platform.waitShots.size(), 1u);
    const Shot& box = platform.waitShots[0];
    EXPECT_EQ(box.at(18, 8).character, 0xC9);
    EXPECT_EQ(box.text(20, 9, 22), padded(c.boxed, 22));
    EXPECT_EQ(box.text(20, 19, 21), std::string(21, ' ')) << "the wait's line is gone";
    ASSERT_EQ(platform.keyShots.size(), 3u);
    EXPECT_EQ(noticeRow(platform.keyShots[2]), padded(c.notice, 47));
    EXPECT_EQ(planetAt(dir.readFile("TWPLAN.DAT"), 4).active == 0, c.deleted);
}

INSTANTIATE_TEST_SUITE_P(Editor, EditorDeletionWait, ::testing::ValuesIn(kDeletionWaits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
