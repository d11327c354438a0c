/*
 * Checks that ScreenStack saves a rectangle of the console with the attribute and cursor, puts
 * them back on pop or destruction, and draws and grows framed boxes. The first fixture fills the
 * screen with letters and keeps a copy of the cells; its tests push a rectangle, draw over it,
 * pop, and compare with that copy. A second, parameterised fixture draws boxes that end in the
 * last cell of the window, once for each wrap mode. Expected text is read back by screen row and
 * column, while drawing and cursor moves count from the text window's corner.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/console_stream.h"
#include "console/screen_stack.h"
#include "support/scripted_platform.h"
#include "console_test_support.h"

using namespace orbitrant;

namespace {

const std::string kTop = "\xC9";
const std::string kHorizontal = "\xCD";

// Appends whole strings, so a one-byte frame character gives one byte per screen column; n of zero
// or less gives an empty string.
std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// A screen with letters on it, a known attribute and a known cursor.
class ScreenStackTest : public ::testing::Test {
protected:
    ScreenStackTest() {
        letterScreen(con);
        con.setAttribute(0x07);
        con.moveCursor(12, 7);
        // Taken after the letters are written, so it is the baseline for later comparisons. Row n
        // holds the nth letter: row 4 is 'd', row 10 is 'j'.
        original = con.cells();
    }

    // Changes the attribute and the cursor as well as the cells, so a push that follows saves this
    // state and not the fixture's.
    void scribble(int column, int row, const char* text, std::uint8_t attribute) {
        con.setAttribute(attribute);
        con.moveCursor(column, row);
        con.write(text);
    }

    ScriptedConsole scripted;
    // Must stay declared after scripted, since members are initialised in declaration order and
    // this one refers into it.
    Console& con = scripted.console;
    ScreenCells original{};
};

TEST_F(ScreenStackTest, PopPutsBackCellsAttributeAndCursor) {
    ScreenStack stack(con);
    ASSERT_TRUE(stack.push(10, 5, 49, 9));
    con.setAttribute(0x1F);
    // push takes two corners, drawBox a corner with width and height: 10 + 40 - 1 = 49 and 5 + 5 -
    // 1 = 9, so the box fills the saved rectangle exactly.
    stack.drawBox(10, 5, 40, 5);
    con.moveCursor(3, 3);
    ASSERT_TRUE(stack.pop());
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_EQ(con.cells(), original);
    EXPECT_EQ(con.attribute(), 0x07);
    EXPECT_EQ(con.cursorColumn(), 12);
    EXPECT_EQ(con.cursorRow(), 7);
}

TEST_F(ScreenStackTest, PopOnEmptyStackChangesNothing) {
    ScreenStack stack(con);
    // Differs from the fixture's 0x07 and (12, 7), so a failed pop that still reset the attribute
    // or cursor would show.
    con.setAttribute(0x4E);
    con.moveCursor(30, 20);
    EXPECT_FALSE(stack.pop());
    EXPECT_EQ(con.cells(), original);
    EXPECT_EQ(con.attribute(), 0x4E);
    EXPECT_EQ(con.cursorColumn(), 30);
    EXPECT_EQ(con.cursorRow(), 20);
}

TEST_F(ScreenStackTest, HoldsTenEntriesNotEleven) {
    ScreenStack stack(con);
    for (int i = 0; i < ScreenStack::kCapacity; ++i) {
        ASSERT_TRUE(stack.push(1 + i, 1 + i, 20 + i, 5 + i)) << i;
        // Drawn inside the rectangle just saved, with a new attribute per level. The next push
        // therefore saves a different state, and the fixture's 0x07 and (12, 7) sit in the bottom
        // entry alone.
        scribble(1 + i, 1 + i, "####", static_cast<std::uint8_t>(0x10 + i));
    }
    // The refused push must not replace an entry: the ten pops below still have to lead back to
    // the original screen.
    EXPECT_FALSE(stack.push(1, 1, 80, 25));
    EXPECT_EQ(stack.depth(), 10);
    for (int i = 0; i < ScreenStack::kCapacity; ++i) {
        EXPECT_TRUE(stack.pop());
    }
    EXPECT_FALSE(stack.pop());
    EXPECT_EQ(con.cells(), original);
    EXPECT_EQ(con.attribute(), 0x07);
    EXPECT_EQ(con.cursorColumn(), 12);
    EXPECT_EQ(con.cursorRow(), 7);
}

TEST_F(ScreenStackTest, InvertedRectangleIsRefusedAndPopFindsEntryBelow) {
    ScreenStack stack(con);
    ASSERT_TRUE(stack.push(5, 3, 30, 6));
    scribble(5, 3, "below", 0x2A);
    // Left 10 exceeds right 9; the next line has top 5 over bottom 4. Neither may leave an entry,
    // or the single pop below would not reach the first rectangle.
    EXPECT_FALSE(stack.push(10, 5, 9, 5));
    EXPECT_FALSE(stack.push(10, 5, 10, 4));
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_TRUE(stack.pop());
    EXPECT_EQ(con.cells(), original);
    EXPECT_EQ(con.attribute(), 0x07);
    EXPECT_FALSE(stack.pop());
}

TEST_F(ScreenStackTest, DestructionRestoresOverlappingEntriesTopmostFirst) {
    {
        ScreenStack stack(con);
        ASSERT_TRUE(stack.push(10, 5, 40, 12));
        scribble(10, 5, "first box", 0x1F);
        ASSERT_TRUE(stack.push(20, 8, 60, 15));
        scribble(20, 8, "second box", 0x2F);
        ASSERT_TRUE(stack.push(5, 10, 30, 20));
        scribble(5, 10, "third box", 0x3F);
        // The attribute and cursor prove the order: the third entry saved 0x2F, the first 0x07 and
        // (12, 7), so the first must be restored last.
        con.moveCursor(70, 22);
    }
    EXPECT_EQ(con.cells(), original);
    EXPECT_EQ(con.attribute(), 0x07);
    EXPECT_EQ(con.cursorColumn(), 12);
    EXPECT_EQ(con.cursorRow(), 7);
}

TEST_F(ScreenStackTest, RectangleOffTheScreenIsPushedButNothingComesBack) {
    ScreenStack stack(con);
    // Column 85 lies beyond the 80-column screen. The entry still counts and still brings back the
    // attribute and cursor, but no cells.
    ASSERT_TRUE(stack.push(70, 20, 85, 25));
    EXPECT_EQ(stack.depth(), 1);
    scribble(70, 20, "drawn", 0x1F);
    const ScreenCells drawn = con.cells();
    EXPECT_TRUE(stack.pop());
    EXPECT_EQ(con.cells(), drawn);
    EXPECT_EQ(con.attribute(), 0x07);
    EXPECT_EQ(con.cursorColumn(), 12);
}

TEST_F(ScreenStackTest, SavedCursorCountsInTheWindowInForceAtPop) {
    ScreenStack stack(con);
    con.moveCursor(5, 5);
    ASSERT_TRUE(stack.push(1, 1, 10, 10));
    ASSERT_TRUE(con.setWindow(10, 5, 79, 24));
    con.moveCursor(40, 15);
    ASSERT_TRUE(stack.pop());
    // The saved (5, 5) is applied relative to the new window, which is screen column 10 + 5 - 1 =
    // 14, row 5 + 5 - 1 = 9. The pop does not restore the window itself.
    EXPECT_EQ(con.cursorColumn(), 5);
    EXPECT_EQ(con.cursorRow(), 5);
    EXPECT_EQ(con.window(), (TextWindow{10, 5, 79, 24}));

    // A saved position outside the window now in force leaves the cursor.
    ASSERT_TRUE(con.setWindow(1, 1, 80, 25));
    con.moveCursor(60, 20);
    ASSERT_TRUE(stack.push(1, 1, 10, 10));
    // This window is 40 columns by 10 rows, so the saved (60, 20) does not fit in it.
    ASSERT_TRUE(con.setWindow(1, 1, 40, 10));
    con.moveCursor(7, 8);
    ASSERT_TRUE(stack.pop());
    EXPECT_EQ(con.cursorColumn(), 7);
    EXPECT_EQ(con.cursorRow(), 8);
}

TEST_F(ScreenStackTest, DrawBoxFortyByFive) {
    ScreenStack stack(con);
    con.setAttribute(0x1F);
    stack.drawBox(10, 5, 40, 5);
    EXPECT_EQ(con.rowText(5, 10, 49), "\xC9" + repeated(kHorizontal, 38) + "\xBB");
    for (int row = 6; row <= 8; ++row) {
        EXPECT_EQ(con.rowText(row, 10, 49), "\xBA" + std::string(38, ' ') + "\xBA") << row;
    }
    EXPECT_EQ(con.rowText(9, 10, 49), "\xC8" + repeated(kHorizontal, 38) + "\xBC");
    EXPECT_EQ(con.cell(10, 5).attribute, 0x1F);
    EXPECT_EQ(con.cell(30, 7), (Cell{' ', 0x1F}));
    // Nothing around the box is touched.
    EXPECT_EQ(con.cell(9, 5), original[4 * 80 + 8]);
    EXPECT_EQ(con.cell(50, 5), original[4 * 80 + 49]);
    EXPECT_EQ(con.rowText(4, 10, 49), std::string(40, 'd'));
    EXPECT_EQ(con.rowText(10, 10, 49), std::string(40, 'j'));
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_TRUE(scripted.platform.notes.empty());
}

// A box grown in place, wider and then deeper: the frame moves out with its
// colours, what is inside stays, and popping both growths puts back the
// screen as it was under them.
TEST_F(ScreenStackTest, ABoxWidenedAndDeepenedInPlaceKeepsItsTextAndComesOffAgain) {
    ScreenStack stack(con);
    ASSERT_TRUE(stack.push(10, 5, 49, 9));
    con.setAttribute(0x1F);
    stack.drawBox(10, 5, 40, 5);
    scribble(12, 7, "inside", 0x1A);
    // Takes left, top and height, then old and new width; deepenBox takes left, top and width,
    // then old and new height. The right edge moves from 49 to 54, the bottom from 9 to 11. Each
    // growth pushes an entry of its own.
    ASSERT_TRUE(stack.widenBox(10, 5, 5, 40, 45));
    ASSERT_TRUE(stack.deepenBox(10, 5, 45, 5, 7));
    EXPECT_EQ(con.rowText(5, 10, 54), "\xC9" + repeated(kHorizontal, 43) + "\xBB");
    // Border at 10, a blank at 11, the text at 12 to 17, 36 blanks up to 53, border at 54: 45
    // columns.
    EXPECT_EQ(con.rowText(7, 10, 54), "\xBA inside" + std::string(36, ' ') + "\xBA");
    for (int row = 8; row <= 10; ++row) {
        EXPECT_EQ(con.rowText(row, 10, 54), "\xBA" + std::string(43, ' ') + "\xBA") << row;
    }
    EXPECT_EQ(con.rowText(11, 10, 54), "\xC8" + repeated(kHorizontal, 43) + "\xBC");
    // scribble left 0x1A in force, so the 0x1F here comes from the box's own frame, not from the
    // current attribute.
    EXPECT_EQ(con.cell(54, 10).attribute, 0x1F);
    EXPECT_EQ(con.rowText(12, 10, 54), std::string(45, 'l')) << "nothing below the box";
    EXPECT_FALSE(stack.deepenBox(10, 5, 45, 7, 30)) << "beyond the screen";
    EXPECT_FALSE(stack.deepenBox(10, 5, 45, 7, 7));
    // One push and two growths; the refused growths, one past row 25 and one to the same height,
    // add nothing.
    EXPECT_EQ(stack.depth(), 3);
    while (stack.pop()) {
    }
    EXPECT_EQ(con.cells(), original);
}

TEST_F(ScreenStackTest, DrawBoxHeightTwoHasNoMiddleLine) {
    ScreenStack stack(con);
    stack.drawBox(3, 2, 2, 2);
    EXPECT_EQ(con.rowText(2, 3, 4), "\xC9\xBB");
    EXPECT_EQ(con.rowText(3, 3, 4), "\xC8\xBC");
    EXPECT_EQ(con.rowText(4, 3, 4), "dd");
}

TEST_F(ScreenStackTest, DrawBoxCountsInTheTextWindow) {
    ScreenStack stack(con);
    ASSERT_TRUE(con.setWindow(20, 10, 59, 19));
    stack.drawBox(2, 3, 10, 3);
    // Window column 2 is screen column 20 + 2 - 1 = 21, and row 3 is 10 + 3 - 1 = 12.
    EXPECT_EQ(con.rowText(12, 21, 30), kTop + repeated(kHorizontal, 8) + "\xBB");
    EXPECT_EQ(con.rowText(14, 21, 30), "\xC8" + repeated(kHorizontal, 8) + "\xBC");
}

// A box whose right edge is the window's last column and whose bottom line is
// the window's last row: the wrap after the bottom line scrolls the window
// unless the box is drawn with Wrap::stay.
class BoxAtWindowCorner : public ::testing::TestWithParam<std::uint16_t> {
protected:
    ScriptedConsole scripted;
};

TEST_P(BoxAtWindowCorner, ScrollsOnlyWithAdvanceOnWrap) {
    Console& con = scripted.console;
    const bool advance = GetParam() == 1;
    ASSERT_TRUE(con.setWindow(1, 1, 80, 25));
    ScreenStack stack(con);
    stack.drawBox(1, 1, 80, 25, advance ? Wrap::advance : Wrap::stay);
    const int top = advance ? 0 : 1;  // screen row of the top line, 0 when scrolled off
    const int bottom = advance ? 24 : 25;
    if (top == 1) {
        EXPECT_EQ(con.rowText(1), "\xC9" + repeated(kHorizontal, 78) + "\xBB");
    } else {
        // After the scroll by one row, the first middle line has taken the place of the top line.
        EXPECT_EQ(con.rowText(1), "\xBA" + std::string(78, ' ') + "\xBA");
    }
    EXPECT_EQ(con.rowText(bottom), "\xC8" + repeated(kHorizontal, 78) + "\xBC");
    if (advance) {
        EXPECT_EQ(con.rowText(25), std::string(80, ' '));
    }
    // Both modes wrap to column 1 of the last row; they differ in whether the window scrolls.
    EXPECT_EQ(con.cursorColumn(), 1);
    EXPECT_EQ(con.cursorRow(), 25);
}

TEST_P(BoxAtWindowCorner, SmallBoxInSmallWindow) {
    Console& con = scripted.console;
    letterScreen(con);
    ASSERT_TRUE(con.setWindow(41, 11, 60, 20));
    ScreenStack stack(con);
    stack.drawBox(11, 7, 10, 4, GetParam() == 1 ? Wrap::advance : Wrap::stay);  // screen columns 51-60, rows 17-20
    const std::string bottomLine = "\xC8" + repeated(kHorizontal, 8) + "\xBC";
    if (GetParam() == 1) {
        EXPECT_EQ(con.rowText(19, 51, 60), bottomLine);
        EXPECT_EQ(con.rowText(20, 41, 60), std::string(20, ' '));
        EXPECT_EQ(con.rowText(16, 51, 60), kTop + repeated(kHorizontal, 8) + "\xBB");
        // The window's scroll brought row 12's letters up to row 11; without it row 11 keeps its
        // own 'k'.
        EXPECT_EQ(con.rowText(11, 41, 50), std::string(10, 'l'));
    } else {
        EXPECT_EQ(con.rowText(20, 51, 60), bottomLine);
        EXPECT_EQ(con.rowText(17, 51, 60), kTop + repeated(kHorizontal, 8) + "\xBB");
        EXPECT_EQ(con.rowText(11, 41, 50), std::string(10, 'k'));
    }
    // Outside the window nothing moves.
    EXPECT_EQ(con.rowText(21, 41, 60), std::string(20, 'u'));
    EXPECT_EQ(con.rowText(20, 61, 80), std::string(20, 't'));
}

// 1 selects Wrap::advance and 0 Wrap::stay, through the comparison with 1 in the tests.
INSTANTIATE_TEST_SUITE_P(ScreenStack, BoxAtWindowCorner, ::testing::Values(std::uint16_t{1}, std::uint16_t{0}));

}  // namespace
