// What the editor shows when its writes fail or its files cannot be used:
// the texts, where they stand, and that they stay inside the form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "support/faulty_file_access.h"
#include "tests/screens/editor_fixture.h"

using namespace orbitrant;

namespace {

constexpr Key kEsc = keys::escape;

constexpr const char* kNotSaved = "Could not write the data files.";

// The notice row of the form (window row 14), as far as the frame.
std::string noticeRow(const Shot& shot) { return shot.text(formColumn(2), formRow(14), 47); }

// `text` cut or filled with blanks to `width`. (Written without resize():
// GCC 12 warns falsely, -Warray-bounds, about a resized copy at -O2.)
std::string padded(std::string_view text, std::size_t width) {
    std::string line(width, ' ');
    line.replace(0, std::min(text.size(), width), text.substr(0, width));
    return line;
}

class EditorFaultTest : public EditorTest {
protected:
    void writeThreeWanderers() { writeGame(threeWanderers(), distinctRegens(14)); }

    // The form's right frame is whole on every row of the window.
    static void expectFrameWhole(const Shot& shot) {
        for (int row = 6; row <= 20; ++row) {
            EXPECT_EQ(shot.at(64, row).character, 0xBA) << "row " << row;
        }
    }
};

struct KeyFaultCase {
    const char* name;
    EditorMode mode;
    const char* keys;     // '!' stands for DEL (and "y" answers its question)
    const char* failing;  // writes to this file fail
    // The key shot that shows the notice, and what the notice row says.
    std::size_t shot;
    const char* notice;
};

void PrintTo(const KeyFaultCase& c, std::ostream* out) { *out << c.name; }

// Each case edits a setting first ("A" toggles revive): only edits are
// written, and settings go to ZORVELIX.DAT; a deletion writes TWPLAN.DAT.
const KeyFaultCase kKeyFaultCases[] = {
    // ESC: the notice and a key wait before the editor ends.
    {"EscInWandererMode", EditorMode::perWanderer, "A\x1b", "ZORVELIX", 2, "Could not write the data files. Press a key..."},
    {"EscInDefaultMode", EditorMode::defaults, "A\x1b", "ZORVELIX", 2, "Could not write the data files. Press a key..."},
    // "+" and "-": the notice stands on the form at the next key, and the
    // form stays on the wanderer whose edit was not saved.
    {"Plus", EditorMode::perWanderer, "A+\x1b", "ZORVELIX", 2, kNotSaved},
    {"Minus", EditorMode::perWanderer, "+A-\x1b", "ZORVELIX", 3, kNotSaved},
    // DEL: the small box says so, and the notice stands on the form.
    {"Delete", EditorMode::perWanderer, "!y\x1b", "TWPLAN", 2, kNotSaved},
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
        files.failCall(FileOperation::writeRecords, 0, c.failing);
        EXPECT_EQ(runEditor(c.mode, dir.files().through(files)), Outcome::done);
    }
    ASSERT_GT(platform.keyShots.size(), c.shot);
    const Shot& shot = platform.keyShots[c.shot];
    EXPECT_EQ(noticeRow(shot), padded(c.notice, 47));
    EXPECT_EQ(shot.at(formColumn(2), formRow(14)).attribute, onBlue(colours::lightRed));
    expectFrameWhole(shot);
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
    EXPECT_EQ(noticeRow(platform.keyShots[2]), padded(kNotSaved, 47));
    EXPECT_EQ(noticeRow(platform.keyShots[3]), std::string(47, ' '));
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

TEST_F(EditorFaultTest, DefaultModeWithoutFilesSaysWhyWhenLeft) {
    platform.queueText("C5\r");
    platform.queueKeys({kEsc});
    EXPECT_EQ(runEditor(EditorMode::defaults), Outcome::done);
    ASSERT_EQ(platform.keyShots.size(), 5u);  // C, 5, Enter, ESC, then the key wait
    EXPECT_EQ(noticeRow(platform.keyShots[4]), padded("TWPLAN.DAT not found. Press a key...", 47));
    EXPECT_FALSE(dir.exists("TWPLAN.DAT"));
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT"));
}

}  // namespace
