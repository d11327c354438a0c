#include "console/plain_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console_test_support.h"

namespace {

TEST(PlainPlatform, NotesBecomeTrimmedPrintableLines) {
    struct Case {
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"Moving wanderers...", "Moving wanderers...\n"},
        {"   Done.  \r\n", "Done.\n"},
        {"", ""},
        {" \t\r\n ", ""},
        {"a\x1b[31mb", "a?[31mb\n"},
        {"box \xC9\xCD\xBB bell \x07 csi \x9B", "box ??? bell ? csi ?\n"},
        {std::string("x\0y", 3), "x?y\n"},
    };
    for (const Case& c : cases) {
        Pipe out;
        Pipe err;
        PlainPlatform platform(out.writeEnd(), err.writeEnd());
        platform.noteText(c.text);
        EXPECT_EQ(out.take(), c.line) << c.text;
        EXPECT_EQ(err.take(), "");
    }
}

TEST(PlainPlatform, ProblemsGoToTheErrorOutputAtOnce) {
    Pipe out;
    Pipe err;
    PlainPlatform platform(out.writeEnd(), err.writeEnd());
    platform.problem("Cannot open TWPLAN.DAT");
    EXPECT_EQ(err.take(), "Cannot open TWPLAN.DAT\n");
    platform.problem("bad \x1b byte");
    EXPECT_EQ(err.take(), "bad ? byte\n");
    EXPECT_EQ(out.take(), "");
}

TEST(PlainPlatform, NoScreenNoKeysNoSound) {
    Pipe out;
    Pipe err;
    PlainPlatform platform(out.writeEnd(), err.writeEnd());
    ScreenCells cells{};
    cells[0] = Cell{'X', 0x1F};
    platform.present(cells, 1, 1);
    platform.bell();
    platform.toneOn(250);
    platform.wait(100);
    platform.toneOff();
    EXPECT_EQ(platform.readKey(), keys::escape);
    EXPECT_EQ(platform.readKey(), keys::escape);
    EXPECT_EQ(out.take(), "");
    EXPECT_EQ(err.take(), "");
}

}  // namespace
