/*
 * Checks how the console model turns written bytes into screen cells, cursor moves, scrolling and
 * bell calls, and when it passes its state on to a platform. The table-driven output cases start
 * from a screen whose rows each hold their own letter, so a row that moved or was overwritten
 * shows up by its letter. Cell lookups use 1-based screen coordinates, while cursor positions
 * count from the top left of the current window. Later tests cover refused windows, moves and
 * copies, which must leave the state as it was, and the scripted platform that the console tests
 * lean on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/input.h"
#include "support/scripted_platform.h"
#include "console_test_support.h"

using namespace orbitrant;

namespace {

// A spot check of one cell after the write. With the window at (10,5), window position (9,1) is
// screen position (18,5), which is how the wrap cases relate start positions to cells.
struct Expected {
    int column;  // screen coordinates
    int row;
    char character;
};

struct OutputCase {
    const char* name;
    TextWindow window;
    // Nonzero selects Wrap::advance and zero Wrap::stay. It decides what happens after a character
    // lands in the last column; a line feed moves down or scrolls either way.
    std::uint16_t advanceOnWrap;
    int startColumn;  // in the window
    int startRow;
    std::string bytes;
    int endColumn;  // in the window
    int endRow;
    // May be empty, since the test also compares each cell outside the window whatever is listed
    // here.
    std::vector<Expected> cells;
    int bells;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case by its name when
// a test fails.
void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

const TextWindow kWhole{1, 1, 80, 25};
const TextWindow kSmall{10, 5, 19, 8};  // 10 columns, 4 rows

// TextAcrossLastRowScrollsOnce, traced: writing starts at window (8,4), so A, B and C fill screen
// columns 17 to 19 of row 8. The wrap after C scrolls the window, which lifts ABC to row 7 and
// brings the 'f' of row 6 up to row 5. D and E then land in columns 10 and 11 of the blanked row
// 8, and the cursor ends at window column 3.
const OutputCase kOutputCases[] = {
    {"PlainText", kWhole, 1, 1, 1, "AB", 3, 1, {{1, 1, 'A'}, {2, 1, 'B'}, {3, 1, 'a'}}, 0},
    {"BellStoresNothing", kWhole, 1, 4, 2, "\a", 4, 2, {{4, 2, 'b'}}, 1},
    {"BackspaceMovesLeft", kWhole, 1, 3, 1, "\b", 2, 1, {{2, 1, 'a'}}, 0},
    {"BackspaceStopsAtFirstColumn", kSmall, 1, 1, 2, "\b", 1, 2, {{10, 6, 'f'}}, 0},
    {"LineFeedKeepsColumn", kWhole, 1, 5, 3, "\n", 5, 4, {{5, 4, 'd'}}, 0},
    {"CarriageReturnToWindowStart", kSmall, 1, 7, 3, "\r", 1, 3, {}, 0},
    {"TabIsStored", kWhole, 1, 1, 1, "\t", 2, 1, {{1, 1, '\t'}}, 0},
    {"OtherControlCodeIsStored", kWhole, 1, 1, 1, std::string(1, '\x1b'), 2, 1, {{1, 1, '\x1b'}}, 0},
    {"WrapsInsideWindow",
     kSmall, 1, 9, 1, "XYZ", 2, 2,
     {{18, 5, 'X'}, {19, 5, 'Y'}, {20, 5, 'e'}, {10, 6, 'Z'}, {9, 6, 'f'}},
     0},
    {"LineFeedOnLastRowScrollsWindowOnly",
     kSmall, 1, 3, 4, "\n", 3, 4,
     {{10, 5, 'f'}, {19, 7, 'h'}, {10, 8, ' '}, {19, 8, ' '}, {9, 5, 'e'}, {20, 8, 'h'}, {10, 4, 'd'}, {10, 9, 'i'}},
     0},
    {"WrapAtBottomRightScrolls",
     kSmall, 1, 10, 4, "Z", 1, 4,
     {{19, 7, 'Z'}, {19, 8, ' '}, {10, 5, 'f'}},
     0},
    {"NoAdvanceWrapAtBottomRightStays",
     kSmall, 0, 10, 4, "Z", 1, 4,
     {{19, 8, 'Z'}, {10, 5, 'e'}, {10, 8, 'h'}},
     0},
    {"NoAdvanceWrapMidWindowKeepsRow", kSmall, 0, 9, 2, "XY", 1, 2, {{18, 6, 'X'}, {19, 6, 'Y'}, {10, 7, 'g'}}, 0},
    {"NoAdvanceLineFeedStillScrolls", kSmall, 0, 2, 4, "\n", 2, 4, {{10, 5, 'f'}, {10, 8, ' '}}, 0},
    {"TextAcrossLastRowScrollsOnce",
     kSmall, 1, 8, 4, "ABCDE", 3, 4,
     {{17, 7, 'A'}, {19, 7, 'C'}, {10, 8, 'D'}, {11, 8, 'E'}, {12, 8, ' '}, {10, 5, 'f'}},
     0},
    {"WholeScreenBottomRightScrolls",
     kWhole, 1, 80, 25, "Q", 1, 25,
     {{80, 24, 'Q'}, {1, 1, 'b'}, {80, 25, ' '}},
     0},
};

// GoogleTest builds a new fixture for each case, so screen, cursor and bell count do not carry
// over from one case to the next.
class OutputRules : public ::testing::TestWithParam<OutputCase> {
protected:
    ScriptedConsole scripted;
};

TEST_P(OutputRules, CursorAndCells) {
    const OutputCase& c = GetParam();
    Console& con = scripted.console;
    letterScreen(con);
    // The window has to be set before the cursor: an accepted window puts the cursor at (1,1), and
    // moveCursor reads its position relative to the window.
    ASSERT_TRUE(con.setWindow(c.window.left, c.window.top, c.window.right, c.window.bottom));
    ASSERT_TRUE(con.moveCursor(c.startColumn, c.startRow));
    // Differs from the 0x07 that letterScreen stores, so a stray write outside the window is
    // caught by its attribute even where the character happens to match.
    con.setAttribute(0x1E);

    con.write(c.bytes, c.advanceOnWrap != 0 ? Wrap::advance : Wrap::stay);

    EXPECT_EQ(con.cursorColumn(), c.endColumn);
    EXPECT_EQ(con.cursorRow(), c.endRow);
    for (const Expected& e : c.cells) {
        EXPECT_EQ(static_cast<char>(con.cell(e.column, e.row).character), e.character)
            << "at (" << e.column << "," << e.row << ")";
    }
    EXPECT_EQ(scripted.platform.bells, c.bells);
    // Nothing outside the window changes.
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const bool inside = column >= c.window.left && column <= c.window.right && row >= c.window.top &&
                                row <= c.window.bottom;
            // For the whole-screen window no cell is outside, so this check has nothing to compare
            // there. Otherwise the ASSERT stops at the first changed cell instead of reporting up
            // to 2000 of them.
            if (!inside) {
                ASSERT_EQ(con.cell(column, row), (Cell{static_cast<std::uint8_t>(letterOf(row)), 0x07}))
                    << "at (" << column << "," << row << ")";
            }
        }
    }
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Console, OutputRules, ::testing::ValuesIn(kOutputCases),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

// Window (1,4) is screen (10,8). The A is stored there and the line feed scrolls it up to row 7.
// The new row 8 is blanked in 0x4F, while (11,7) holds the old blank from row 8, which keeps its
// 0x07.
TEST(ConsoleOutput, WrittenCellsTakeAttributeAndScrolledRowIsBlankedInIt) {
    ScriptedConsole scripted;
    Console& con = scripted.console;
    ASSERT_TRUE(con.setWindow(10, 5, 19, 8));
    ASSERT_TRUE(con.moveCursor(1, 4));
    con.setAttribute(0x4F);
    con.write("A\n");
    EXPECT_EQ(con.cell(10, 7), (Cell{'A', 0x4F}));
    EXPECT_EQ(con.cell(11, 8), (Cell{' ', 0x4F}));
    EXPECT_EQ(con.cell(11, 7), (Cell{' ', 0x07}));
}

struct WindowCase {
    int left, top, right, bottom;
    bool accepted;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << "window (" << c.left << "," << c.top << ")-(" << c.right << "," << c.bottom << ") "
         << (c.accepted ? "accepted" : "refused");
}

class SetWindowRule : public ::testing::TestWithParam<WindowCase> {
protected:
    ScriptedConsole scripted;
};

// Starts from a window and a cursor away from (1,1), so the two outcomes can be told apart:
// acceptance replaces the window and homes the cursor, refusal changes neither.
TEST_P(SetWindowRule, AcceptsOnlyWindowsOnTheScreen) {
    const WindowCase& c = GetParam();
    Console con;
    ASSERT_TRUE(con.setWindow(2, 2, 40, 12));
    ASSERT_TRUE(con.moveCursor(5, 6));
    EXPECT_EQ(con.setWindow(c.left, c.top, c.right, c.bottom), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(con.window(), (TextWindow{c.left, c.top, c.right, c.bottom}));
        EXPECT_EQ(con.cursorColumn(), 1);
        EXPECT_EQ(con.cursorRow(), 1);
    } else {
        EXPECT_EQ(con.window(), (TextWindow{2, 2, 40, 12}));
        EXPECT_EQ(con.cursorColumn(), 5);
        EXPECT_EQ(con.cursorRow(), 6);
    }
}

// Edges are inclusive, so the one-cell window 5,7,5,7 is accepted. Each refused case breaks a
// single rule: left or top below 1, right above 80, bottom above 25, right before left, or bottom
// above top.
INSTANTIATE_TEST_SUITE_P(Console, SetWindowRule,
                         ::testing::Values(WindowCase{1, 1, 80, 25, true}, WindowCase{5, 7, 5, 7, true},
                                           WindowCase{0, 1, 80, 25, false}, WindowCase{1, 0, 80, 25, false},
                                           WindowCase{1, 1, 81, 25, false}, WindowCase{1, 1, 80, 26, false},
                                           WindowCase{10, 5, 9, 5, false}, WindowCase{1, 9, 80, 8, false}));

TEST(ConsoleCursor, MovesOnlyInsideTheWindow) {
    ScriptedConsole scripted;
    Console& con = scripted.console;
    ASSERT_TRUE(con.setWindow(10, 5, 19, 8));
    struct Move {
        int column, row;
        bool accepted;
    };
    // The window has 10 columns and 4 rows, so (10,4) is its last position, and (11,4) and (10,5)
    // are one step too far. Zero is refused because positions count from 1.
    const Move moves[] = {{10, 4, true}, {1, 1, true}, {11, 4, false}, {10, 5, false},
                          {0, 2, false}, {2, 0, false}, {3, 2, true}};
    // Holds the last accepted position, which the cursor must still have after a refused move: the
    // four refusals in a row all leave it at (1,1).
    int column = 1;
    int row = 1;
    for (const Move& m : moves) {
        EXPECT_EQ(con.moveCursor(m.column, m.row), m.accepted) << m.column << "," << m.row;
        if (m.accepted) {
            column = m.column;
            row = m.row;
        }
        EXPECT_EQ(con.cursorColumn(), column);
        EXPECT_EQ(con.cursorRow(), row);
    }
}

// Looks at two opposite corners of the window and at neighbours just outside its four sides, so a
// clear that is one row or column too large is noticed.
TEST(ConsoleClear, BlanksOnlyTheWindowInTheCurrentAttribute) {
    ScriptedConsole scripted;
    Console& con = scripted.console;
    letterScreen(con);
    ASSERT_TRUE(con.setWindow(10, 5, 19, 8));
    ASSERT_TRUE(con.moveCursor(4, 3));
    con.setAttribute(0x1F);
    con.clearWindow();
    EXPECT_EQ(con.cursorColumn(), 1);
    EXPECT_EQ(con.cursorRow(), 1);
    EXPECT_EQ(con.cell(10, 5), (Cell{' ', 0x1F}));
    EXPECT_EQ(con.cell(19, 8), (Cell{' ', 0x1F}));
    EXPECT_EQ(con.cell(9, 5), (Cell{'e', 0x07}));
    EXPECT_EQ(con.cell(20, 8), (Cell{'h', 0x07}));
    EXPECT_EQ(con.cell(10, 4), (Cell{'d', 0x07}));
    EXPECT_EQ(con.cell(10, 9), (Cell{'i', 0x07}));
}

// The copy format is two bytes a cell, character then attribute, row by row from the top left.
// Columns 2 to 4 of rows 2 and 3 therefore take 12 bytes, with the X of column 3 as the second
// pair.
TEST(ConsoleCopy, CopiesRowByRowAndRefusesRectanglesOffTheScreen) {
    ScriptedConsole scripted;
    Console& con = scripted.console;
    letterScreen(con);
    con.moveCursor(3, 2);
    con.setAttribute(0x2A);
    con.write("X");

    std::uint8_t out[2 * 3 * 2] = {};
    ASSERT_TRUE(con.copyOut(2, 2, 4, 3, out));
    const std::uint8_t expected[] = {'b', 7, 'X', 0x2A, 'b', 7, 'c', 7, 'c', 7, 'c', 7};
    EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(expected)));

    // The same 3 by 2 block goes into the bottom right corner of the screen: its second cell lands
    // at (79,24) and its last at (80,25).
    ASSERT_TRUE(con.copyIn(78, 24, 80, 25, out));
    EXPECT_EQ(con.cell(79, 24), (Cell{'X', 0x2A}));
    EXPECT_EQ(con.cell(80, 25), (Cell{'c', 7}));

    const int refused[][4] = {{0, 1, 5, 5}, {1, 0, 5, 5}, {76, 1, 81, 5}, {1, 20, 5, 26}, {5, 5, 4, 5}, {5, 5, 5, 4}};
    for (const auto& r : refused) {
        // Holds only four cells, fewer than the first four rectangles would cover, so a refusal
        // must come before any byte is copied.
        std::uint8_t sentinel[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_FALSE(con.copyOut(r[0], r[1], r[2], r[3], sentinel));
        EXPECT_EQ(sentinel[0], 1);
        const ScreenCells before = con.cells();
        EXPECT_FALSE(con.copyIn(r[0], r[1], r[2], r[3], sentinel));
        EXPECT_EQ(con.cells(), before);
    }
}

// Both column bounds are inclusive, and blanks are returned as the stored spaces rather than
// trimmed; without bounds the text is the full 80 columns.
TEST(ConsoleText, RowTextReadsStoredBytes) {
    ScriptedConsole scripted;
    Console& con = scripted.console;
    con.write("Hello");
    EXPECT_EQ(con.rowText(1, 1, 7), "Hello  ");
    EXPECT_EQ(con.rowText(1, 2, 4), "ell");
    EXPECT_EQ(con.rowText(2).size(), 80u);
}

// Records where the cursor was shown, in screen coordinates.
class PresentRecorder : public ScriptedPlatform {
public:
    // Calls the base first, since the presents counter that the test reads is kept there.
    void present(const ScreenCells& cells, int column, int row) override {
        ScriptedPlatform::present(cells, column, row);
        shownColumn = column;
        shownRow = row;
        shownFirst = cells[0].character;
    }
    // Zero lies outside the 1-based screen coordinates, so it stands for a cursor not shown yet.
    int shownColumn = 0;
    int shownRow = 0;
    int shownFirst = 0;
};

// Writing alone does not present the screen; readKey, toneOn, toneOff and wait each present it
// once, which makes 4. The Z moves the cursor from window (3,2) to (4,2), shown as screen (13,6)
// because the window starts at (10,5).
TEST(ConsolePlatformCalls, KeyToneAndWaitShowTheModelFirst) {
    Console con;
    con.reset();
    PresentRecorder platform;
    con.attach(&platform);
    ASSERT_TRUE(con.setWindow(10, 5, 19, 8));
    ASSERT_TRUE(con.moveCursor(3, 2));
    con.write("Z");
    EXPECT_EQ(platform.presents, 0);

    platform.queueKeys({'k'});
    EXPECT_EQ(con.readKey(), 'k');
    EXPECT_EQ(platform.presents, 1);
    EXPECT_EQ(platform.shownColumn, 13);
    EXPECT_EQ(platform.shownRow, 6);

    con.toneOn(440);
    con.toneOff();
    con.wait(20);
    EXPECT_EQ(platform.presents, 4);
    ASSERT_EQ(platform.tones.size(), 2u);
    EXPECT_EQ(platform.tones[0].hertz, 440);
    // Turning the tone off is recorded as a tone of 0 hertz, so one beep leaves two entries.
    EXPECT_EQ(platform.tones[1].hertz, 0);
    EXPECT_EQ(platform.waits, std::vector<int>{20});

    con.noteText("note");
    con.problem(Severity::warning, "trouble");
    EXPECT_EQ(platform.notes, std::vector<std::string>{"note"});
    EXPECT_EQ(platform.problems, std::vector<std::string>{"trouble"});
    EXPECT_EQ(platform.problemSeverities, std::vector<Severity>{Severity::warning});
    // The console is declared before the platform and so is destroyed after it; detaching keeps it
    // from holding a pointer to a platform that is gone.
    con.attach(nullptr);
}

// Only the key has an answer to check. The other calls have no platform to reach and must simply
// return, so getting to the end of the test is their check.
TEST(ConsolePlatformCalls, WithoutPlatformKeysAreEscape) {
    Console con;
    con.attach(nullptr);
    con.reset();
    EXPECT_EQ(con.readKey(), keys::escape);
    con.write("\a");
    con.toneOn(250);
    con.wait(1);
    con.noteText("x");
    con.problem(Severity::error, "y");
}

TEST(ConsoleReset, BlankScreenWholeWindowAndCursor) {
    Console con;
    con.setWindow(5, 5, 10, 10);
    // The arguments are attribute, column and row. Position (7,9) does not fit in the earlier 6 by
    // 6 window, so it can hold only together with the window being widened.
    con.reset(0x1F, 7, 9);
    EXPECT_EQ(con.window(), TextWindow{});
    EXPECT_EQ(con.cursorColumn(), 7);
    EXPECT_EQ(con.cursorRow(), 9);
    EXPECT_EQ(con.attribute(), 0x1F);
    EXPECT_EQ(con.cell(80, 25), (Cell{' ', 0x1F}));
    con.reset();
}

// After the queued keys run out the answers go round in a cycle of five: escape, enter, escape, y,
// y. The sixth exhausted read is therefore escape again, and exhaustedReads counts these reads
// only.
TEST(ScriptedPlatformKeys, ExhaustedQueueAnswersEscapeEnterEscapeAndTwoY) {
    ScriptedConsole scripted;
    scripted.platform.queueText("a");
    scripted.platform.queueKey(ExtendedKey::f1);
    EXPECT_EQ(scripted.platform.pendingKeys(), 2u);
    EXPECT_EQ(scripted.console.readKey(), 'a');
    EXPECT_EQ(scripted.console.readKey(), ExtendedKey::f1);
    EXPECT_EQ(scripted.platform.exhaustedReads, 0);
    EXPECT_EQ(scripted.console.readKey(), keys::escape);
    EXPECT_EQ(scripted.console.readKey(), keys::enter);
    EXPECT_EQ(scripted.console.readKey(), keys::escape);
    EXPECT_EQ(scripted.console.readKey(), Key('y'));
    EXPECT_EQ(scripted.console.readKey(), Key('y'));
    EXPECT_EQ(scripted.console.readKey(), keys::escape);
    EXPECT_EQ(scripted.platform.exhaustedReads, 6);
}

TEST(ScriptedPlatformKeys, ScriptedConsoleShowsItsOwnConsole) {
    ScriptedConsole scripted;
    EXPECT_EQ(scripted.console.platform(), &scripted.platform);
}

}  // namespace

namespace {

// Each key read, an exhausted one included, keeps its own copy of the screen. The first copy still
// has a blank in its second cell although B is written there later. The cell index counts from 0
// along the top row.
TEST(ScriptedPlatformScreens, RecordsTheScreenShownAtEachKeyRead) {
    ScriptedConsole scripted;
    Console& con = scripted.console;
    con.write("A");
    scripted.platform.queueKeys({'x'});
    con.readKey();
    con.write("B");
    con.readKey();  // exhausted
    ASSERT_EQ(scripted.platform.screensAtKeys.size(), 2u);
    EXPECT_EQ(scripted.platform.screensAtKeys[0][0].character, 'A');
    EXPECT_EQ(scripted.platform.screensAtKeys[0][1].character, ' ');
    EXPECT_EQ(scripted.platform.screensAtKeys[1][1].character, 'B');
    EXPECT_EQ(scripted.platform.lastPresented, con.cells());
}

}  // namespace

namespace {

// Data bytes (names, typed characters) are shown as glyphs: no control code
// acts, but wrapping and scrolling still hold.
TEST(ConsoleGlyphs, ControlBytesAreStoredAsCellsAndOnlyWrappingActs) {
    ScriptedConsole scripted;
    Console& con = scripted.console;
    con.setWindow(11, 6, 15, 7);  // 5 columns, 2 rows
    // The literal is split before AB because A and B are hexadecimal digits and would otherwise be
    // read as part of the \x1b escape. The five control codes fill the first row, and AB wraps to
    // the second.
    con.writeGlyphs(std::string_view("\x07\x08\x0a\x0d\x1b" "AB", 7));
    EXPECT_EQ(scripted.platform.bells, 0);
    EXPECT_EQ(con.rowText(6, 11, 15), std::string("\x07\x08\x0a\x0d\x1b", 5));
    EXPECT_EQ(con.rowText(7, 11, 12), "AB");
    EXPECT_EQ(con.cursorColumn(), 3);
    EXPECT_EQ(con.cursorRow(), 2);
    // C, D and E complete the last row, the wrap scrolls ABCDE up, and F and G start the blanked
    // row.
    con.writeGlyphs("CDEFG");  // fills the last row: the window scrolls
    EXPECT_EQ(con.rowText(6, 11, 15), "ABCDE");
    EXPECT_EQ(con.rowText(7, 11, 15), "FG   ");
}

// The line feed is taken as text, unlike keys::enter, which ends the line. Four stored characters
// leave the cursor in column 5.
TEST(ConsoleGlyphs, ReadLineEchoesTypedControlCodesAsGlyphs) {
    ScriptedConsole scripted;
    scripted.platform.queueKeys({'\a', '\n', keys::escape, 'x', keys::enter});
    const std::string typed = readLine(scripted.console, 10);
    EXPECT_EQ(typed, std::string("\x07\x0a\x1bx"));
    EXPECT_EQ(scripted.platform.bells, 0);
    EXPECT_EQ(scripted.console.rowText(1, 1, 4), std::string("\x07\x0a\x1bx"));
    EXPECT_EQ(scripted.console.cursorColumn(), 5);
    EXPECT_EQ(scripted.console.cursorRow(), 1);
}

}  // namespace
