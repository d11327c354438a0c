// The real program in tmux at 80x25, driven through its operations as the
// game's operator drives them: the screen read back with capture-pane, the
// data files read back byte by byte.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/live_game_support.h"
#include "e2e/operations_support.h"
#include "support/foreign_lock.h"

using namespace orbitrant;
using orbitrant::live_game::linesOf;

namespace {

using namespace operations_e2e;

// Plays the operator's part against the real program and judges it by two results, the screen and
// the bytes of the data files. Before a test body runs, the fixture writes a planet file and a
// sector count into a game directory; the test then drives a tmux session by keys or runs the
// program unattended. The records in planets describe the files as written, so a test usually
// copies them, changes what the operation should change and compares the whole file. Menu tests
// call startMenu first, because it creates session and records the screen that backAtMenu later
// expects.
class OperationsEndToEnd : public ::testing::Test {
protected:
    // Declared before session and so destroyed after it: members go in reverse order, and the tmux
    // session runs in this directory.
    GameDirectory dir;
    // What writeGame stores, and the base from which tests build the expected file. Changing it
    // alone does nothing to the files on disk.
    std::vector<PlanetRecord> planets = standardPlanets();
    std::unique_ptr<TmuxSession> session;
    std::string menu;  // the menu screen as first drawn

    // Runs before each test body, so a test that changes planets has to call writeGame again to
    // bring the files in line.
    void SetUp() override { writeGame(); }

    // ZORVELIX.DAT is left out on purpose: a test that wants settings in place writes them itself,
    // and the others see how the program behaves without that file.
    void writeGame() const {
        dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
        dir.writeFile("TWCFIG.DAT", configFileBytes(kSectors));
    }

    // Reads the file anew at each call, so a test has to take its copy after the operation has
    // finished, which it knows from the screen or from the exit status.
    Bytes planetFile() const { return dir.readFile("TWPLAN.DAT"); }
    Bytes regenFile() const { return dir.readFile("ZORVELIX.DAT"); }

    // Starts the program in tmux (`rest`: what follows its name on the shell
    // command line) and waits for the menu with its count.
    void startMenu(int count = 3, const std::string& rest = "") {
        // The program's path is quoted but rest is not, so rest can hold shell syntax such as ";
        // echo ..." as well as arguments.
        session = std::make_unique<TmuxSession>(shellQuote(programPath()) + rest, dir.path());
        ASSERT_TRUE(session->waitFor("Select ([ESC] to Exit):")) << session->screenText();
        ASSERT_TRUE(session->waitFor("Wanderers on file:" + std::to_string(count))) << session->screenText();
        // The text can be complete while the cursor is still on its way; a key or a capture before
        // it rests at the prompt could meet a half-finished screen.
        ASSERT_TRUE(atPrompt()) << session->screenText();
        // Stored only after the three waits have succeeded, so menu is a finished screen that
        // later comparisons can demand character for character.
        menu = session->screenText();
    }

    // The cursor at (column, row), read without throwing while tmux is busy.
    bool cursorAt(int column, int row) const {
        // tmux counts columns and rows from 0, the tests from 1. cursorAt(24, 13) therefore
        // compares with "23,12" and the newline that ends the tmux output.
        const std::string where =
            session->tmux("display-message -p -t " + session->target() + " '#{cursor_x},#{cursor_y}'");
        return where == std::to_string(column - 1) + "," + std::to_string(row - 1) + "\n";
    }

    bool atPrompt() const { return waitUntil([&] { return cursorAt(24, 13); }); }

    // Waits until the menu screen is back exactly as `expected`, with the
    // cursor after the prompt.
    bool backAtMenu(const std::string& expected) const {
        // Text and cursor are tested in the same poll, since a box can be gone from the screen
        // before the cursor has returned to the prompt.
        return waitUntil([&] { return session->screenText() == expected && cursorAt(24, 13); });
    }

    // The screen's text at (column, row), `length` characters.
    std::string at(int column, int row, std::size_t length) const {
        // columnsOf takes the last column inclusively, hence the minus 1: at(17, 7, 4) reads
        // columns 17 to 20.
        return columnsOf(rowOf(*session, row), column, column + static_cast<int>(length) - 1);
    }
    // For text that changes in place after a key. It polls exactly as many columns as text has, so
    // trailing blanks in text also wait for old characters to be wiped.
    bool waitAt(int column, int row, const std::string& text) const {
        return waitUntil([&] { return at(column, row, text.size()) == text; });
    }

    // Runs `orbitrant <arguments>` without a terminal, as cron does; standard
    // output is returned, the error output left in `errors`.
    std::string runPiped(const std::string& arguments, int& status, std::string& errors) const {
        // The file lies beside the game directory, not in it, so the program never finds it among
        // the game's files. The process id keeps test processes that run at the same time apart.
        const std::string errorFile = dir.path() + "/../" + "orbitrant-e2e-errors-" + std::to_string(::getpid());
        // Input comes from /dev/null and the output goes to a pipe, so neither is a terminal. The
        // error output goes to a file, which lets a test check the two streams separately.
        const std::string output = runCommand("cd " + shellQuote(dir.path()) + " && " + shellQuote(programPath()) +
                                                  " " + arguments + " </dev/null 2>" + shellQuote(errorFile),
                                              &status);
        errors = dir.readText(errorFile);
        // Removed after reading, as it lies outside the game directory and would otherwise stay
        // behind.
        std::remove(errorFile.c_str());
        return output;
    }
};

// The length of text sets how many columns are compared, so "3 planets created. " with its last
// blank also demands that nothing follows the full stop. Being a macro, it reports a failure at
// the line of the test that used it. It evaluates text twice.
#define EXPECT_AT(column, row, text) EXPECT_EQ(at((column), (row), std::string(text).size()), (text))

// ---- G: the location report ----------------------------------------------

TEST_F(OperationsEndToEnd, LocationReportListsTheWanderersAndGivesTheMenuBack) {
    // Content unlike a real report: the exact comparison below fails if the program appends to the
    // old file or leaves it alone.
    dir.writeText("KESTRUM.RPT", "an old report that must go\r\n");
    startMenu();
    // Taken before the key is sent, to compare the colours as well once the box has gone.
    const std::string coloured = session->screenWithEscapes();
    session->sendKeys("G");
    ASSERT_TRUE(session->waitFor("Press a key...")) << session->screenText();
    EXPECT_AT(17, 6, "Creating file: KESTRUM.RPT");
    EXPECT_AT(17, 8, "Done.");
    EXPECT_AT(24, 8, "Press a key...");
    // The box: columns 15 to 49, rows 5 to 9; the menu shows right of it.
    EXPECT_NE(at(15, 7, 1), " ");
    EXPECT_NE(at(49, 7, 1), " ");
    // Both side edges must show the same character, which ties the box's width to these two
    // columns without fixing which line character is used.
    EXPECT_EQ(at(15, 7, 1), at(49, 7, 1));
    // Row 9 is the bottom row of the box, but column 5 lies outside its columns 15 to 49, so this
    // menu entry has to remain visible.
    EXPECT_AT(5, 9, "F)");

    // Destroyed Ghost (slot 6) and the game planets are not listed.
    EXPECT_EQ(dir.readText("KESTRUM.RPT"), expectedReport({{"Vagabond", 10}, {"Nomad", 11}, {"Drifter", 13}}));

    session->sendKeys("x");
    ASSERT_TRUE(backAtMenu(menu)) << session->screenText();
    // screenText compares characters only; a box that gave the text back in wrong colours would
    // pass there and fail here.
    EXPECT_EQ(session->screenWithEscapes(), coloured);
    // Making the report only reads the planets, so their file must be the same byte for byte.
    EXPECT_TRUE(planetFile() == planetFileBytes(planets));
}

// ---- E: revive -----------------------------------------------------------

TEST_F(OperationsEndToEnd, ReviveBringsBackTheDestroyedWandererAndRedrawsTheCount) {
    startMenu(3);
    session->sendKeys("E");
    ASSERT_TRUE(session->waitFor("Destroyed planets have been revived.")) << session->screenText();
    EXPECT_AT(12, 7, "Destroyed planets have been revived.");
    // The count was redrawn before the message, outside the box.
    EXPECT_AT(1, 15, "Wanderers on file:4     ");
    // This box waits for a key without saying so, which is why the test has to send one although
    // no prompt is on the screen.
    EXPECT_EQ(session->screenText().find("Press a key..."), std::string::npos);

    session->sendKeys("Enter");
    // withCount gives the first menu screen with the new number in it, so apart from the count
    // nothing on the screen may differ.
    ASSERT_TRUE(backAtMenu(withCount(menu, 4))) << session->screenText();

    std::vector<PlanetRecord> expected = planets;
    // Reviving changes one field of one record. Comparing the whole file shows that the name, the
    // stocks and the other slots stayed as they were.
    expected[kGhost].active = 1;
    EXPECT_TRUE(planetFile() == planetFileBytes(expected)) << describe(planetAt(planetFile(), kGhost));
}

// ---- A: one wanderer -----------------------------------------------------

TEST_F(OperationsEndToEnd, CreateOnePlantsAWandererInTheLowestFreeSlot) {
    // Values unlike the built-in ones, such as ore 321 where a fresh setup has 100, so a record
    // copied from here cannot be mistaken for a built-in default.
    RegenRecord defaults;
    defaults.revive = 1;
    defaults.commodityMode = kFixed;
    defaults.oreAmount = 321;
    defaults.orgAmount = 322;
    defaults.equAmount = 323;
    defaults.colonistAmount = 90;
    defaults.creditMode = kFixed;
    defaults.creditAmount = 5000;
    defaults.fighterMode = kFixed;
    defaults.fighterAmount = 77;
    std::vector<RegenRecord> regens(kSlots);
    // Slot 0 of the settings file holds the defaults that a new wanderer receives; no planet's own
    // settings stand there.
    regens[0] = defaults;
    regens[2].oreAmount = 9999;  // settings left from an earlier planet
    // A neighbour with a setting of its own: it must survive, which shows that just the new
    // planet's slot is written.
    regens[3].revive = 1;
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(regens));

    startMenu(3);
    // Lower case here and upper case in other tests, so both forms of the menu letters are
    // exercised.
    session->sendKeys("a");
    ASSERT_TRUE(session->waitFor("Wanderer Created.")) << session->screenText();
    EXPECT_AT(17, 7, "Wanderer Created.");
    EXPECT_AT(17, 9, "You can use TEDIT to tailor the planet to your");
    EXPECT_AT(17, 10, "specific needs.  However, do *NOT* try to edit");
    EXPECT_AT(17, 11, "the CREATOR name of the planet.");
    EXPECT_EQ(session->screenText().find("Press a key..."), std::string::npos);
    // The box: columns 15 to 64, rows 5 to 14.
    EXPECT_NE(at(15, 10, 1), " ");
    EXPECT_EQ(at(64, 10, 1), at(15, 10, 1));

    session->sendKeys("Space");
    ASSERT_TRUE(backAtMenu(withCount(menu, 4))) << session->screenText();

    const Bytes after = planetFile();
    // Checked with ASSERT before a record is taken out, because a file that is too short has no
    // complete slot 2 to read.
    ASSERT_EQ(after.size(), kSlots * kPlanetFileRecordSize);
    // Slot 2 comes before the destroyed wanderer's slot 6, so the lowest free slot is taken and
    // Ghost stays in the file.
    const PlanetRecord created = planetAt(after, 2);
    SCOPED_TRACE(describe(created));
    EXPECT_EQ(created.name(), "Wanderer");
    // "Wanderer" fills the indexes 0 to 7, so index 8 is the first byte after the name and must be
    // zero.
    EXPECT_EQ(created.nameText[8], 0);
    EXPECT_TRUE(carriesMarkerAlone(created));
    EXPECT_EQ(created.creatorLength, 11);
    EXPECT_EQ(created.active, 1);
    // The sector is random, so only its range can be tested: 1 and kSectors are both allowed, 0 is
    // not.
    EXPECT_GE(created.sector, 1);
    EXPECT_LE(created.sector, kSectors);
    EXPECT_LE(created.kind, 6);
    // Random stocks, both ends included: 250 to 499 gives 250 possible values. The same style of
    // check serves fighters and colonists below.
    for (const std::int32_t stock : {created.ore, created.org, created.equ}) {
        EXPECT_GE(stock, 250);
        EXPECT_LE(stock, 499);
    }
    // The default settings above say 77 fighters, yet a new planet starts with 500 to 749:
    // settings act when a planet moves, not when it is created.
    EXPECT_GE(created.fighters, 500);
    EXPECT_LE(created.fighters, 749);
    for (const std::int32_t group : {created.colonistsOre, created.colonistsOrg, created.colonistsEqu}) {
        EXPECT_GE(group, 0);
        EXPECT_LE(group, 49);
    }
    // Zero although the defaults hold 5000 credits in fixed mode; that amount, too, has to wait
    // for a move.
    EXPECT_EQ(created.credits, 0.0);
    EXPECT_EQ(created.moveCleared, 0);
    EXPECT_EQ(created.spare120, 1);
    EXPECT_EQ(created.creationBytes, (std::array<std::uint8_t, 4>{0xBD, 0xE8, 0x10, 0x05}));

    // Nothing else in the planet file moved: not slot 0, not the destroyed
    // wanderer's slot 6, not the game's tail bytes of slot 2.
    std::vector<PlanetRecord> expected = planets;
    // The random values were checked above, so the record is taken over as it is, and the
    // comparison then speaks for the other slots.
    expected[2] = created;
    EXPECT_TRUE(after == planetFileBytes(expected));

    std::vector<RegenRecord> expectedRegens = regens;
    // The entire record is replaced: the 9999 left from the earlier planet must be gone, not
    // merged with the defaults.
    expectedRegens[2] = defaults;
    EXPECT_TRUE(regenFile() == regenFileBytes(expectedRegens)) << describe(regenAt(regenFile(), 2));
}

// ---- B: many wanderers ---------------------------------------------------

// The planets of one batch share every random value; only the names differ.
void expectOneBatch(const std::vector<PlanetRecord>& batch) {
    // front() on an empty vector is undefined, so the check has to end the function before the
    // next line.
    ASSERT_FALSE(batch.empty());
    const PlanetRecord& first = batch.front();
    // Testing the range on the first planet is enough, as the loop requires the same sector of the
    // others.
    EXPECT_GE(first.sector, 1);
    EXPECT_LE(first.sector, kSectors);
    // The loop includes the first planet again, so its marker and its active flag are checked too.
    for (const PlanetRecord& planet : batch) {
        SCOPED_TRACE(describe(planet));
        EXPECT_TRUE(carriesMarkerAlone(planet));
        EXPECT_EQ(planet.active, 1);
        EXPECT_EQ(planet.kind, first.kind);
        EXPECT_EQ(planet.sector, first.sector);
        EXPECT_EQ(planet.ore, first.ore);
        EXPECT_EQ(planet.org, first.org);
        EXPECT_EQ(planet.equ, first.equ);
        EXPECT_EQ(planet.fighters, first.fighters);
        EXPECT_EQ(planet.colonistsOre, first.colonistsOre);
        EXPECT_EQ(planet.colonistsOrg, first.colonistsOrg);
        EXPECT_EQ(planet.colonistsEqu, first.colonistsEqu);
    }
}

// Follows the dialogue in order: the count, the question about a list file, then the finished list
// that waits for a key. Each answer is sent only after its question has appeared, since a key sent
// earlier could be taken by the previous step.
TEST_F(OperationsEndToEnd, CreateManyWithoutAListFilePlantsWanderersInTheFreeSlots) {
    startMenu(3);
    session->sendKeys("B");
    ASSERT_TRUE(session->waitFor("Create how many ->")) << session->screenText();
    EXPECT_AT(17, 7, "Create how many ->");
    session->sendText("3");
    // Waits for the digit to show before Enter is sent, so this step also proves that typed input
    // is echoed right after the arrow.
    ASSERT_TRUE(waitAt(17, 7, "Create how many ->3")) << session->screenText();
    session->sendKeys("Enter");
    ASSERT_TRUE(session->waitFor("Use a list file for planet names (y/N)?")) << session->screenText();
    session->sendKeys("N");
    ASSERT_TRUE(session->waitFor("Press a key...")) << session->screenText();

    // Rows of the window (17,6)-(63,18), as the operator sees them.
    EXPECT_AT(17, 7, "Create how many ->3 ");
    EXPECT_AT(17, 9, "Use a list file for planet names (y/N)?No ");
    EXPECT_AT(17, 11, "Creating planets... ");
    // One line per planet, indented by three blanks; the blank after the name rules out leftover
    // characters.
    for (int row = 12; row <= 14; ++row) EXPECT_AT(17, row, "   Wanderer ");
    // Twenty blanks in the row after the third name: no fourth planet may have been listed.
    EXPECT_AT(17, 15, "                    ");
    EXPECT_AT(17, 16, "3 planets created. ");
    EXPECT_AT(17, 18, "Press a key... ");
    // Three free slots exist, so the batch must not report that it ran out of them.
    EXPECT_EQ(session->screenText().find("No more room"), std::string::npos);

    session->sendKeys("Enter");
    // Three wanderers before and three created give 6. Ghost's slot is reused, but a destroyed
    // wanderer was not in the count, so nothing is subtracted.
    ASSERT_TRUE(backAtMenu(withCount(menu, 6))) << session->screenText();

    // The lowest free slots: 2, then the destroyed wanderer's 6, then 8.
    const Bytes after = planetFile();
    ASSERT_EQ(after.size(), kSlots * kPlanetFileRecordSize);
    std::vector<PlanetRecord> batch;
    std::vector<PlanetRecord> expected = planets;
    for (const std::size_t slot : {2u, 6u, 8u}) {
        batch.push_back(planetAt(after, slot));
        EXPECT_EQ(batch.back().name(), "Wanderer") << "slot " << slot;
        // The new record goes into the expected file as found, because its random values cannot be
        // foretold; expectOneBatch tests them instead.
        expected[slot] = batch.back();
    }
    expectOneBatch(batch);
    EXPECT_TRUE(after == planetFileBytes(expected)) << "a slot outside the batch changed";
    const Bytes regens = regenFile();
    for (const std::size_t slot : {2u, 6u, 8u}) {
        // No settings file existed at the start, so the program has made one, and each new
        // planet's settings must equal the defaults in slot 0.
        EXPECT_TRUE(regenAt(regens, slot) == regenAt(regens, 0)) << "slot " << slot;
    }
}

// Asks for three planets with two names in the list: the names are used in file order, and the
// planet left over falls back to "Wanderer".
TEST_F(OperationsEndToEnd, CreateManyTakesTheNamesFromAListFile) {
    // One line ends in CR LF and the other in LF alone. Both must be accepted, and no CR may end
    // up in a stored name.
    dir.writeText("NAMES.TXT", "Aldebaran\r\nBetelgeuse\n");
    startMenu(3);
    session->sendKeys("b");
    ASSERT_TRUE(session->waitFor("Create how many ->")) << session->screenText();
    session->sendText("3");
    session->sendKeys("Enter");
    ASSERT_TRUE(session->waitFor("Use a list file for planet names (y/N)?")) << session->screenText();
    session->sendKeys("y");
    ASSERT_TRUE(session->waitFor("Enter the name of the file ->")) << session->screenText();
    session->sendText("NAMES.TXT");
    // The whole file name has to be on the screen before Enter, which shows that the prompt
    // received each character.
    ASSERT_TRUE(session->waitFor("Enter the name of the file ->NAMES.TXT")) << session->screenText();
    session->sendKeys("Enter");
    ASSERT_TRUE(session->waitFor("Press a key...")) << session->screenText();

    // The last two line ends scrolled the window up by two rows; the frame
    // stays in place.
    EXPECT_AT(17, 7, "Use a list file for planet names (y/N)?Yes ");
    // Two rows higher than an unscrolled window would have it: the list file question stood in row
    // 9 in the test without a list and is in row 7 here.
    EXPECT_AT(17, 9, "Enter the name of the file ->NAMES.TXT ");
    EXPECT_AT(17, 11, "Creating planets... ");
    EXPECT_AT(17, 12, "   Aldebaran ");
    EXPECT_AT(17, 13, "   Betelgeuse ");
    EXPECT_AT(17, 14, "   Wanderer ");
    EXPECT_AT(17, 16, "3 planets created. ");
    EXPECT_AT(17, 18, "Press a key... ");
    // The first question stood in the top row of the window, so scrolling by two rows has pushed
    // it out.
    EXPECT_EQ(session->screenText().find("Create how many"), std::string::npos);
    // Rows 19 and 5 lie just outside the window's rows 6 to 18. If the frame had scrolled with the
    // text, one of them would be damaged.
    EXPECT_NE(at(15, 19, 1), " ");
    EXPECT_NE(at(15, 5, 1), " ");

    session->sendKeys("Enter");
    ASSERT_TRUE(backAtMenu(withCount(menu, 6))) << session->screenText();

    const Bytes after = planetFile();
    ASSERT_EQ(after.size(), kSlots * kPlanetFileRecordSize);
    // The names follow the free slots upwards, 2, 6 and 8, in the order of the list.
    EXPECT_EQ(planetAt(after, 2).name(), "Aldebaran");
    EXPECT_EQ(planetAt(after, 6).name(), "Betelgeuse");
    EXPECT_EQ(planetAt(after, 8).name(), "Wanderer");
    // Names from a list do not make the planets independent: their random values are still drawn
    // once for the batch.
    expectOneBatch({planetAt(after, 2), planetAt(after, 6), planetAt(after, 8)});
}

TEST_F(OperationsEndToEnd, CreateManyStoresUtf8NamesInTheGamesCodePage) {
    // The literal is split before "and" because a hex escape takes every hex digit that follows,
    // and the letter a is one. The name ends in a euro sign, to try a character that the game's
    // code page lacks.
    dir.writeText("names.txt", "Caf\xC3\xA9 \xC3\x91" "and\xC3\xBA \xE2\x82\xAC\n");
    startMenu(3);
    session->sendKeys("b");
    ASSERT_TRUE(session->waitFor("Create how many ->")) << session->screenText();
    session->sendText("1");
    session->sendKeys("Enter");
    ASSERT_TRUE(session->waitFor("Use a list file for planet names (y/N)?")) << session->screenText();
    session->sendKeys("y");
    ASSERT_TRUE(session->waitFor("Enter the name of the file ->")) << session->screenText();
    session->sendText("names.txt");
    session->sendKeys("Enter");
    ASSERT_TRUE(session->waitFor("Press a key...")) << session->screenText();
    // Shown as the game shows it: the code page's glyphs.
    EXPECT_NE(session->screenText().find("   Caf\xC3\xA9 \xC3\x91" "and\xC3\xBA ?"), std::string::npos)
        << session->screenText();
    session->sendKeys("Enter");
    ASSERT_TRUE(backAtMenu(withCount(menu, 4))) << session->screenText();
    // Each accented letter is one byte on disk: the two UTF-8 bytes C3 A9 become 82, C3 91 becomes
    // A5 and C3 BA becomes A3. The euro sign's three bytes become a single question mark. The
    // literal is split for the same reason as above.
    EXPECT_EQ(planetAt(planetFile(), 2).name(), "Caf\x82 \xA5" "and\xA3 ?");
}

// ---- F: the move from the menu -------------------------------------------

TEST_F(OperationsEndToEnd, MoveFromTheMenuMovesAndReplenishesAndRewritesTheReport) {
    // The move must replace this text too, as its report is written without a separate G.
    dir.writeText("KESTRUM.RPT", "an old report that must go\r\n");
    startMenu(3);
    session->sendKeys("F");
    ASSERT_TRUE(session->waitFor("Press a key...")) << session->screenText();
    EXPECT_AT(17, 6, "Moving wanderers...");
    EXPECT_AT(17, 8, "Done.");
    EXPECT_AT(24, 8, "Press a key...");
    // The move also writes the report, but only its own box may be left on the screen when it
    // waits for the key.
    EXPECT_EQ(session->screenText().find("KESTRUM.RPT"), std::string::npos) << "the report's box was not taken away";

    session->sendKeys("Space");
    ASSERT_TRUE(backAtMenu(menu)) << session->screenText();

    // No ZORVELIX.DAT at the start: the move ran on the built-in defaults.
    const Bytes after = planetFile();
    // The new sectors are random, so the helper compares the records before and after instead of
    // against fixed bytes.
    expectMovedByBuiltInDefaults(planets, after, kSectors);
    // The move creates the settings file in full, with a built-in record for every slot, also for
    // those without a planet.
    EXPECT_TRUE(regenFile() == regenFileBytes(std::vector<RegenRecord>(kSlots)));
    // The expected rows come from the planet file after the move, so a report written from the old
    // sectors would fail.
    EXPECT_EQ(dir.readText("KESTRUM.RPT"), expectedReport(reportRows(after)));
    // Guards the comparison above: with no rows on either side it would pass without proving
    // anything.
    EXPECT_EQ(reportRows(after).size(), 3u);
}

// ---- MOVE from the command line ------------------------------------------

TEST_F(OperationsEndToEnd, MoveCommandInATerminalMovesAndGivesTheShellBack) {
    // The first line shows whether the shell's screen survives, the echo puts the exit status
    // where it can be read, and the sleep keeps the pane open after the program has ended.
    const std::string command = "printf 'shell line before the move\\n'; " + shellQuote(programPath()) +
                                " MOVE; echo \"exit status $?\"; sleep 60";
    // Built directly and not through startMenu, which would wait for a menu that this command must
    // never show.
    session = std::make_unique<TmuxSession>(command, dir.path());
    ASSERT_TRUE(session->waitFor("exit status 0", 10000)) << session->screenText();
    const std::string text = session->screenText();
    // The line printed before the program started is still there, so the run neither cleared the
    // terminal nor left another screen in its place.
    EXPECT_NE(text.find("shell line before the move"), std::string::npos) << text;
    EXPECT_EQ(text.find("Moving wanderers..."), std::string::npos) << text;
    EXPECT_EQ(text.find("Select ([ESC] to Exit):"), std::string::npos) << text;
    // What it did stays on the normal screen, without a time: the operator
    // is there to see it.
    EXPECT_NE(text.find("\nMoved 3 wanderers, 0 of them recreated; KESTRUM.RPT written.\nexit status 0"),
              std::string::npos)
        << text;

    const Bytes after = planetFile();
    expectMovedByBuiltInDefaults(planets, after, kSectors);
    EXPECT_EQ(dir.readText("KESTRUM.RPT"), expectedReport(reportRows(after)));
}

// A second fixture because TEST_P needs a parameter; it inherits the files and helpers and adds
// the spelling of the command.
class MoveCommandEndToEnd : public OperationsEndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(MoveCommandEndToEnd, WithoutATerminalWritesOneStampedSummaryAndEndsWithStatus0) {
    // Starts at a value no exit status can have, so a status that was never filled in cannot pass
    // for success.
    int status = -1;
    std::string errors;
    const std::string output = runPiped(GetParam(), status, errors);
    EXPECT_EQ(status, 0);
    // An escape byte would mean colours or cursor moves in a log file, where nothing interprets
    // them.
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
    EXPECT_EQ(errors, "");
    const std::vector<std::string> lines = linesOf(output);
    // Has to stop the test when it fails, because the next lines use lines[0].
    ASSERT_EQ(lines.size(), 1u) << output;
    EXPECT_TRUE(hasTimeStamp(lines[0])) << lines[0];
    // The stamp differs at each run, so its presence is tested first and the text compared without
    // it.
    EXPECT_EQ(withoutTimeStamp(lines[0]), "Moved 3 wanderers, 0 of them recreated; KESTRUM.RPT written.");
    EXPECT_EQ(output.back(), '\n');

    const Bytes after = planetFile();
    expectMovedByBuiltInDefaults(planets, after, kSectors);
    EXPECT_EQ(dir.readText("KESTRUM.RPT"), expectedReport(reportRows(after)));
}

// The parameter itself becomes the end of the test's name, so each value has to be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(LetterCases, MoveCommandEndToEnd, ::testing::Values("MOVE", "move", "Move"),
                         [](const auto& info) { return std::string(info.param); });

// Under systemd the journal stamps each line itself and files it under the
// priority in front of it: systemd connects the output and the error output
// to the stream that JOURNAL_STREAM names, and each line there starts with
// "<6>" (the summary), "<4>" (busy) or "<3>" (a failure) and carries no time
// of its own. A JOURNAL_STREAM that names another file changes nothing. (A
// service whose streams go apart: MessagesEndToEnd.)
TEST_F(OperationsEndToEnd, MoveCommandMarksEachLineWithItsPriorityForTheJournal) {
    const std::string journalFile = dir.path() + "/../orbitrant-e2e-journal-" + std::to_string(::getpid());
    // Both streams into the file that stands for the journal, or only the
    // error output with the output on the pipe.
    const auto runWith = [&](bool toJournal, int& status, std::string& journalled) {
        // JOURNAL_STREAM holds device and inode as "device:inode". With -L, stat follows the link
        // to the file behind /dev/stderr; for the other case it takes /dev/null, which is a
        // different file and must not match.
        const std::string journalStream =
            toJournal ? "\"$(stat -L -c %d:%i /dev/stderr)\"" : "\"$(stat -L -c %d:%i /dev/null)\"";
        // The order counts: the shell first turns its own error output to the file, then sends
        // output there too, and only then runs stat, which thus sees the final stream. The last
        // exec replaces the shell, so the status is the program's own.
        const std::string command = "cd " + shellQuote(dir.path()) + " && exec 2>" + shellQuote(journalFile) +
                                    (toJournal ? " 1>&2" : "") + " && JOURNAL_STREAM=" + journalStream + " exec " +
                                    shellQuote(programPath()) + " MOVE </dev/null";
        const std::string output = runCommand(command, &status);
        journalled = dir.readText(journalFile);
        std::remove(journalFile.c_str());
        return output;
    };
    // The same command twice: once the variable names the actual stream, once another file. Only
    // the first may change how the line looks.
    for (const bool toJournal : {true, false}) {
        SCOPED_TRACE(toJournal ? "the journal" : "another file");
        int status = -1;
        std::string journalled;
        const std::string output = runWith(toJournal, status, journalled);
        EXPECT_EQ(status, 0);
        // The stream that should carry nothing is checked here: the pipe when everything goes to
        // the file, the file when only errors go there.
        EXPECT_EQ(toJournal ? output : journalled, "");
        const std::vector<std::string> lines = linesOf(toJournal ? journalled : output);
        ASSERT_EQ(lines.size(), 1u) << output << journalled;
        // Stamp and priority exclude each other: a line for the journal has no time, any other
        // line has one.
        EXPECT_EQ(hasTimeStamp(lines[0]), !toJournal) << lines[0];
        const std::string expected = std::string(toJournal ? "<6>" : "") + "Moved 3 wanderers";
        // rfind with position 0 tests whether the line starts with the text, so a priority
        // anywhere but in front fails.
        EXPECT_EQ(withoutTimeStamp(lines[0]).rfind(expected, 0), 0u) << lines[0];
    }
    // Busy: the game holds the planet file; the line is a warning.
    {
        // The lock lasts as long as this block, which covers the whole run; it is released before
        // the next case, which needs a different failure.
        ForeignLock lock(dir.path() + "/TWPLAN.DAT", ForeignLock::Kind::write);
        ASSERT_TRUE(lock.held());
        int status = -1;
        std::string errors;
        const std::string output = runWith(true, status, errors);
        // Busy has a status of its own, apart from the 1 of a failure, so a caller can tell when a
        // later attempt makes sense.
        EXPECT_EQ(status, 75);
        EXPECT_EQ(output, "");
        EXPECT_EQ(errors.rfind("<4>orbitrant: ", 0), 0u) << errors;
        EXPECT_NE(errors.find("busy"), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
    // A failure is an error.
    ASSERT_EQ(std::remove((dir.path() + "/TWCFIG.DAT").c_str()), 0);
    // With the sector count file gone the move cannot run; unlike the busy case this gives status
    // 1 and priority 3.
    int status = -1;
    std::string errors;
    runWith(true, status, errors);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(hasTimeStamp(errors)) << errors;
    EXPECT_EQ(errors.rfind("<3>orbitrant: ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// The example systemd service refuses system calls outside its filter with
// EPERM. A move under such a filter that refuses process_vm_writev (and
// madvise, which faults pages in ahead) writes its records the other way
// and does exactly what it does without one.
TEST_F(OperationsEndToEnd, MoveCommandUnderASystemCallFilterThatRefusesItsRecordWritesStillMoves) {
#if defined(__x86_64__)
    // System call numbers mean different calls on different architectures, so the filter needs the
    // code of the one this test was built for.
    constexpr std::uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
    // Ends the test at run time; the constant after it is there so that the rest of the body still
    // compiles.
    GTEST_SKIP() << "no seccomp architecture code for this machine in the test";
    constexpr std::uint32_t kArchitecture = 0;
#endif
    // The two last numbers of a jump say how many instructions to skip when it matches and when
    // not. A foreign architecture is let through at once. process_vm_writev skips the madvise test
    // and lands on the errno return; madvise falls through to the same return; any other call
    // skips it and is allowed. Adding an instruction means recounting these skips.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_process_vm_writev, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_madvise, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // Holds a pointer to the array, not a copy, so filter has to exist until the child has
    // installed it.
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    const std::string outputFile = dir.path() + "/../orbitrant-e2e-filtered-" + std::to_string(::getpid());
    // The strings are built before the fork, since creating them may allocate memory, which a
    // child of a threaded process must not do.
    const std::string program_path = programPath();
    const std::string directory = dir.path();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Each step runs only if the one before succeeded. An unprivileged process may install a
        // filter only after PR_SET_NO_NEW_PRIVS, and the filter comes last so that it does not
        // bear on the preparation. It stays in force across execl, which is how it reaches the
        // program.
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 || ::chdir(directory.c_str()) != 0 ||
            ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
            ::_exit(120);
        }
        ::execl(program_path.c_str(), "orbitrant", "MOVE", static_cast<char*>(nullptr));
        ::_exit(121);
    }
    int status = 0;
    // Waiting for this very child both collects its status and makes sure that the output file is
    // complete before it is read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string output = dir.readText(outputFile);
    std::remove(outputFile.c_str());
    // An exit status exists only if the process ended by itself. The statuses 120 and 121 mean
    // that the program never started: 120 for a failed preparation, 121 for a failed execl.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    const std::vector<std::string> lines = linesOf(output);
    ASSERT_EQ(lines.size(), 1u) << output;
    // Word for word the summary of a move without a filter, so the fallback shows neither in the
    // count nor as an extra message.
    EXPECT_EQ(withoutTimeStamp(lines[0]), "Moved 3 wanderers, 0 of them recreated; KESTRUM.RPT written.");

    const Bytes after = planetFile();
    expectMovedByBuiltInDefaults(planets, after, kSectors);
    EXPECT_EQ(dir.readText("KESTRUM.RPT"), expectedReport(reportRows(after)));
}

// ---- REPORT: the location report, unattended --------------------------------

// REPORT as a scheduler runs it: the report written, refused (KESTRUM.RPT a
// directory), busy (the game holds TWPLAN.DAT locked past the ten-second
// bound) or without a game; to a log (each line stamped) or to the journal
// (each line under its priority). It never moves a wanderer, never makes
// ZORVELIX.DAT, and writes nothing but KESTRUM.RPT.
struct ReportCommandCase {
    // Becomes the end of the test's name, so it has to be unique in the table and made of letters
    // and digits.
    const char* name;
    // The state that the test prepares before the run; it also decides afterwards which files can
    // be compared.
    enum class Game { asIs, reportIsADirectory, lockedByTheGame, noPlanetFile } game;
    bool toJournal;
    // Expected exit status. It also picks the priority of an error line: 75 goes with "<4>", any
    // other with "<3>".
    int status;
    const char* output;  // the one line on standard output ("" for none)
    const char* error;   // the one line on the error output ("" for none; {dir}: the game's directory)
};

// GoogleTest finds this by the parameter's type and prints the case name; without it a failure
// would show the struct as raw bytes.
void PrintTo(const ReportCommandCase& c, std::ostream* out) { *out << c.name; }

class ReportCommandEndToEnd : public OperationsEndToEnd,
                              public ::testing::WithParamInterface<ReportCommandCase> {};

// Prepares the state the case names, remembers the planet file, runs REPORT once and sorts what it
// printed into output and error lines. The same checks then serve the log and the journal,
// whatever the outcome.
TEST_P(ReportCommandEndToEnd, WritesTheReportAloneOrSaysWhyWithTheStatusesOfTheMove) {
    using Game = ReportCommandCase::Game;
    const ReportCommandCase& c = GetParam();
    // Declared outside the switch so that the lock is still held while the program runs; it stays
    // empty in the other cases.
    std::unique_ptr<ForeignLock> lock;
    switch (c.game) {
        case Game::asIs:
            break;
        case Game::reportIsADirectory:
            // A directory that has the report's name stops the program from writing a file there,
            // which gives a refusal that does not depend on file permissions.
            ASSERT_EQ(::mkdir(dir.at("KESTRUM.RPT").c_str(), 0755), 0);
            break;
        case Game::lockedByTheGame:
            lock = std::make_unique<ForeignLock>(dir.at("TWPLAN.DAT"), ForeignLock::Kind::write);
            ASSERT_TRUE(lock->held());
            break;
        case Game::noPlanetFile:
            ASSERT_EQ(std::remove(dir.at("TWPLAN.DAT").c_str()), 0);
            break;
    }
    // Taken before the run as the standard for "nothing moved"; the case without a planet file has
    // nothing to read.
    const Bytes before = c.game == Game::noPlanetFile ? Bytes() : planetFile();

    const std::string errorFile = dir.path() + "/../orbitrant-e2e-report-" + std::to_string(::getpid());
    // Under systemd the output and the error output are both the stream that
    // JOURNAL_STREAM names: here the file, which then holds every line.
    const std::string journal = c.toJournal ? " 1>&2 && JOURNAL_STREAM=\"$(stat -L -c %d:%i /dev/stderr)\" "
                                            : " && JOURNAL_STREAM= ";
    int status = -1;
    // The error output is redirected before the text in journal is reached, so stat there already
    // sees the file. For a log the variable is set empty, which keeps a value from the surrounding
    // environment out of the test.
    const std::string printed =
        runCommand("cd " + shellQuote(dir.path()) + " && exec 2>" + shellQuote(errorFile) + journal + "exec " +
                       shellQuote(programPath()) + " REPORT </dev/null",
                   &status);
    const std::string journalled = dir.readText(errorFile);
    std::remove(errorFile.c_str());
    // In the journal, a line's stream is told by its priority alone.
    const auto linesFrom = [&](bool errorLines) {
        // For a log the streams were caught separately and need no sorting.
        if (!c.toJournal) return errorLines ? journalled : printed;
        // In the journal case both streams went to the file, so anything on the pipe is a mistake.
        EXPECT_EQ(printed, "");
        std::string text;
        for (const std::string& line : linesOf(journalled)) {
            // "<3>" and "<4>" count as error lines, anything else as output. An unmarked line
            // therefore ends up with the output and fails the comparison there.
            const bool isError = line.rfind("<3>", 0) == 0 || line.rfind("<4>", 0) == 0;
            if (isError == errorLines) text += line + "\n";
        }
        return text;
    };
    const std::string output = linesFrom(false);
    const std::string errors = linesFrom(true);
    // The directory differs from run to run, so the table writes {dir}, five characters, and the
    // real path is put in here. Lines without it come back unchanged.
    const auto withDirectory = [&](std::string line) {
        if (const std::size_t at = line.find("{dir}"); at != std::string::npos) line.replace(at, 5, dir.path());
        return line;
    };

    EXPECT_EQ(status, c.status) << output << errors;
    // Runs the same checks on both streams, each with its expected text and the priority it would
    // carry in the journal.
    for (const auto& [text, expected, priority] :
         {std::tuple{output, std::string(c.output), "<6>"},
          std::tuple{errors, withDirectory(c.error), c.status == 75 ? "<4>" : "<3>"}}) {
        // A stream that should be silent is finished here; the check for exactly one line below
        // would otherwise fail it.
        if (expected.empty()) {
            EXPECT_EQ(text, "");
            continue;
        }
        const std::vector<std::string> lines = linesOf(text);
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_EQ(hasTimeStamp(lines[0]), !c.toJournal) << lines[0];
        // For the journal the priority stands directly before the text, for example "<6>Listed 3
        // wanderers; KESTRUM.RPT written."
        EXPECT_EQ(withoutTimeStamp(lines[0]), (c.toJournal ? priority : "") + expected);
    }

    if (c.game != Game::noPlanetFile) {
        EXPECT_TRUE(planetFile() == before) << "nothing moved";
    }
    // A move creates this file, a report must not: it needs no settings and only reads the
    // planets.
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT"));
    // The rows come from the planets before the run, which is right only because REPORT moves
    // nothing.
    if (c.status == 0) {
        EXPECT_EQ(dir.readText("KESTRUM.RPT"), expectedReport(reportRows(before)));
    } else if (c.game != Game::reportIsADirectory) {
        // The directory case is left out because there the name does exist: the test itself made
        // it.
        EXPECT_FALSE(dir.exists("KESTRUM.RPT"));
    }
}

// The values follow the order of the fields in the struct. An empty output or error means that
// this stream must stay silent, and each row expects exactly one of the two to speak.
const ReportCommandCase kReportCommandCases[] = {
    {"WrittenToALog", ReportCommandCase::Game::asIs, false, 0, "Listed 3 wanderers; KESTRUM.RPT written.", ""},
    {"WrittenToTheJournal", ReportCommandCase::Game::asIs, true, 0, "Listed 3 wanderers; KESTRUM.RPT written.", ""},
    {"RefusedToALog", ReportCommandCase::Game::reportIsADirectory, false, 1, "",
     "orbitrant: KESTRUM.RPT: Is a directory; no report was written"},
    {"RefusedToTheJournal", ReportCommandCase::Game::reportIsADirectory, true, 1, "",
     "orbitrant: KESTRUM.RPT: Is a directory; no report was written"},
    {"BusyToTheJournal", ReportCommandCase::Game::lockedByTheGame, true, 75, "",
     "orbitrant: the game files are busy (TWPLAN.DAT is locked); no report was written; try again later"},
    {"NoGameToALog", ReportCommandCase::Game::noPlanetFile, false, 1, "",
     "orbitrant: {dir}: no TWPLAN.DAT in this directory; no report was written"},
};

INSTANTIATE_TEST_SUITE_P(Unattended, ReportCommandEndToEnd, ::testing::ValuesIn(kReportCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The sector count is needed before anything can move, so the failure has to come before the first
// write: one stamped error line, no summary and an unchanged planet file.
TEST_F(OperationsEndToEnd, MoveCommandWithoutTheSectorCountFailsWithOneLineAndTouchesNothing) {
    ASSERT_EQ(std::remove((dir.path() + "/TWCFIG.DAT").c_str()), 0);
    int status = -1;
    std::string errors;
    const std::string output = runPiped("MOVE", status, errors);
    EXPECT_EQ(status, 1);
    // Counting newlines proves that there is one line and that it is properly ended.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("TWCFIG.DAT"), std::string::npos) << errors;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
    EXPECT_EQ(errors.find('\x1b'), std::string::npos) << errors;
    EXPECT_TRUE(hasTimeStamp(errors)) << errors;
    EXPECT_EQ(output, "") << "no summary of a move that did not run";
    EXPECT_TRUE(planetFile() == planetFileBytes(planets));
}

// A missing planet file is an error to report, not a reason to make a new one: the file must still
// be absent afterwards.
TEST_F(OperationsEndToEnd, MoveCommandWithoutThePlanetFileFails) {
    ASSERT_EQ(std::remove((dir.path() + "/TWPLAN.DAT").c_str()), 0);
    int status = -1;
    std::string errors;
    const std::string output = runPiped("MOVE", status, errors);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("TWPLAN.DAT"), std::string::npos) << errors;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
    EXPECT_FALSE(dir.exists("TWPLAN.DAT"));
}

// MOVE counts as the command only when it stands alone. With another argument the menu opens, and
// neither the start nor the exit may move a planet or write a report.
TEST_F(OperationsEndToEnd, MoveWithASecondArgumentLeadsToTheMenu) {
    startMenu(3, " MOVE extra; echo \"exit status $?\"; sleep 60");
    EXPECT_FALSE(dir.exists("KESTRUM.RPT"));
    EXPECT_TRUE(planetFile() == planetFileBytes(planets));
    // Leaves through the menu, so the checks repeated below also cover what the program does when
    // it ends.
    session->sendKeys("Escape");
    ASSERT_TRUE(session->waitFor("exit status")) << session->screenText();
    EXPECT_FALSE(dir.exists("KESTRUM.RPT"));
    EXPECT_TRUE(planetFile() == planetFileBytes(planets));
}

// ---- C: the default settings ---------------------------------------------

TEST_F(OperationsEndToEnd, DefaultSettingsEditedWithCAreGivenToTheNextWanderer) {
    startMenu(3);
    session->sendKeys("C");
    ASSERT_TRUE(session->waitFor("Default Regeneration Setup")) << session->screenText();
    // The editor's window starts at screen (16,6); values stand in column 18.
    EXPECT_AT(17, 7, "Default Regeneration Setup");
    // With no settings file the form shows the built-in values, which the edits below start from.
    EXPECT_AT(17, 9, "A)      Revive: No ");
    EXPECT_AT(17, 11, "C)         Ore: 100 ");
    EXPECT_AT(17, 17, "I)     Credits: Cumulative");
    EXPECT_AT(17, 20, "Select: ");
    // Slot 0 is not a wanderer, so the form must offer neither stepping nor a number.
    EXPECT_EQ(session->screenText().find("Next Wanderer"), std::string::npos);
    EXPECT_EQ(session->screenText().find("Wanderer #:"), std::string::npos);

    // The letter picks the field and is echoed after "Select:"; the test waits for it so that the
    // digits go to the ore field and not to the selection.
    session->sendKeys("C");
    ASSERT_TRUE(waitAt(17, 20, "Select:C")) << session->screenText();
    session->sendText("500");
    session->sendKeys("Enter");
    // Window column 18 in a window that starts at screen column 16 is 16 + 18 - 1 = 33. The blanks
    // after 500 show that the rest of the field is wiped.
    ASSERT_TRUE(waitAt(33, 11, "500       ")) << session->screenText();
    session->sendKeys("I");
    // "Fixed" is padded to the ten letters of "Cumulative", which it replaces; shorter text would
    // leave the end of the old word. This field switches on the letter alone, without Enter.
    ASSERT_TRUE(waitAt(33, 17, "Fixed     ")) << session->screenText();
    // The letter of the last choice is gone again, so the form is ready for another.
    EXPECT_AT(17, 20, "Select:  ");
    session->sendKeys("Escape");
    // C does not redraw the count: the menu comes back as it was.
    ASSERT_TRUE(backAtMenu(menu)) << session->screenText();

    // Starts from the built-in values, so the two assignments are the only differences the edit
    // may leave on disk.
    RegenRecord defaults;
    defaults.oreAmount = 500;
    defaults.creditMode = kFixed;
    const Bytes regens = regenFile();
    ASSERT_EQ(regens.size(), kSlots * kRegenRecordSize);
    EXPECT_TRUE(regenAt(regens, 0) == defaults) << describe(regenAt(regens, 0));
    // Changing the defaults must not reach settings that belong to other slots.
    for (std::size_t slot = 1; slot < kSlots; ++slot) {
        EXPECT_TRUE(regenAt(regens, slot) == RegenRecord{}) << "slot " << slot;
    }
    // Slot 0 of the planet file is written back as it was.
    EXPECT_TRUE(planetFile() == planetFileBytes(planets));

    // Still in the same session: the new planet must get the edited defaults, not the built-in
    // ones.
    session->sendKeys("A");
    ASSERT_TRUE(session->waitFor("Wanderer Created.")) << session->screenText();
    session->sendKeys("Enter");
    ASSERT_TRUE(backAtMenu(withCount(menu, 4))) << session->screenText();
    EXPECT_TRUE(existing(planetAt(planetFile(), 2)));
    EXPECT_TRUE(regenAt(regenFile(), 2) == defaults) << describe(regenAt(regenFile(), 2));
}

// ---- D: the settings of each wanderer ------------------------------------

TEST_F(OperationsEndToEnd, WandererEditorStepsShowsHelpAndDeletes) {
    startMenu(3);
    session->sendKeys("D");
    ASSERT_TRUE(session->waitFor("Wanderer #:")) << session->screenText();
    EXPECT_AT(17, 6, "Wanderer #: 1   ");
    EXPECT_AT(17, 7, "Name: Vagabond ");
    EXPECT_AT(47, 9, "+  Next Wanderer");
    EXPECT_AT(47, 10, "-  Prev Wanderer");
    EXPECT_AT(46, 11, "F1  Help");
    EXPECT_AT(45, 12, "DEL  Delete Planet");
    EXPECT_AT(17, 20, "Select: ");

    // One key and what the form must show after it, so the order of the table is the path walked
    // through the planets.
    struct Step {
        const char* key;
        const char* ordinal;
        const char* name;
    };
    // Slots 4, 5 and 9; the destroyed Ghost in slot 6 is never shown; "+"
    // past the last one stays there.
    const Step steps[] = {{"+", "2", "Nomad"}, {"+", "3", "Drifter"}, {"+", "3", "Drifter"}, {"-", "2", "Nomad"},
                          {"-", "1", "Vagabond"}, {"-", "1", "Vagabond"}, {"+", "2", "Nomad"}};
    // The walk runs past both ends: "+" on the third wanderer and "-" on the first must leave the
    // form where it is, without wrapping round.
    for (const Step& step : steps) {
        session->sendText(step.key);
        const std::string shown = std::string("Wanderer #: ") + step.ordinal + "   ";
        // The blanks cover what a longer name leaves behind: after "Vagabond", "Nomad" alone would
        // be followed by "ond".
        const std::string name = std::string("Name: ") + step.name + "        ";
        EXPECT_TRUE(waitUntil([&] { return at(17, 6, shown.size()) == shown && at(17, 7, name.size()) == name; }))
            << "after " << step.key << " expected " << step.name << "\n"
            << session->screenText();
    }

    // F1: the help screen over most of the screen; any key, ESC too, closes
    // it and the form is back as it was.
    const std::string form = session->screenText();
    session->sendKeys("F1");
    ASSERT_TRUE(session->waitFor("Press a key...")) << session->screenText();
    EXPECT_AT(3, 3, "REVIVE - If a planet is destroyed and REVIVE is set to YES then the planet");
    EXPECT_AT(3, 4, "   will be recreated when it is next moved.");
    EXPECT_AT(3, 6, "CUMULATIVE - The amounts you set will be added to the amount already on the");
    EXPECT_AT(3, 7, "   planet each time it moves.");
    EXPECT_AT(3, 9, "FIXED - Each time the planet is moved, the amounts on the planet will be");
    EXPECT_AT(3, 10, "   reset to the amount you have chosen.");
    EXPECT_AT(3, 12, "\"+\" and \"-\" - Lets you step forward and backward through the stats of all");
    EXPECT_AT(3, 13, "   the wanderers you have created.");
    EXPECT_AT(3, 15, "[ESC] - Return to the main menu.");
    EXPECT_AT(3, 17, "Press a key...");
    // The help must have covered the form's heading, not just been written around it.
    EXPECT_EQ(session->screenText().find("Wanderer #:"), std::string::npos);
    // ESC normally leaves the editor. Here it may only close the help, so the comparison with the
    // form shows that the editor is still open.
    session->sendKeys("Escape");
    ASSERT_TRUE(waitUntil([&] { return session->screenText() == form; })) << session->screenText();

    // DEL on Nomad (ordinal 2): the next wanderer takes its place and number.
    session->sendKeys("DC");
    // Deleting asks for confirmation, and the y answers it.
    session->sendText("y");
    ASSERT_TRUE(session->waitFor("Planet deleted.")) << session->screenText();
    EXPECT_AT(20, 9, "Planet deleted.");
    // The message disappears without a key, so the test waits for that before it reads the form
    // below.
    ASSERT_TRUE(session->waitForGone("Planet deleted.")) << session->screenText();
    EXPECT_TRUE(waitAt(17, 7, "Name: Drifter ")) << session->screenText();
    // The number counts the wanderers that exist and is not a slot: Drifter stays in slot 9 but
    // moves from 3 to 2 once Nomad is gone.
    EXPECT_AT(17, 6, "Wanderer #: 2   ");

    session->sendKeys("Escape");
    ASSERT_TRUE(backAtMenu(withCount(menu, 2))) << session->screenText();

    std::vector<PlanetRecord> expected = planets;
    // Deleting clears the first character of the creator text and the active flag, nothing more.
    // The length byte of 11 and the rest of the text stay, so the whole-file comparison also
    // catches a program that wipes the record.
    expected[kNomad].creatorText[0] = 0;
    expected[kNomad].active = 0;
    const Bytes after = planetFile();
    EXPECT_EQ(planetAt(after, kNomad).creatorLength, 11);
    EXPECT_TRUE(after == planetFileBytes(expected)) << describe(planetAt(after, kNomad));
    // Using the editor creates the settings file, but stepping and deleting leave every record at
    // its built-in values.
    EXPECT_TRUE(regenFile() == regenFileBytes(std::vector<RegenRecord>(kSlots)));
}

// With the last wanderer gone there is nothing to show, so the editor has to return to the menu by
// itself; the test sends no ESC.
TEST_F(OperationsEndToEnd, WandererEditorOnlyOneWandererDeletedEndsTheEditor) {
    planets = std::vector<PlanetRecord>(kSlots);
    planets[3] = makeWanderer("Loner", 30);
    // SetUp has already written the standard planets, so the files must be written again before
    // the program starts.
    writeGame();
    startMenu(1);
    session->sendKeys("d");
    ASSERT_TRUE(session->waitFor("Name: Loner")) << session->screenText();
    session->sendKeys("DC");
    session->sendText("y");
    ASSERT_TRUE(session->waitFor("Planet deleted.")) << session->screenText();
    ASSERT_TRUE(backAtMenu(withCount(menu, 0))) << session->screenText();
    EXPECT_EQ(planetAt(planetFile(), 3).active, 0);
}

// Follows settings from the editor through the file into a move: fixed stocks for one wanderer and
// revival for another, with Ghost as the one that has neither.
TEST_F(OperationsEndToEnd, SettingsFromTheWandererEditorDriveTheMove) {
    startMenu(3);
    session->sendKeys("D");
    ASSERT_TRUE(session->waitFor("Name: Vagabond")) << session->screenText();
    // Vagabond: fixed commodities, ore 777.
    session->sendKeys("b");
    ASSERT_TRUE(waitAt(33, 10, "Fixed     ")) << session->screenText();
    session->sendKeys("c");
    session->sendText("777");
    session->sendKeys("Enter");
    ASSERT_TRUE(waitAt(33, 11, "777       ")) << session->screenText();
    // Nomad: revive on.
    session->sendText("+");
    ASSERT_TRUE(session->waitFor("Name: Nomad")) << session->screenText();
    EXPECT_AT(33, 9, "No ");
    // Switches at once, like the mode fields; no Enter follows.
    session->sendKeys("a");
    ASSERT_TRUE(waitAt(33, 9, "Yes")) << session->screenText();
    session->sendKeys("Escape");
    ASSERT_TRUE(backAtMenu(menu)) << session->screenText();

    const Bytes regens = regenFile();
    // Only the edited fields are set, so the comparison also shows that neither edit spilled over
    // to the other wanderer or to other fields.
    RegenRecord vagabondRegen;
    vagabondRegen.commodityMode = kFixed;
    vagabondRegen.oreAmount = 777;
    RegenRecord nomadRegen;
    nomadRegen.revive = 1;
    EXPECT_TRUE(regenAt(regens, kVagabond) == vagabondRegen) << describe(regenAt(regens, kVagabond));
    EXPECT_TRUE(regenAt(regens, kNomad) == nomadRegen) << describe(regenAt(regens, kNomad));

    // Between two runs of the program's operations the game destroys Nomad.
    Bytes planetBytes = planetFile();
    // The position is the slot number times the record size, plus the byte within the record. Only
    // this byte is cleared, so the record still holds its name and creator.
    planetBytes[kNomad * kPlanetFileRecordSize + 123] = 0;
    // The program is still at its menu, so the move has to read the file afresh; with planets kept
    // in memory it would miss the change.
    dir.writeFile("TWPLAN.DAT", planetBytes);

    session->sendKeys("F");
    ASSERT_TRUE(session->waitFor("Press a key...")) << session->screenText();
    EXPECT_AT(17, 8, "Done.");
    session->sendKeys("Enter");
    // The count is 3 again: Nomad was destroyed and has been brought back by the move.
    ASSERT_TRUE(backAtMenu(menu)) << session->screenText();

    const Bytes after = planetFile();
    const PlanetRecord vagabond = planetAt(after, kVagabond);
    SCOPED_TRACE(describe(vagabond));
    // Fixed mode sets the stock to exactly 777. The mode covers the commodities together, so the
    // two left at their default become 100.
    EXPECT_EQ(vagabond.ore, 777);
    EXPECT_EQ(vagabond.org, 100);
    EXPECT_EQ(vagabond.equ, 100);
    EXPECT_EQ(vagabond.colonistsOre, 20);
    EXPECT_EQ(vagabond.colonistsOrg, 20);
    EXPECT_EQ(vagabond.colonistsEqu, 20);
    EXPECT_EQ(vagabond.fighters, 400);  // cumulative, amount 0
    EXPECT_EQ(vagabond.credits, 2.5);   // cumulative, amount 0
    EXPECT_EQ(vagabond.moveCleared, 0);
    EXPECT_GE(vagabond.sector, 1);
    EXPECT_LE(vagabond.sector, kSectors);

    const PlanetRecord nomad = planetAt(after, kNomad);
    // Added to the trace for Vagabond, which lasts until the test ends, so a failure from here on
    // prints both records.
    SCOPED_TRACE(describe(nomad));
    EXPECT_EQ(nomad.active, 1);
    // Nomad's commodities are still cumulative with the default of 100; 150 shows that its stock
    // was not simply reset to that amount.
    EXPECT_EQ(nomad.ore, 150);
    EXPECT_EQ(nomad.moveCleared, 0);
    EXPECT_GE(nomad.sector, 1);
    EXPECT_LE(nomad.sector, kSectors);

    // Ghost's revive is off: it stays as it was.
    EXPECT_TRUE(planetAt(after, kGhost) == planets[kGhost]);
    // The report follows the recreation, so Nomad must be listed again and Ghost must not.
    EXPECT_EQ(dir.readText("KESTRUM.RPT"), expectedReport(reportRows(after)));
    EXPECT_EQ(reportRows(after).size(), 3u);
}

}  // namespace
