/*
 * Checks the stream layer over the console: colour arithmetic on the attribute byte, text and
 * number insertion, and the manipulators for cursor, window and clearing. Each insertion acts on
 * the console at once and in order, so the tests read the result back from its attribute, cells
 * and cursor. Inserted text is also passed to the platform as notes, which the scripted platform
 * records.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "console/console_stream.h"
#include "support/scripted_platform.h"

using namespace orbitrant;

namespace {

// In the attribute byte bits 0 to 3 are the foreground, bits 4 to 6 the background and bit 7
// blink. A foreground colour replaces the low four bits and blink, so 0x8E on 0x9F gives 0x9E and
// 2 on 0x9F gives 0x12. A background colour uses its low three bits and keeps the rest, so 9 on
// 0x0E gives 0x1E.
struct AttributeCase {
    const char* name;
    std::uint8_t start;
    // Says which manipulator receives first; second, when not negative, goes to the other one.
    bool foregroundFirst;
    int first;
    int second;  // applied with the other manipulator; -1 for none
    std::uint8_t expected;
};

void PrintTo(const AttributeCase& c, std::ostream* out) { *out << c.name; }

// Each case applies one manipulator, then optionally the other one.
const AttributeCase kAttributeCases[] = {
    {"BackgroundThenForeground", 0x07, false, 1, 14, 0x1E},
    {"ForegroundKeepsBackground", 0x1F, true, 10, -1, 0x1A},
    {"ForegroundTakesBlinkFromColour", 0x9F, true, 0x8E, -1, 0x9E},
    {"ForegroundDropsOldBlink", 0x9F, true, 2, -1, 0x12},
    {"ForegroundIgnoresBitsFourToSix", 0x00, true, 0x7F, -1, 0x0F},
    {"BackgroundKeepsForegroundAndBlink", 0x8E, false, 5, -1, 0xDE},
    {"BackgroundUsesThreeBits", 0x0E, false, 9, -1, 0x1E},
    {"BackgroundZero", 0x1E, false, 0, -1, 0x0E},
};

class AttributeArithmetic : public ::testing::TestWithParam<AttributeCase> {
protected:
    ScriptedConsole scripted;
    // Declared after scripted because members are initialised in declaration order and the stream
    // is built on that console.
    ConsoleStream out{scripted.console};
    Console& console() { return scripted.console; }
    ConsoleStream& screen() { return out; }
};

TEST_P(AttributeArithmetic, ThroughTheStream) {
    const AttributeCase& c = GetParam();
    console().setAttribute(c.start);
    if (c.foregroundFirst) {
        screen() << foreground(c.first);
        if (c.second >= 0) {
            screen() << background(c.second);
        }
    } else {
        screen() << background(c.first);
        if (c.second >= 0) {
            screen() << foreground(c.second);
        }
    }
    EXPECT_EQ(console().attribute(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(ConsoleStream, AttributeArithmetic, ::testing::ValuesIn(kAttributeCases),
                         [](const ::testing::TestParamInfo<AttributeCase>& info) { return info.param.name; });

// From the initial 0x07, blue makes 0x17 and yellow 0x1E; black then clears only the background.
// The last two checks apply the same arithmetic directly, without a stream.
TEST(ConsoleStreamAttribute, ForegroundAfterBackgroundThenBackgroundZero) {
    ScriptedConsole scripted;
    ConsoleStream out(scripted.console);
    out << background(colours::blue) << foreground(colours::yellow);
    EXPECT_EQ(scripted.console.attribute(), 0x1E);
    out << background(colours::black);
    EXPECT_EQ(scripted.console.attribute(), 0x0E);
    EXPECT_EQ(withForeground(0x17, 14), 0x1E);
    EXPECT_EQ(withBackground(0x1E, 0), 0x0E);
}

class ConsoleStreamOutput : public ::testing::Test {
protected:
    ScriptedConsole scripted;
    Console& con = scripted.console;
    ConsoleStream out{scripted.console};
};

// Console::write keeps the column on a line feed, but the stream also returns to column 1, both
// inside a string and for a single character.
TEST_F(ConsoleStreamOutput, LineFeedComesWithCarriageReturn) {
    out << moveTo(5, 3) << "ab\ncd" << '\n' << 'e';
    EXPECT_EQ(con.rowText(3, 5, 6), "ab");
    EXPECT_EQ(con.rowText(4, 1, 2), "cd");
    EXPECT_EQ(con.rowText(5, 1, 1), "e");
    EXPECT_EQ(con.cursorColumn(), 2);
    EXPECT_EQ(con.cursorRow(), 5);
}

TEST_F(ConsoleStreamOutput, EndLineGoesToColumnOneOfNextRow) {
    out << moveTo(10, 2) << "x" << endLine;
    EXPECT_EQ(con.cursorColumn(), 1);
    EXPECT_EQ(con.cursorRow(), 3);
}

// A string is noted whole, even when it is empty or holds a line feed; single characters and
// endLine add no note.
TEST_F(ConsoleStreamOutput, TextIsNotedOnceAsInserted) {
    out << "Moving wanderers..." << 'x' << endLine << std::string("a\nb") << std::string_view("");
    EXPECT_EQ(scripted.platform.notes, (std::vector<std::string>{"Moving wanderers...", "a\nb", ""}));
}

TEST_F(ConsoleStreamOutput, NumbersInDecimal) {
    struct NumberCase {
        int value;
        const char* text;
    };
    // INT_MIN is included because its magnitude does not fit in an int.
    const NumberCase cases[] = {{0, "0"}, {7, "7"}, {-50, "-50"}, {2147483647, "2147483647"}, {INT_MIN, "-2147483648"}};
    for (const NumberCase& c : cases) {
        // Blanks what the previous number left and homes the cursor. The longest text has 11
        // characters, so comparing 12 columns also shows that nothing follows the number.
        con.clearWindow();
        out << c.value;
        EXPECT_EQ(con.rowText(1, 1, 12), (std::string(c.text) + std::string(12 - std::string(c.text).size(), ' ')));
    }
    con.clearWindow();
    out << static_cast<short>(-32768) << ' ' << static_cast<short>(12);
    EXPECT_EQ(con.rowText(1, 1, 9), "-32768 12");
}

TEST_F(ConsoleStreamOutput, ManipulatorsApplyLeftToRight) {
    // The colours have to come before clearWindow, which blanks in the attribute of that moment,
    // 0x1F. The later light green affects only the text, giving 0x1A.
    out << setWindow(20, 10, 39, 14) << foreground(colours::white) << background(colours::blue) << clearWindow
        << moveTo(2, 2) << foreground(colours::lightGreen) << "Done.";
    EXPECT_EQ(con.window(), (TextWindow{20, 10, 39, 14}));
    EXPECT_EQ(con.cell(20, 10), (Cell{' ', 0x1F}));
    EXPECT_EQ(con.cell(39, 14), (Cell{' ', 0x1F}));
    EXPECT_EQ(con.cell(19, 10), (Cell{' ', 0x07}));
    EXPECT_EQ(con.cell(21, 11), (Cell{'D', 0x1A}));
    EXPECT_EQ(con.rowText(11, 21, 25), "Done.");
    // A position outside the window is ignored.
    out << moveTo(21, 1) << "!";
    EXPECT_EQ(con.cell(26, 11), (Cell{'!', 0x1A}));
    // So is a window off the screen.
    out << setWindow(1, 1, 81, 25);
    EXPECT_EQ(con.window(), (TextWindow{20, 10, 39, 14}));
}

}  // namespace
