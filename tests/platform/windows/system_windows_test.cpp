// What the program asks of Windows besides files, and the temporary reports
// that killed runs left.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/system.h"
#include "rules/report_file.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

TEST(WindowsSystem, TellsItsProcessAndPageSize) {
    EXPECT_GT(processId(), 0);
    EXPECT_GT(pageSize(), 0);
    EXPECT_TRUE(randomBits().has_value());
}

// What killed runs left under the report's temporary names goes under the
// move's lock, when it is a file of the random form; a folder under such a
// name, or a name of another form, stays.
TEST(WindowsSystem, TemporaryReportsThatKilledRunsLeftAreRemoved) {
    GameDirectory dir;
    dir.writeText("KESTRUM.0123456789ABCDEF.TMP", "left by a killed run");
    dir.writeText("KESTRUM.1234.TMP", "an earlier version's");
    ASSERT_TRUE(std::filesystem::create_directory(dir.at("KESTRUM.1111111111111111.TMP")));
    removeLeftReportFiles(dir.access(), dir.access().listDirectory("").valueOr({}));
    EXPECT_FALSE(dir.exists("KESTRUM.0123456789ABCDEF.TMP"));
    EXPECT_TRUE(dir.exists("KESTRUM.1234.TMP"));
    EXPECT_TRUE(dir.exists("KESTRUM.1111111111111111.TMP"));
}

}  // namespace
