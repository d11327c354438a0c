#include "console/plain_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "console_test_support.h"

using namespace orbitrant;

namespace {

// The lines of an unattended run: printable ASCII only, each on the output
// or the error output at once, with the local date and time in front
// unless told otherwise.
TEST(PlainPlatform, LinesArePrintableAndStampedWithTheLocalTime) {
    struct Case {
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"Moved 2 wanderers, 0 of them recreated; KESTRUM.RPT written.",
         "Moved 2 wanderers, 0 of them recreated; KESTRUM.RPT written.\n"},
        {"a\x1b[31mb", "a?[31mb\n"},
        {"box \xC9\xCD\xBB bell \x07 csi \x9B", "box ??? bell ? csi ?\n"},
        {std::string("x\0y", 3), "x?y\n"},
    };
    for (const Case& c : cases) {
        Pipe out;
        Pipe err;
        PlainPlatform stamped(PlainPlatform::Stamp::localTime, out.writeEnd(), err.writeEnd());
        const std::time_t before = std::time(nullptr);
        stamped.line(c.text);
        stamped.problem(Severity::error, c.text);
        const std::time_t after = std::time(nullptr);
        for (const std::string& written : {out.take(), err.take()}) {
            // "YYYY-MM-DD HH:MM:SS " of a moment during the call.
            ASSERT_GE(written.size(), 20u) << written;
            const std::string stamp = written.substr(0, 20);
            EXPECT_TRUE(stamp == localTimeStamp(before) || stamp == localTimeStamp(after)) << stamp;
            EXPECT_EQ(written.substr(20), c.line);
        }

        PlainPlatform plain(PlainPlatform::Stamp::none, out.writeEnd(), err.writeEnd());
        plain.line(c.text);
        EXPECT_EQ(out.take(), c.line);
        EXPECT_EQ(err.take(), "");
        plain.problem(Severity::warning, c.text);
        EXPECT_EQ(err.take(), c.line);
        EXPECT_EQ(out.take(), "");
    }
}

TEST(PlainPlatform, TimeStampIsLocalDateAndTime) {
    const std::time_t when = 1700000000;
    std::tm local{};
    ASSERT_NE(::localtime_r(&when, &local), nullptr);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    EXPECT_EQ(localTimeStamp(when), expected);
}

TEST(PlainPlatform, TheScreensTextIsNoPartOfTheLog) {
    Pipe out;
    Pipe err;
    PlainPlatform platform(PlainPlatform::Stamp::none, out.writeEnd(), err.writeEnd());
    platform.noteText("Moving wanderers...");
    EXPECT_EQ(out.take(), "");
    EXPECT_EQ(err.take(), "");
}

TEST(PlainPlatform, NoScreenNoKeysNoSound) {
    Pipe out;
    Pipe err;
    PlainPlatform platform(PlainPlatform::Stamp::none, out.writeEnd(), err.writeEnd());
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
