// The wanderer count on the menu screen and the report KESTRUM.RPT.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/console_stream.h"
#include "screens/location_report.h"
#include "ops_fixture.h"
#include "support/faulty_file_access.h"

using namespace orbitrant;

namespace {

const std::string kHead =
    "\r\nOrbitrant Location Report\r\n\r\n"
    "Planet Name                                Sector\r\n"
    "------------------------------------------ ------\r\n";
const std::string kRule = "------------------------------------------ ------\r\n";

using ReportTest = OpsTest;

TEST_F(ReportTest, ListsExistingWanderersInSlotOrder) {
    const std::string name41(41, 'N');
    PlanetRecord oversized = makeWanderer("Oversized", 5);
    oversized.nameLength = 200;  // never more than 41 characters
    PlanetRecord binary = makeWanderer("", 8);
    binary.setName(std::string("A\0\x81z", 4), false);
    PlanetRecord extraBytes = makeWanderer("Not alone", 3);
    extraBytes.creatorText[19] = 'Q';  // byte 62 not zero: still listed
    writeGame(
        {
            makeWanderer("Slot zero", 1),          // slot 0 never listed
            makeWanderer("Zeta", 7),               // listed first, whatever the name
            makeWanderer(name41, 1000),            // exactly 41 characters
            makeWanderer("Destroyed", 4, 0),       // not listed
            makeGamePlanet("Their own", 6),        // no marker: not listed
            makeWanderer("", 12345),               // empty name
            oversized, binary, extraBytes,
            makeWanderer("Alpha", -3),
        },
        std::vector<RegenRecord>(10));

    EXPECT_EQ(writeLocationReport(console(), dir.files(), ReportForm::silent).outcome, Outcome::done);

    std::string oversizedName = "Oversized";
    oversizedName.append(32, '\0');  // the stored text bytes after the name
    const std::string expected = kHead +
                                 "Zeta                                           7\r\n" +
                                 name41 + "   1000\r\n" +
                                 std::string(44, ' ') + "12345\r\n" +
                                 oversizedName + "      5\r\n" +
                                 std::string("A\0\x81z", 4) + std::string(37, ' ') + "      8\r\n" +
                                 "Not alone                                      3\r\n" +
                                 "Alpha                                         -3\r\n" + kRule;
    EXPECT_EQ(dir.readText("KESTRUM.RPT"), expected);
}

TEST_F(ReportTest, EmptyReportAndSilentForm) {
    writeGame({makeGamePlanet("Origin", 1)}, {RegenRecord{}});
    dir.writeText("KESTRUM.RPT", std::string(5000, 'x'));  // emptied first
    platform().queueKeys({'a'});

    EXPECT_EQ(writeLocationReport(console(), dir.files(), ReportForm::silent).outcome, Outcome::done);
    EXPECT_EQ(dir.readText("KESTRUM.RPT"), kHead + kRule);
    EXPECT_TRUE(noted("Creating file: KESTRUM.RPT"));
    EXPECT_TRUE(noted("Done."));
    EXPECT_FALSE(noted("Press a key..."));
    EXPECT_EQ(platform().pendingKeys(), 1u);
}

TEST_F(ReportTest, InteractiveFormWaitsForOneKeyAndRestoresTheScreen) {
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 2)}, std::vector<RegenRecord>(2));
    screen() << moveTo(20, 6) << "under the box";
    const ScreenCells before = console().cells();
    platform().queueKeys({'a', 'b'});

    EXPECT_EQ(writeLocationReport(console(), dir.files(), ReportForm::interactive).outcome, Outcome::done);
    EXPECT_TRUE(noted("Done."));
    EXPECT_TRUE(noted("Press a key..."));
    EXPECT_EQ(platform().pendingKeys(), 1u);
    EXPECT_TRUE(console().cells() == before);
}

TEST_F(ReportTest, UnwritableReportIsNeverShownAsDone) {
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 2)}, std::vector<RegenRecord>(2));
    std::filesystem::create_directory(dir.path() + "/KESTRUM.RPT");

    EXPECT_EQ(writeLocationReport(console(), dir.files(), ReportForm::silent).outcome, Outcome::failed);
    EXPECT_TRUE(noted("Cannot write KESTRUM.RPT: Is a directory."));
    EXPECT_FALSE(noted("Done."));

    platform().queueKeys({'a', 'b'});
    EXPECT_EQ(writeLocationReport(console(), dir.files(), ReportForm::interactive).outcome, Outcome::failed);
    EXPECT_TRUE(noted("Press a key..."));
    EXPECT_EQ(platform().pendingKeys(), 1u);
}

TEST_F(ReportTest, FailedWriteOfTheReportIsNeverShownAsDone) {
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 2)}, std::vector<RegenRecord>(2));
    FaultyFileAccess files(dir.access());
    files.shortenCall(FileOperation::writeAt, 0, 0, "KESTRUM");

    EXPECT_EQ(writeLocationReport(console(), dir.files().through(files), ReportForm::silent).outcome, Outcome::failed);
    const auto& notes = platform().notes;
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const std::string& note) {
        return note.rfind("Cannot write KESTRUM.RPT: ", 0) == 0;
    })) << "the report's failure is said with its reason";
    EXPECT_FALSE(noted("Done."));
}

TEST_F(ReportTest, AFailedWriteKeepsTheOldReportWhole) {
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 2)}, std::vector<RegenRecord>(2));
    const std::string old = "the report before\r\n";
    dir.writeText("KESTRUM.RPT", old);
    for (const FileOperation failing : {FileOperation::writeAt, FileOperation::sync, FileOperation::rename}) {
        FaultyFileAccess files(dir.access());
        files.failCall(failing, 0, "KESTRUM");
        EXPECT_EQ(writeLocationReport(console(), dir.files().through(files), ReportForm::silent).outcome, Outcome::failed);
        EXPECT_EQ(dir.readText("KESTRUM.RPT"), old);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".TMP"), std::string::npos) << entry.path();
    }
}

TEST_F(ReportTest, TemporaryReportsOfRunsThatAreGoneAreRemoved) {
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 2)}, std::vector<RegenRecord>(2));
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string ofAGoneRun = "KESTRUM." + std::to_string(gone) + ".TMP";
    const std::string ofALiveRun = "KESTRUM." + std::to_string(::getppid()) + ".TMP";
    dir.writeText(ofAGoneRun, "left by a killed run");
    dir.writeText(ofALiveRun, "being written");
    dir.writeText("KESTRUM.NOTES.TMP", "not a report");

    EXPECT_EQ(writeLocationReport(console(), dir.files(), ReportForm::silent).outcome, Outcome::done);
    EXPECT_FALSE(dir.exists(ofAGoneRun));
    EXPECT_TRUE(dir.exists(ofALiveRun));
    EXPECT_TRUE(dir.exists("KESTRUM.NOTES.TMP"));
}

// A report that a run as root makes or replaces belongs to the game's user,
// as TWPLAN.DAT does, with its permission bits.
TEST_F(ReportTest, NewReportTakesTheOwnerGroupAndModeOfThePlanetFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user; not tried here";
    }
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 2)}, std::vector<RegenRecord>(2));
    ASSERT_EQ(::chown(dir.at("TWPLAN.DAT").c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(dir.at("TWPLAN.DAT").c_str(), 0664), 0);
    dir.writeText("KESTRUM.RPT", "an old report of root's\r\n");
    EXPECT_EQ(writeLocationReport(console(), dir.files(), ReportForm::silent).outcome, Outcome::done);
    struct stat made {};
    ASSERT_EQ(::stat(dir.at("KESTRUM.RPT").c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, 4321u);
    EXPECT_EQ(made.st_gid, 8765u);
    EXPECT_EQ(made.st_mode & 07777, 0664u);
}

TEST_F(ReportTest, StoreThatCannotOpenWritesNoReport) {
    EXPECT_EQ(writeLocationReport(console(), dir.files(), ReportForm::silent).outcome, Outcome::failed);
    EXPECT_FALSE(dir.exists("KESTRUM.RPT"));
    EXPECT_FALSE(noted("Done."));
    EXPECT_FALSE(platform().notes.empty());
}

using CountTest = OpsTest;

std::vector<PlanetRecord> planetsWith(int wanderers) {
    std::vector<PlanetRecord> planets = {makeWanderer("Slot zero", 1), makeWanderer("Destroyed", 2, 0),
                                         makeGamePlanet("Theirs", 3)};
    for (int i = 0; i < wanderers; ++i) {
        planets.push_back(makeWanderer("W" + std::to_string(i), 4));
    }
    return planets;
}

TEST_F(CountTest, WritesTheCountAndBlanksAnOldDigit) {
    writeGame(planetsWith(10), std::vector<RegenRecord>(13));
    const std::string boxRows = console().rowText(9);

    EXPECT_EQ(showWandererCount(console(), dir.files()), 10);
    EXPECT_TEXT_AT(1, 15, "Wanderers on file:10     ");
    EXPECT_EQ(console().cell(1, 15).attribute, 0x05);
    EXPECT_EQ(console().cell(19, 15).attribute, 0x0E);
    EXPECT_EQ(console().attribute() & 0x7F, 0x0E);
    EXPECT_EQ(console().rowText(9), boxRows) << "the box is gone";

    writeGame(planetsWith(9), std::vector<RegenRecord>(12));
    EXPECT_EQ(showWandererCount(console(), dir.files()), 9);
    EXPECT_TEXT_AT(1, 15, "Wanderers on file:9      ");
}

TEST_F(CountTest, WarnsWhenThePlanetFileIsMissing) {
    EXPECT_EQ(showWandererCount(console(), dir.files()), 0);
    EXPECT_TEXT_AT(1, 15, "Wanderers on file:0     ");
    // The warning names the directory it looked in.
    const std::string warning = "TWPLAN.DAT was not found in " + dir.path() + ".";
    ASSERT_LE(warning.size(), 79u);
    EXPECT_TEXT_AT(1, 16, warning);
    EXPECT_EQ(console().cell(1, 16).attribute, 0x0C);
    EXPECT_EQ(console().attribute() & 0x7F, 0x0E) << "yellow on black left in force";

    writeGame(planetsWith(1), std::vector<RegenRecord>(4));
    EXPECT_EQ(showWandererCount(console(), dir.files()), 1);
    EXPECT_EQ(console().rowText(16, 1, 79), std::string(79, ' ')) << "the stale warning disappears";
    EXPECT_EQ(console().cursorRow(), 16) << "nothing wrapped to the next row";
}

}  // namespace
