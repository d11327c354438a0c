/*
 * Checks what a PlainPlatform writes to its two line outputs and what it answers when asked for a
 * key. Recording outputs stand in for the real streams, so the tests compare severities and
 * unformatted text, and an empty record proves that a call wrote nothing.
 */
#include "console/plain_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/line_output.h"

using namespace orbitrant;

namespace {

// The lines one stream received, with their severities.
class RecordedLines : public LineOutput {
public:
    // The defaulted comparison covers both fields, so a right text with a wrong severity fails.
    struct Line {
        Severity severity;
        std::string text;
        bool operator==(const Line&) const = default;
    };
    FileResult<> writeLine(Severity severity, std::string_view text) override {
        // Copies the text, since a string_view may point at a buffer that is gone when the test
        // compares.
        lines.push_back(Line{severity, std::string(text)});
        return {};
    }
    std::vector<Line> lines;
};

// The run's own lines go to the output, problems to the error output, each
// with its severity, as given: the line output gives them their form.
TEST(PlainPlatform, LinesGoToTheOutputAndProblemsToTheErrorOutput) {
    RecordedLines out;
    RecordedLines err;
    PlainPlatform platform(out, err);
    // Given without a severity, this line is expected as info.
    platform.line("Moved 2 wanderers, 0 of them recreated; KESTRUM.RPT written.");
    platform.line("ZORVELIX.DAT was rebuilt.", Severity::warning);
    // The ESC byte must arrive unchanged, since replacing control bytes is not this class's task.
    platform.problem(Severity::error, "a\x1b[31mb");
    platform.problem(Severity::warning, "busy");
    EXPECT_EQ(out.lines, (std::vector<RecordedLines::Line>{
                             {Severity::info, "Moved 2 wanderers, 0 of them recreated; KESTRUM.RPT written."},
                             {Severity::warning, "ZORVELIX.DAT was rebuilt."},
                         }));
    EXPECT_EQ(err.lines, (std::vector<RecordedLines::Line>{
                             {Severity::error, "a\x1b[31mb"},
                             {Severity::warning, "busy"},
                         }));
}

TEST(PlainPlatform, TheScreensTextIsNoPartOfTheLog) {
    RecordedLines out;
    RecordedLines err;
    PlainPlatform platform(out, err);
    platform.noteText("Moving wanderers...");
    EXPECT_TRUE(out.lines.empty());
    EXPECT_TRUE(err.lines.empty());
}

TEST(PlainPlatform, NoScreenNoKeysNoSound) {
    RecordedLines out;
    RecordedLines err;
    PlainPlatform platform(out, err);
    ScreenCells cells{};
    cells[0] = Cell{'X', 0x1F};
    platform.present(cells, 1, 1);
    platform.bell();
    platform.toneOn(250);
    platform.wait(100);
    platform.toneOff();
    // Read twice to show that the answer repeats and is not used up by the first read.
    EXPECT_EQ(platform.readKey(), keys::escape);
    EXPECT_EQ(platform.readKey(), keys::escape);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_TRUE(err.lines.empty());
}

}  // namespace
