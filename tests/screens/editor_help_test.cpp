/*
 * Checks the help screen cell by cell, and that closing it gives back the screen beneath. A table
 * of coloured text pieces is the expected picture, compared with a shot taken while the help waits
 * for its key. The help is run once directly on a screen stack and otherwise through the editor,
 * where F1 opens it. Keys are queued before each run, and as one shot is kept for each key read, a
 * shot's index is its key's place in the queue.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_stream.h"
#include "console/screen_stack.h"
#include "screens/editor_help.h"
#include "tests/screens/editor_fixture.h"

using namespace orbitrant;

namespace {

constexpr Key kEsc = keys::escape;

// One piece of help text: screen column and row, the text, its colour.
struct HelpText {
    int column;
    int row;
    const char* text;
    int colour;
};

// A line is split wherever its colour changes, so each piece starts where the one before it ends:
// "REVIVE" has 6 characters from column 3, and its explanation starts at column 9. Changing the
// length of a piece moves the columns of those after it on the row.
const std::vector<HelpText> kHelpTexts = {
    {3, 3, "REVIVE", colours::lightCyan},
    {9, 3, " - If a planet is destroyed and REVIVE is set to YES then the planet", colours::lightGreen},
    {3, 4, "   will be recreated when it is next moved.", colours::lightGreen},
    {3, 6, "CUMULATIVE", colours::lightCyan},
    {13, 6, " - The amounts you set will be added to the amount already on the", colours::lightGreen},
    {3, 7, "   planet each time it moves.", colours::lightGreen},
    {3, 9, "FIXED", colours::lightCyan},
    {8, 9, " - Each time the planet is moved, the amounts on the planet will be", colours::lightGreen},
    {3, 10, "   reset to the amount you have chosen.", colours::lightGreen},
    {3, 12, "\"", colours::lightGreen},
    {4, 12, "+", colours::lightCyan},
    {5, 12, "\" and \"", colours::lightGreen},
    {12, 12, "-", colours::lightCyan},
    {13, 12, "\"", colours::lightGreen},
    {14, 12, " - Lets you step forward and backward through the stats of all", colours::lightGreen},
    {3, 13, "   the wanderers you have created.", colours::lightGreen},
    {3, 15, "[ESC]", colours::lightCyan},
    {8, 15, " - Return to the main menu.", colours::lightGreen},
    {3, 17, "Press a key...", colours::white},
};

void expectHelpScreen(const Shot& shot) {
    for (const HelpText& t : kHelpTexts) {
        const std::string text = t.text;
        EXPECT_EQ(shot.text(t.column, t.row, static_cast<int>(text.size())), text);
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Blanks inside a piece are checked for colour as well, since a wrong foreground on
            // them cannot be seen in the text.
            EXPECT_EQ(shot.at(t.column + static_cast<int>(i), t.row).attribute, onBlue(t.colour)) << text;
        }
    }
    // Empty rows of the window stay empty, and nothing reaches past column 77.
    for (int row : {2, 5, 8, 11, 14, 16, 18}) {
        // 78 cells from column 2 reach column 79, the whole row between the sides of the frame in
        // columns 1 and 80.
        EXPECT_EQ(shot.text(2, row, 78), std::string(78, ' ')) << row;
    }
    // The longest row, the first of CUMULATIVE, has 65 characters from column 13 and so ends
    // exactly in column 77.
    for (int row = 2; row <= 18; ++row) {
        EXPECT_EQ(shot.text(78, row, 2), "  ") << row;
    }
    // The frame over rows 1 to 19, nothing scrolled.
    EXPECT_EQ(shot.at(1, 1).character, 0xC9);
    EXPECT_EQ(shot.at(80, 1).character, 0xBB);
    EXPECT_EQ(shot.at(1, 19).character, 0xC8);
    EXPECT_EQ(shot.at(80, 19).character, 0xBC);
    EXPECT_EQ(shot.at(2, 1).character, 0xCD);
    EXPECT_EQ(shot.at(1, 10).character, 0xBA);
    EXPECT_EQ(shot.at(80, 10).character, 0xBA);
    EXPECT_EQ(shot.at(40, 19).attribute, onBlue(colours::white));
}

TEST_F(EditorTest, HelpShowsItsTextAndGivesTheScreenBack) {
    screen() << "a line before the help" << setWindow(16, 6, 64, 21) << foreground(colours::yellow)
             << background(colours::blue) << moveTo(5, 7);
    // A copy, because the help draws on the same console and the cells are compared again
    // afterwards.
    const ScreenCells before = console().cells();
    {
        ScreenStack stack(console());
        // An entry of the test's own under the help: a depth of 1 afterwards shows that the help
        // removed what it added and left this one.
        stack.push(1, 20, 10, 21);
        platform.queueKeys({'x'});
        showEditorHelp(stack);
        EXPECT_EQ(stack.depth(), 1);
        EXPECT_EQ(console().cells(), before);
        EXPECT_EQ(console().window(), (TextWindow{16, 6, 64, 21}));
        // The attribute saved with the help's rectangle: white on blue.
        EXPECT_EQ(console().attribute(), onBlue(colours::white));
    }
    ASSERT_EQ(platform.keyShots.size(), 1u);
    expectHelpScreen(platform.keyShots[0]);
    EXPECT_EQ(platform.keyShots[0].window, (TextWindow{3, 2, 78, 18}));
    EXPECT_EQ(platform.keyShots[0].column, 17);  // just after "Press a key..."
    EXPECT_EQ(platform.keyShots[0].row, 17);
    // Rows under the frame keep the screen as it was.
    EXPECT_EQ(platform.keyShots[0].at(1, 20), before[19 * kScreenColumns]);
}

// The help from inside the editor: any key closes it, and the form comes
// back exactly as it was.
struct HelpCase {
    // Also the suffix of the test's name, so it must be unique and made of characters GoogleTest
    // accepts there.
    const char* title;
    EditorMode mode;
    Key keyAtHelp;
};

void PrintTo(const HelpCase& c, std::ostream* out) { *out << c.title; }

// EditorTest is already a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class EditorHelpTest : public EditorTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(EditorHelpTest, AnyKeyClosesTheHelpAndTheFormIsAsBefore) {
    const HelpCase& c = GetParam();
    writeGame(threeWanderers(), distinctRegens(14));
    const Bytes planetsBefore = dir.readFile("TWPLAN.DAT");
    const Bytes regensBefore = dir.readFile("ZORVELIX.DAT");
    // If ESC at the help closed the editor too, the last ESC would stay queued and pendingKeys()
    // would be 1.
    platform.queueKeys({ExtendedKey::f1, c.keyAtHelp, kEsc});

    EXPECT_EQ(runEditor(c.mode), Outcome::done);
    EXPECT_EQ(platform.pendingKeys(), 0u);
    EXPECT_EQ(platform.exhaustedReads, 0);

    // Reads: F1, the help's key, then the editor's ESC.
    ASSERT_EQ(platform.keyShots.size(), 3u);
    // References into the vector hold here because the editor has returned and no further key read
    // adds a shot.
    const Shot& form = platform.keyShots[0];
    const Shot& help = platform.keyShots[1];
    const Shot& back = platform.keyShots[2];
    expectHelpScreen(help);
    EXPECT_EQ(back.cells, form.cells);
    EXPECT_EQ(back.window, (TextWindow{16, 6, 64, 21}));
    EXPECT_EQ(back.column, form.column);
    EXPECT_EQ(back.row, form.row);
    EXPECT_EQ(back.attribute, form.attribute);

    // Nothing was deleted or changed.
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetsBefore);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regensBefore);
}

// Several of these keys act on the form itself: a '+' that got through to it would step from Alpha
// to Beta, and the cells would differ from those before the help.
INSTANTIATE_TEST_SUITE_P(
    Editor, EditorHelpTest,
    ::testing::Values(HelpCase{"escInWandererMode", EditorMode::perWanderer, kEsc},
                      HelpCase{"escInDefaultMode", EditorMode::defaults, kEsc},
                      HelpCase{"letter", EditorMode::perWanderer, 'c'},
                      HelpCase{"plus", EditorMode::perWanderer, '+'},
                      HelpCase{"deleteKey", EditorMode::perWanderer, ExtendedKey::deleteKey},
                      HelpCase{"f1Again", EditorMode::defaults, ExtendedKey::f1}),
    [](const ::testing::TestParamInfo<HelpCase>& info) { return info.param.title; });

TEST_F(EditorTest, HelpCanBeShownAgainAndTheEditorGoesOn) {
    writeGame(threeWanderers(), distinctRegens(14));
    platform.queueKeys({ExtendedKey::f1, kEsc, '+', ExtendedKey::f1, kEsc, kEsc});
    EXPECT_EQ(runEditor(EditorMode::perWanderer), Outcome::done);
    // Reads: F1, ESC at the help, +, F1, ESC at the help, ESC.
    ASSERT_EQ(platform.keyShots.size(), 6u);
    expectHelpScreen(platform.keyShots[4]);
    // After the second help, the second wanderer is on the form.
    EXPECT_EQ(platform.keyShots[5].text(formColumn(8), formRow(2), 4), "Beta");
    // Shot 3 was taken as the second F1 was read, after '+' had moved to Beta, so it is the form
    // that this help covered.
    EXPECT_EQ(platform.keyShots[5].cells, platform.keyShots[3].cells);
}

}  // namespace
