/*
 * Pins down the exact bytes of the escape sequences sent to a terminal, and the search for a
 * cursor report in what comes back. The output tests compare whole strings, so an extra or a
 * missing parameter fails even where a terminal would treat both forms alike. The report test also
 * checks the offsets, which tell a caller which bytes belong to the report and which are other
 * input.
 */
#include "console/escape_sequences.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace orbitrant;

namespace {

// The joined sequences, byte for byte: the give-back order (colours and a
// blank screen, cursor, keypad, alternate screen last) is what leaves the
// shell's screen clean.
TEST(EscapeSequences, JoinedSequencesHoldTheirPartsInOrder) {
    struct Case {
        const char* name;
        std::string_view sequence;
        std::string_view bytes;
    };
    // enterScreen switches to the alternate screen before it clears, so the clearing does not
    // touch the shell's text.
    const Case cases[] = {
        {"clearScreen", escapes::clearScreen, "\x1b[0m\x1b[H\x1b[2J"},
        {"keypadOff", escapes::keypadOff, "\x1b[?1l\x1b>"},
        {"enterScreen", escapes::enterScreen, "\x1b[?1049h\x1b[0m\x1b[H\x1b[2J\x1b[?25h"},
        {"leaveScreen", escapes::leaveScreen, "\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?1l\x1b>\x1b[?1049l"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.sequence, c.bytes) << c.name;
    }
}

TEST(EscapeSequences, CursorPositionLeavesDefaultsOut) {
    struct Case {
        int row;
        int column;
        const char* bytes;
    };
    // A missing number means 1 to the terminal. Column 1 can therefore go, and row 1 too when the
    // column goes with it, but row 1 with column 12 stays as "1;12".
    const Case cases[] = {
        {1, 1, "\x1b[H"},
        {7, 1, "\x1b[7H"},
        {1, 12, "\x1b[1;12H"},
        {7, 12, "\x1b[7;12H"},
        {25, 80, "\x1b[25;80H"},
    };
    for (const Case& c : cases) {
        // The leading "x" shows that the function appends and keeps what the string already holds.
        std::string out = "x";
        escapes::appendCursorPosition(out, c.row, c.column);
        EXPECT_EQ(out, std::string("x") + c.bytes) << c.row << "," << c.column;
    }
}

TEST(EscapeSequences, CursorForwardLeavesOneOut) {
    struct Case {
        int columns;
        const char* bytes;
    };
    const Case cases[] = {{1, "\x1b[C"}, {2, "\x1b[2C"}, {79, "\x1b[79C"}};
    for (const Case& c : cases) {
        std::string out;
        escapes::appendCursorForward(out, c.columns);
        EXPECT_EQ(out, c.bytes) << c.columns;
    }
}

TEST(EscapeSequences, ColoursNameOnlyWhatIsGiven) {
    struct Case {
        int foreground;
        int background;
        const char* bytes;
    };
    // -1 stands for a colour not given. With neither given nothing may be appended, since a bare
    // ESC [ m would reset the colours.
    const Case cases[] = {
        {93, 44, "\x1b[93;44m"},
        {30, -1, "\x1b[30m"},
        {-1, 40, "\x1b[40m"},
        {-1, -1, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        escapes::appendColours(out, c.foreground, c.background);
        EXPECT_EQ(out, c.bytes) << c.foreground << "/" << c.background;
    }
}

TEST(EscapeSequences, CursorReportIsFoundAmongOtherBytes) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<escapes::CursorReport> report;
    };
    using R = escapes::CursorReport;
    // `begin` is the offset of ESC and `end` is one past the R: after two typed letters, the six
    // bytes of ESC [ 3 ; 4 R span 2 to 8. A row of 123456 is held to 9999.
    const Case cases[] = {
        {"alone", "\x1b[5;10R", R{0, 7, 5, 10}},
        {"keys around it", "ab\x1b[3;4R\x1b[D", R{2, 8, 3, 4}},
        {"after a key sequence", "\x1b[D\x1b[12;34R", R{3, 11, 12, 34}},
        {"huge numbers", "\x1b[123456;7R", R{0, 11, 9999, 7}},
        {"Shift+F3 looks the same: taken as a report", "\x1b[1;2Rx", R{0, 6, 1, 2}},
        {"no column", "\x1b[5R", std::nullopt},
        {"empty column", "\x1b[5;R", std::nullopt},
        {"empty row", "\x1b[;5R", std::nullopt},
        {"private", "\x1b[?5;10R", std::nullopt},
        {"three numbers", "\x1b[1;2;3R", std::nullopt},
        {"unfinished", "\x1b[5;10", std::nullopt},
        {"other final", "\x1b[5;10H", std::nullopt},
        {"lone ESC", "\x1b", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<escapes::CursorReport> found = escapes::findCursorReport(c.text);
        // This has to be an ASSERT: the comparisons below read c.report, which is empty when no
        // report is expected.
        ASSERT_EQ(found.has_value(), c.report.has_value());
        if (found) {
            EXPECT_EQ(found->begin, c.report->begin);
            EXPECT_EQ(found->end, c.report->end);
            EXPECT_EQ(found->row, c.report->row);
            EXPECT_EQ(found->column, c.report->column);
        }
    }
}

}  // namespace
