// The wanderer count on the menu screen and the report KESTRUM.RPT.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/console_stream.h"
#include "rules/report_file.h"
#include "rules/status_texts.h"
#include "screens/location_report.h"
#include "screens/move_screen.h"
#include "ops_fixture.h"
#include "support/faulty_file_access.h"

using namespace orbitrant;

namespace {

// Checks the location report and the wanderer count against files in a real directory and a
// scripted console. The report tests lay out planet slots with writeGame, call writeLocationReport
// and compare the outcome, the bytes of KESTRUM.RPT, the notes and the keys left unread; several
// first put a directory, a failing file operation or a foreign file in the way. The count tests
// call showWandererCount or drawWandererCount and read text and colours back from the screen
// cells. Files, notes and screen carry over from one call to the next within a test, so a later
// step often depends on what an earlier one left behind.
const std::string kHead =
    "\r\nOrbitrant Location Report\r\n\r\n"
    "Planet Name                                Sector\r\n"
    "------------------------------------------ ------\r\n";
// The same dashes end kHead and close the report, so a report without wanderers is exactly kHead +
// kRule.
const std::string kRule = "------------------------------------------ ------\r\n";

using ReportTest = OpsTest;

// Covers the choice of slots and the layout of a row in one byte-for-byte comparison. Ten slots go
// in and seven rows come out: slot 0, the destroyed wanderer and the planet without the marker
// drop out, and the rest keep slot order, so Zeta stands before Alpha.
TEST_F(ReportTest, ListsExistingWanderersInSlotOrder) {
    const std::string name41(41, 'N');
    PlanetRecord oversized = makeWanderer("Oversized", 5);
    // The stored length is a byte that may claim more than the name field holds. The row must stop
    // at 41 characters instead of reading on into the fields behind it.
    oversized.nameLength = 200;  // never more than 41 characters
    PlanetRecord binary = makeWanderer("", 8);
    // The explicit length 4 keeps the zero byte and what follows it; built from the bare literal,
    // the string would end after the A.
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

    // 9 letters and 32 zero bytes make the 41 characters that a length of 200 is cut to. The zeros
    // reach the report as they are, not turned into blanks.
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
    // Compared as a whole, so a row too many, a wrong order or a changed byte fails here. The
    // binary name fills its column by its length, zero byte included: 4 characters and 37 blanks
    // make 41.
    EXPECT_EQ(dir.readText("KESTRUM.RPT"), expected);
}

TEST_F(ReportTest, EmptyReportAndSilentForm) {
    writeGame({makeGamePlanet("Origin", 1)}, {RegenRecord{}});
    // Far longer than the new report, so old text left behind the new end would show in the
    // comparison.
    dir.writeText("KESTRUM.RPT", std::string(5000, 'x'));  // emptied first
    // This key must still be pending at the end: the silent form neither prompts nor reads one.
    platform().queueKeys({'a'});

    EXPECT_EQ(writeLocationReport(console(), dir.files(), ReportForm::silent).outcome, Outcome::done);
    EXPECT_EQ(dir.readText("KESTRUM.RPT"), kHead + kRule);
    EXPECT_TRUE(noted("Creating file: KESTRUM.RPT"));
    EXPECT_TRUE(noted("Done."));
    EXPECT_FALSE(noted("Press a key..."));
    EXPECT_EQ(platform().pendingKeys(), 1u);
}

// Two keys are queued and one must remain, which shows that the box waits for exactly one key and
// does not swallow input meant for the next screen.
TEST_F(ReportTest, InteractiveFormWaitsForOneKeyAndRestoresTheScreen) {
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 2)}, std::vector<RegenRecord>(2));
    screen() << moveTo(20, 6) << "under the box";
    // Taken after the text is written, so the comparison at the end also proves that the cells
    // covered by the box come back.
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
    // A directory under the report's name cannot be replaced by a file whatever the permissions,
    // so the failure also occurs when the tests run as root.
    std::filesystem::create_directory(dir.path() + "/KESTRUM.RPT");

    EXPECT_EQ(writeLocationReport(console(), dir.files(), ReportForm::silent).outcome, Outcome::failed);
    EXPECT_TRUE(noted("Cannot write KESTRUM.RPT: Is a directory."));
    EXPECT_FALSE(noted("Done."));

    // The interactive form waits for its key after a failure too, so that the message can be read;
    // one of the two keys stays.
    platform().queueKeys({'a', 'b'});
    EXPECT_EQ(writeLocationReport(console(), dir.files(), ReportForm::interactive).outcome, Outcome::failed);
    EXPECT_TRUE(noted("Press a key..."));
    EXPECT_EQ(platform().pendingKeys(), 1u);
}

// A move whose report cannot be written after the wanderers were moved
// says both in its box, which grows a row for the second line; its frame
// stays whole around them.
TEST_F(ReportTest, AMoveWhoseReportFailsSaysThatTheWanderersWereMoved) {
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 2)}, std::vector<RegenRecord>(2));
    std::filesystem::create_directory(dir.path() + "/KESTRUM.RPT");
    platform().queueKeys({'a', 'b'});

    // The move and its report are told apart in the summary: moved stays 1 although reportWritten
    // is false, since a failed report does not undo the move.
    const MoveSummary summary = moveWanderers(console(), dir.files(), random, MoveForm::interactive);
    EXPECT_EQ(summary.moved, 1);
    EXPECT_FALSE(summary.reportWritten);
    EXPECT_EQ(platform().pendingKeys(), 1u);
    // One snapshot is kept for each key read. The single one here shows the box as it stood while
    // the move waited.
    ASSERT_EQ(platform().screensAtKeys.size(), 1u);
    const ScreenCells& shown = platform().screensAtKeys[0];
    // Columns and rows count from 1, the cells from 0 in row order: with 80 columns, (17, 7) is
    // cell 6 * 80 + 16 = 496.
    const auto text = [&](int column, int row, std::size_t length) {
        std::string out;
        for (std::size_t i = 0; i < length; ++i) {
            out.push_back(static_cast<char>(shown[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1) + i].character));
        }
        return out;
    };
    const std::string failed = "Cannot write KESTRUM.RPT: Is a directory.";
    // The message has 41 characters and starts at column 17, two to the right of the frame at 15.
    // It ends at column 57, the blank is at 58 and the right frame at 15 + 41 + 3 = 59.
    const int right = 15 + static_cast<int>(failed.size()) + 3;  // a blank, then the frame
    EXPECT_EQ(text(17, 7, failed.size() + 2), failed + " \xBA");
    // The second line has 25 characters; taking off 24 instead leaves room for the blank before
    // the frame: 25 + 17 = 42, then the frame as the 43rd character.
    EXPECT_EQ(text(17, 8, failed.size() + 2), "The wanderers were moved." + std::string(failed.size() - 24, ' ') + "\xBA");
    EXPECT_EQ(text(17, 9, 14), "Press a key...");
    EXPECT_EQ(text(15, 10, 1), "\xC8") << "the bottom frame under them";
    EXPECT_EQ(text(right, 10, 1), "\xBC");
}

TEST_F(ReportTest, FailedWriteOfTheReportIsNeverShownAsDone) {
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 2)}, std::vector<RegenRecord>(2));
    FaultyFileAccess files(dir.access());
    files.shortenCall(FileOperation::writeAt, 0, 0, "KESTRUM");

    EXPECT_EQ(writeLocationReport(console(), dir.files().through(files), ReportForm::silent).outcome, Outcome::failed);
    const auto& notes = platform().notes;
    // The temporary file that failed is named, with the reason.
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const std::string& note) {
        // Only the two ends of the note are compared, because the middle of the temporary name
        // differs from run to run. rfind with position 0 tests for a prefix.
        return note.rfind("Cannot write KESTRUM.", 0) == 0 && note.find(".TMP: Input/output error.") != std::string::npos;
    })) << ::testing::PrintToString(notes);
    EXPECT_FALSE(noted("Done."));
}

// The report goes to a temporary file, is synced and is then renamed over the old one. Whichever
// of these steps fails, the old report must stay byte for byte.
TEST_F(ReportTest, AFailedWriteKeepsTheOldReportWhole) {
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 2)}, std::vector<RegenRecord>(2));
    const std::string old = "the report before\r\n";
    dir.writeText("KESTRUM.RPT", old);
    for (const FileOperation failing : {FileOperation::writeAt, FileOperation::sync, FileOperation::rename}) {
        // A new wrapper for each pass, so that the fault of one step does not carry over into the
        // next.
        FaultyFileAccess files(dir.access());
        files.failCall(failing, 0, "KESTRUM");
        EXPECT_EQ(writeLocationReport(console(), dir.files().through(files), ReportForm::silent).outcome, Outcome::failed);
        EXPECT_EQ(dir.readText("KESTRUM.RPT"), old);
    }
    // Looked at after all three failures: each run must have removed its own temporary file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".TMP"), std::string::npos) << entry.path();
    }
}

// What killed runs left under the report's temporary names: a report never
// takes one for its own (another run may be writing it); under the exclusive
// lock (the move's), regular files of the account's own in the random form
// go, and nothing else under such a name is opened, followed or removed.
TEST_F(ReportTest, TemporaryReportsThatKilledRunsLeftGoOnlyWhenTheyAreTheAccountsOwnFiles) {
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 2)}, std::vector<RegenRecord>(2));
    GameDirectory elsewhere;
    // The link's target lies in another directory, so following the link would show as a change
    // outside the game's files.
    elsewhere.writeText("TARGET", "not the program's");
    // The form that is cleaned up: 16 hexadecimal digits between KESTRUM. and .TMP. The five
    // digits of oldForm and the word NOTES do not match it.
    const std::string left = "KESTRUM.0123456789ABCDEF.TMP";
    const std::string link = "KESTRUM.1111111111111111.TMP";
    const std::string fifo = "KESTRUM.2222222222222222.TMP";
    const std::string folder = "KESTRUM.3333333333333333.TMP";
    const std::string otherAccounts = "KESTRUM.4444444444444444.TMP";
    const std::string oldForm = "KESTRUM.12345.TMP";
    dir.writeText(left, "left by a killed run");
    ASSERT_EQ(::symlink(elsewhere.at("TARGET").c_str(), dir.at(link).c_str()), 0);
    // A plain open of a FIFO waits for the other end, so code that opened this entry could hang
    // the test.
    ASSERT_EQ(::mkfifo(dir.at(fifo).c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.at(folder).c_str(), 0700), 0);
    dir.writeText(otherAccounts, "another account's");
    // Only root can give the file away. Without root it remains the account's own and has to go
    // like the first one, which is why the check below compares its existence with this flag.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(dir.at(otherAccounts).c_str(), 4242, 4242), 0);
    }
    dir.writeText(oldForm, "an earlier version's, or anybody's");
    dir.writeText("KESTRUM.NOTES.TMP", "not a report");

    EXPECT_EQ(writeLocationReport(console(), dir.files(), ReportForm::silent).outcome, Outcome::done);
    EXPECT_TRUE(dir.exists(left)) << "a report took another run's temporary file for a killed run's";
    // The caller supplies the listing. If it could not be read, the empty list would remove
    // nothing and the next check would fail.
    removeLeftReportFiles(dir.access(), dir.access().listDirectory("").valueOr({}));
    EXPECT_FALSE(dir.exists(left));
    struct stat entry {};
    // lstat looks at the entry itself; stat would follow the link and report on the target.
    ASSERT_EQ(::lstat(dir.at(link).c_str(), &entry), 0);
    EXPECT_TRUE(S_ISLNK(entry.st_mode));
    EXPECT_EQ(elsewhere.readText("TARGET"), "not the program's");
    ASSERT_EQ(::lstat(dir.at(fifo).c_str(), &entry), 0);
    EXPECT_TRUE(S_ISFIFO(entry.st_mode));
    ASSERT_EQ(::lstat(dir.at(folder).c_str(), &entry), 0);
    EXPECT_TRUE(S_ISDIR(entry.st_mode));
    EXPECT_EQ(dir.exists(otherAccounts), root) << "another account's file is left; the account's own goes";
    EXPECT_TRUE(dir.exists(oldForm));
    EXPECT_TRUE(dir.exists("KESTRUM.NOTES.TMP"));
}

// A report that a run as root makes or replaces belongs to the game's user,
// as TWPLAN.DAT does, with its permission bits.
TEST_F(ReportTest, NewReportTakesTheOwnerGroupAndModeOfThePlanetFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user; not tried here";
    }
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 2)}, std::vector<RegenRecord>(2));
    // Owner and group differ from each other and from root's, so swapped or untouched ids are
    // noticed.
    ASSERT_EQ(::chown(dir.at("TWPLAN.DAT").c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(dir.at("TWPLAN.DAT").c_str(), 0664), 0);
    // The old report belongs to root, which shows that the ids come from the planet file and not
    // from the report being replaced.
    dir.writeText("KESTRUM.RPT", "an old report of root's\r\n");
    EXPECT_EQ(writeLocationReport(console(), dir.files(), ReportForm::silent).outcome, Outcome::done);
    struct stat made {};
    ASSERT_EQ(::stat(dir.at("KESTRUM.RPT").c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, 4321u);
    EXPECT_EQ(made.st_gid, 8765u);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
    EXPECT_EQ(made.st_mode & 07777, 0664u);
}

// No game files are written here, so the store fails to open before any report is begun; the
// failure must still leave some note.
TEST_F(ReportTest, StoreThatCannotOpenWritesNoReport) {
    EXPECT_EQ(writeLocationReport(console(), dir.files(), ReportForm::silent).outcome, Outcome::failed);
    EXPECT_FALSE(dir.exists("KESTRUM.RPT"));
    EXPECT_FALSE(noted("Done."));
    EXPECT_FALSE(platform().notes.empty());
}

using CountTest = OpsTest;

// Puts three planets that do not count in front of the wanderers: slot 0, a destroyed one and one
// of the game's own. The result has wanderers + 3 slots, hence the 13, 12 and 4 regeneration
// records beside counts of 10, 9 and 1.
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
    // Row 9 is kept from before the call, to show that the box drawn during counting leaves
    // nothing there.
    const std::string boxRows = console().rowText(9);

    EXPECT_EQ(showWandererCount(console(), dir.files()).count, 10);
    EXPECT_TEXT_AT(1, 15, "Wanderers on file:10     ");
    EXPECT_EQ(console().cell(1, 15).attribute, 0x05);
    EXPECT_EQ(console().cell(19, 15).attribute, 0x0E);
    // The mask leaves out the blink bit, so only the colours are compared.
    EXPECT_EQ(console().attribute() & 0x7F, 0x0E);
    EXPECT_EQ(console().rowText(9), boxRows) << "the box is gone";

    // Going from 10 to 9 loses a digit: the 9 overwrites the 1 at column 19, and the 0 at column
    // 20 must be blanked or the row would read 90.
    writeGame(planetsWith(9), std::vector<RegenRecord>(12));
    EXPECT_EQ(showWandererCount(console(), dir.files()).count, 9);
    EXPECT_TEXT_AT(1, 15, "Wanderers on file:9      ");
}

TEST_F(CountTest, WarnsWhenThePlanetFileIsMissing) {
    EXPECT_EQ(showWandererCount(console(), dir.files()).count, 0);
    EXPECT_TEXT_AT(1, 15, "Wanderers on file:0     ");
    // The warning names the directory it looked in.
    const std::string warning = "TWPLAN.DAT was not found in " + dir.path() + ".";
    // A condition of the test itself: with a longer directory name the warning would take several
    // rows and the one-row comparison below would not apply.
    ASSERT_LE(warning.size(), 79u);
    EXPECT_TEXT_AT(1, 16, warning);
    EXPECT_EQ(console().cell(1, 16).attribute, 0x0C);
    EXPECT_EQ(console().attribute() & 0x7F, 0x0E) << "yellow on black left in force";

    writeGame(planetsWith(1), std::vector<RegenRecord>(4));
    EXPECT_EQ(showWandererCount(console(), dir.files()).count, 1);
    EXPECT_EQ(console().rowText(16, 1, 79), std::string(79, ' ')) << "the stale warning disappears";
    // Its second row, row 17, blanked as well: the cursor after its last
    // column, nothing wrapped to the next row.
    EXPECT_EQ(console().cursorRow(), 17);
    EXPECT_EQ(console().cursorColumn(), 80);
}

// A warning longer than a row is shown whole from row 16 down: cut at
// blanks, a name without blanks at the width, never in the last column nor
// past row 24; rows 16 and 17 are blanked where it leaves them free, and the
// first row under it is where the menu's notices may start.
TEST_F(CountTest, ALongWarningIsShownWholeOnTheRowsUnderTheCount) {
    // 13 + 47 = 60 characters: the name fits a row, but the whole warning of 28 + 60 + 1 = 89 does
    // not, so it is cut at the blank before the name.
    const std::string name60 = "/tmp/op2long/" + std::string(47, 'E');
    // 200 characters and the full stop need three rows of their own: 79, 79 and 43.
    const std::string name200 = "/srv/" + std::string(195, 'F');
    struct Case {
        std::string problem;
        std::vector<std::string> rows;  // rows 16 on
        // 16 plus the rows the warning really takes, not plus rows.size(), which also lists the
        // blanked ones. The last case would need ten rows; nine fit in 16 to 24, so it gives 25
        // and the rest is dropped.
        int firstRowBelow;
    };
    const Case cases[] = {
        {"", {"", ""}, 16},
        {"TWPLAN.DAT was not found in /srv/game.", {"TWPLAN.DAT was not found in /srv/game.", ""}, 17},
        {texts::noPlanetFileIn(name60), {"TWPLAN.DAT was not found in", name60 + "."}, 18},
        {texts::noPlanetFileIn(name200),
         {"TWPLAN.DAT was not found in", name200.substr(0, 79), name200.substr(79, 79), name200.substr(158) + "."},
         20},
        {std::string(79 * 10, 'x'), std::vector<std::string>(9, std::string(79, 'x')), 25},
    };
    // The cases share one screen, so each has to set up the rows again before it draws.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        // What an earlier, longer warning left is blanked by the menu from
        // row 18 down; rows 16 and 17 are the count's own.
        screen() << moveTo(1, 16) << std::string(79, '#') << moveTo(1, 17) << std::string(79, '#');
        for (int row = 18; row <= 25; ++row) screen() << moveTo(1, row) << std::string(79, ' ');
        // Without a count the row shows a question mark, whether or not there is a problem to
        // tell.
        EXPECT_EQ(drawWandererCount(console(), std::nullopt, c.problem), c.firstRowBelow);
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            std::string expected = c.rows[i];
            // Filled to 80 although text stops at 79, so this also checks that the last column
            // stays blank.
            expected.resize(80, ' ');
            EXPECT_EQ(console().rowText(16 + static_cast<int>(i)), expected) << "row " << 16 + i;
        }
        for (int row = 16 + static_cast<int>(c.rows.size()); row <= 25; ++row) {
            EXPECT_EQ(console().rowText(row), std::string(80, ' ')) << "row " << row;
        }
        EXPECT_EQ(console().rowText(15, 1, 19), "Wanderers on file:?");
    }
}

}  // namespace
