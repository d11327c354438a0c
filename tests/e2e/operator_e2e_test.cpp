// The real program in tmux as a new operator meets it: terminals of 80x24
// and 80x25, a terminal too small, the list file's name and its failure,
// refused numbers, the question before a deletion, names of every length;
// and the nightly log's lines for what the program did on its own.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/live_game_support.h"
#include "e2e/operations_support.h"

using namespace orbitrant;
using orbitrant::live_game::linesOf;
using namespace orbitrant::operations_e2e;

namespace {

// An empty command runs the program itself, quoted for the shell; any other command is passed on
// as it stands, so the caller must quote its parts. The width stays at 80 because the tests at
// startup vary only the rows. The caller owns the session; declared after the GameDirectory, as in
// these tests, it is destroyed before the directory.
std::unique_ptr<TmuxSession> startAt(const GameDirectory& dir, int rows, const std::string& command = "") {
    auto session = std::make_unique<TmuxSession>(command.empty() ? shellQuote(programPath()) : command, dir.path(),
                                                 "xterm-256color", "C.UTF-8", 80, rows);
    return session;
}

// Waits for the prompt first and then for the count row, so a true result also shows how many
// wanderers the program counts: a deletion takes it from 2 to 1, a batch of three from 2 to 5.
bool atMenu(const TmuxSession& session, int count) {
    return session.waitFor("Select ([ESC] to Exit):", 10000) &&
           session.waitFor("Wanderers on file:" + std::to_string(count), 10000);
}

// ---- every screen fits 24 rows ---------------------------------------------

// One menu action: the keys that open its screen, the text that shows it is
// there, and the keys that go back to the menu.
struct ScreenCase {
    const char* name;
    std::vector<std::string> keys;
    const char* shows;
    std::vector<std::string> back;
    int records = 40;  // planet slots; 6 leaves none free
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in its
// messages, not a dump of the struct's bytes.
void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

const ScreenCase kScreens[] = {
    {"Menu", {}, "Select ([ESC] to Exit):", {}},
    {"CreateOne", {"A"}, "the CREATOR name of the planet.", {"Space"}},
    {"CreateBatch", {"B", "2", "Enter", "n"}, "2 planets created.", {"Space"}},
    {"EditDefaults", {"C"}, "Default Regeneration Setup", {"Escape"}},
    {"EditWanderers", {"D"}, "Delete Planet", {"Escape"}},
    {"EditorHelp", {"D", "F1"}, "Return to the main menu.", {"Space", "Escape"}},
    {"DeleteQuestion", {"D", "DC"}, "Delete Wanderer 1? (y/N)", {"n", "Escape"}},
    {"Revive", {"E"}, "Destroyed planets have been revived.", {"Space"}},
    {"Move", {"F"}, "Press a key...", {"Space"}},
    {"Report", {"G"}, "Press a key...", {"Space"}},
    // The longest text of a box: the planet file has no free slot.
    {"CreateOneWhenFull", {"A"}, "Press a key...", {"Space"}, 6},
    {"CreateBatchWhenFull", {"B", "5", "Enter", "n"}, "0 planets created.", {"Space"}, 6},
    {"BatchCountRefused", {"B", "x", "Enter"}, "Planets: 0 to 999", {"Escape"}},
};

class ScreenSizes : public ::testing::TestWithParam<ScreenCase> {};

// The screen of each action as an 80x25 terminal shows it and as an 80x24
// one does: the same rows 1-24, and row 25 blank on 25 rows; every text of
// every box inside its frame.
TEST_P(ScreenSizes, EveryScreenIsDrawnInRowsOneToTwentyFour) {
    const ScreenCase& c = GetParam();
    std::vector<std::vector<std::string>> shown;
    for (const int rows : {25, 24}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        GameDirectory dir;
        writeSmallGame(dir, 2, c.records);
        auto session = startAt(dir, rows);
        ASSERT_TRUE(atMenu(*session, 2)) << session->screenText();
        for (const std::string& key : c.keys) session->sendKeys(key);
        ASSERT_TRUE(session->waitFor(c.shows, 10000)) << session->screenText();
        std::vector<std::string> screen = session->screen();
        ASSERT_EQ(screen.size(), static_cast<std::size_t>(rows));
        EXPECT_EQ(brokenFrame(screen), "");
        if (rows == 25) {
            EXPECT_EQ(screen[24].find_first_not_of(' '), std::string::npos) << "row 25: " << screen[24];
        }
        screen.resize(24);
        shown.push_back(screen);
        for (const std::string& key : c.back) session->sendKeys(key);
        EXPECT_TRUE(session->waitFor("Select ([ESC] to Exit):", 10000)) << session->screenText();
        session->sendKeys("Escape");
    }
    ASSERT_EQ(shown.size(), 2u);
    for (std::size_t row = 0; row < 24; ++row) {
        EXPECT_EQ(shown[1][row], shown[0][row]) << "row " << row + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Operator, ScreenSizes, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the count when the menu comes back ---------------------------------------

// The game destroys a wanderer while the action's box waits for its key: the
// count that the menu shows afterwards is read after that key.
struct ClosingKeyCase {
    const char* name;
    const char* key;
    const char* shows;  // the box waits for its key
};

void PrintTo(const ClosingKeyCase& c, std::ostream* out) { *out << c.name; }

class CountAfterTheBox : public ::testing::TestWithParam<ClosingKeyCase> {};

TEST_P(CountAfterTheBox, LeavesOutAWandererTheGameDestroyedMeanwhile) {
    const ClosingKeyCase& c = GetParam();
    GameDirectory dir;
    writeSmallGame(dir, 2);
    auto session = startAt(dir, 24);
    ASSERT_TRUE(atMenu(*session, 2)) << session->screenText();
    session->sendKeys(c.key);
    ASSERT_TRUE(session->waitFor(c.shows, 10000)) << session->screenText();
    // The game, a process of its own, marks the wanderer in slot 5 destroyed.
    const std::uint8_t destroyed = 0;
    live_game::writeAt(dir.at("TWPLAN.DAT"), 5 * kPlanetFileRecordSize + 123, &destroyed, 1);
    session->sendKeys("Space");
    EXPECT_TRUE(atMenu(*session, 1)) << session->screenText();
    session->sendKeys("Escape");
}

INSTANTIATE_TEST_SUITE_P(Operator, CountAfterTheBox,
                         ::testing::Values(ClosingKeyCase{"Revive", "E", "Destroyed planets have been revived."},
                                           ClosingKeyCase{"Move", "F", "Press a key..."}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a wait for the game's lock -----------------------------------------------

// The game holds TWPLAN.DAT locked (a process of its own): the move's box
// says that it waits, counting the seconds from 1, until the busy message
// takes the line's place. Given back while the report waits: the line goes
// and the report is written. A key typed while the wait shows is dropped:
// the box that follows waits for a key of its own.
TEST(LockWaitEndToEnd, TheWaitIsShownUntilTheBusyMessageOrTheLock) {
    GameDirectory dir;
    writeSmallGame(dir, 2);
    const Bytes before = dir.readFile("TWPLAN.DAT");
    auto session = startAt(dir, 24);
    ASSERT_TRUE(atMenu(*session, 2)) << session->screenText();
    const std::string waiting = "Waiting for the game: TWPLAN.DAT locked (";
    {
        ForeignLock lock(dir.at("TWPLAN.DAT"), ForeignLock::Kind::write);
        ASSERT_TRUE(lock.held());
        session->sendKeys("F");
        ASSERT_TRUE(session->waitFor(waiting + "1 s)", 5000)) << session->screenText();
        EXPECT_EQ(session->screenText().find(waiting + "0 s)"), std::string::npos);
        EXPECT_EQ(brokenFrame(session->screen()), "");
        session->sendKeys("Space");
        ASSERT_TRUE(session->waitFor(waiting + "2 s)", 5000)) << "the seconds are counted\n" << session->screenText();
        ASSERT_TRUE(session->waitFor("The game files are busy; try again.", 15000)) << session->screenText();
        EXPECT_EQ(session->screenText().find(waiting), std::string::npos) << session->screenText();
        EXPECT_EQ(brokenFrame(session->screen()), "");
        lock.release();
    }
    // The space typed during the wait did not close the box.
    usleep(500000);
    EXPECT_NE(session->screenText().find("The game files are busy; try again."), std::string::npos)
        << session->screenText();
    session->sendKeys("Space");
    ASSERT_TRUE(atMenu(*session, 2)) << session->screenText();
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), before);
    {
        ForeignLock lock(dir.at("TWPLAN.DAT"), ForeignLock::Kind::write);
        ASSERT_TRUE(lock.held());
        session->sendKeys("G");
        ASSERT_TRUE(session->waitFor(waiting + "1 s)", 5000)) << session->screenText();
        session->sendKeys("x");  // typed while the wait shows; the program reads it when the wait is over
        usleep(300000);
        lock.release();
        ASSERT_TRUE(session->waitFor("Done.", 5000)) << session->screenText();
        EXPECT_EQ(session->screenText().find(waiting), std::string::npos) << session->screenText();
        EXPECT_EQ(brokenFrame(session->screen()), "");
        usleep(500000);
        EXPECT_NE(session->screenText().find("Done."), std::string::npos) << "the x closed the box";
    }
    EXPECT_TRUE(dir.exists("KESTRUM.RPT"));
    session->sendKeys("Space");
    EXPECT_TRUE(atMenu(*session, 2)) << session->screenText();
    session->sendKeys("Escape");
}

// ---- a save that the game's lock keeps from the file --------------------------

// The settings form of the defaults, its edits made, ESC while the game holds
// TWPLAN.DAT past the wait: the form stays with the edits, says they were
// not saved and asks whether to leave without them; a key but Y keeps them,
// and ESC saves them once the game gives the lock back.
TEST(BusySaveEndToEnd, TheFormKeepsItsEditsUntilTheyAreSaved) {
    GameDirectory dir;
    writeSmallGame(dir, 2);
    auto session = startAt(dir, 24);
    ASSERT_TRUE(atMenu(*session, 2)) << session->screenText();
    session->sendKeys("C");
    ASSERT_TRUE(session->waitFor("Default Regeneration Setup")) << session->screenText();
    session->sendKeys("A");
    ASSERT_TRUE(session->waitFor("Revive: Yes")) << session->screenText();
    session->sendText("C");
    session->sendText("4321");
    session->sendKeys("Enter");
    ASSERT_TRUE(session->waitFor("Ore: 4321")) << session->screenText();
    const Bytes regensBefore = dir.readFile("ZORVELIX.DAT");
    {
        ForeignLock lock(dir.at("TWPLAN.DAT"), ForeignLock::Kind::write);
        ASSERT_TRUE(lock.held());
        session->sendKeys("Escape");
        ASSERT_TRUE(session->waitFor("Not saved. The game files are busy; try again.", 15000)) << session->screenText();
        ASSERT_TRUE(session->waitFor("Select: Leave without saving? (y/N)")) << session->screenText();
        EXPECT_EQ(brokenFrame(session->screen()), "");
        // ESC tries again: the wait's line, shorter than the message it
        // stands over, leaves nothing of it on the row (columns 17 to 63).
        session->sendKeys("Escape");
        const std::string waiting = "Waiting for the game: TWPLAN.DAT locked (";
        ASSERT_TRUE(session->waitFor(waiting, 5000)) << session->screenText();
        const std::string row = columnsOf(rowOf(*session, 19), 17, 64);
        EXPECT_TRUE(row.starts_with(waiting)) << row;
        const std::size_t end = row.find(')') + 1;
        EXPECT_EQ(row.substr(end), std::string(47 - end, ' ') + "\u2551") << row;
        ASSERT_TRUE(session->waitFor("Select: Leave without saving? (y/N)", 15000)) << session->screenText();
        EXPECT_EQ(columnsOf(rowOf(*session, 19), 17, 64),
                  "Not saved. The game files are busy; try again. \u2551");
        session->sendText("n");
        ASSERT_TRUE(session->waitForGone("Leave without saving?")) << session->screenText();
        EXPECT_NE(session->screenText().find("Revive: Yes"), std::string::npos) << session->screenText();
        EXPECT_NE(session->screenText().find("Ore: 4321"), std::string::npos) << session->screenText();
        EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regensBefore);
    }
    session->sendKeys("Escape");
    ASSERT_TRUE(atMenu(*session, 2)) << session->screenText();
    const RegenRecord saved = regenAt(dir.readFile("ZORVELIX.DAT"), 0);
    EXPECT_EQ(saved.revive, 1);
    EXPECT_EQ(saved.oreAmount, 4321);
    session->sendKeys("Escape");
}

// ---- a game whose files the operator may not change --------------------------

// Where a text touches a frame from inside its box on a captured screen:
// the cell inside a side (a left or a right one, by the corner above it)
// that is neither blank nor a frame. Empty when every text keeps its margin.
std::string textAtAFrame(const std::vector<std::string>& rows) {
    const auto cell = [&](int column, int row) { return columnsOf(rows[static_cast<std::size_t>(row - 1)], column, column); };
    const auto frame = [](const std::string& c) {
        return c == "\u2550" || c == "\u2551" || c == "\u2554" || c == "\u2557" || c == "\u255a" || c == "\u255d";
    };
    for (int row = 2; row <= static_cast<int>(rows.size()); ++row) {
        for (int column = 1; column <= 80; ++column) {
            if (cell(column, row) != "\u2551") continue;
            int top = row - 1;
            while (top > 1 && cell(column, top) == "\u2551") --top;
            const std::string corner = cell(column, top);
            const int inside = corner == "\u2554" ? column + 1 : corner == "\u2557" ? column - 1 : 0;
            if (inside < 1 || inside > 80) continue;
            const std::string next = cell(inside, row);
            if (next != " " && !next.empty() && !frame(next)) return "row " + std::to_string(row) + ": " + rows[static_cast<std::size_t>(row - 1)];
        }
    }
    return "";
}

struct NotToBeChangedCase {
    const char* name;
    const char* key;
    const char* said;  // whole, on one row
};

void PrintTo(const NotToBeChangedCase& c, std::ostream* out) { *out << c.name; }

class NotToBeChanged : public ::testing::TestWithParam<NotToBeChangedCase> {};

// Run as an account that may not write TWPLAN.DAT: every action that would
// change the files says why at once, in a box that holds the text whole, a
// blank inside each frame, on 80x24; the settings form takes no edit.
TEST_P(NotToBeChanged, EachActionSaysWhyAtOnceInsideItsBox) {
    const NotToBeChangedCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as nobody";
    GameDirectory dir;
    writeSmallGame(dir, 2);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const Bytes before = dir.readFile("TWPLAN.DAT");
    auto session = startAt(dir, 24, "setpriv --reuid=65534 --regid=65534 --clear-groups " + shellQuote(programPath()));
    ASSERT_TRUE(atMenu(*session, 2)) << session->screenText();
    session->sendKeys(c.key);
    ASSERT_TRUE(session->waitFor(c.said, 10000)) << session->screenText();
    const std::vector<std::string> screen = session->screen();
    EXPECT_EQ(brokenFrame(screen), "");
    EXPECT_EQ(textAtAFrame(screen), "");
    // Keys of the form's fields take nothing: the box's key closes it.
    session->sendKeys("Space");
    ASSERT_TRUE(session->waitFor("Select ([ESC] to Exit):")) << session->screenText();
    session->sendKeys("Escape");
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), before);
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT"));
}

INSTANTIATE_TEST_SUITE_P(
    Operator, NotToBeChanged,
    ::testing::Values(NotToBeChangedCase{"CreateOne", "A", "Cannot write TWPLAN.DAT: Permission denied."},
                      NotToBeChangedCase{"CreateBatch", "B", "Cannot write TWPLAN.DAT: Permission denied."},
                      NotToBeChangedCase{"EditDefaults", "C", "Cannot write TWPLAN.DAT: Permission denied."},
                      NotToBeChangedCase{"EditWanderers", "D", "Cannot write TWPLAN.DAT: Permission denied."},
                      NotToBeChangedCase{"Revive", "E", "Cannot write TWPLAN.DAT: Permission denied."},
                      NotToBeChangedCase{"Move", "F", "Cannot write TWPLAN.DAT: Permission denied."},
                      NotToBeChangedCase{"Report", "G", "Cannot write KESTRUM.*.TMP: Permission denied."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a terminal too small ---------------------------------------------------

// Whether the program has read every key sent to its terminal: the input
// queue of the pane's terminal is empty.
bool keysTaken(const TmuxSession& session) {
    // tmux knows which terminal device belongs to the pane. Its answer ends in a newline, which
    // has to go before the text can serve as a path for open.
    std::string tty = session.tmux("display-message -p -t " + session.target() + " '#{pane_tty}'");
    while (!tty.empty() && (tty.back() == '\n' || tty.back() == ' ')) tty.pop_back();
    // O_NOCTTY keeps the pane's terminal from becoming the controlling terminal of the test
    // process, and O_NONBLOCK keeps open from waiting. Nothing is read here, so the keys stay in
    // the queue for the program.
    const int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    int waiting = -1;
    // FIONREAD gives the number of bytes waiting to be read. If the call fails, the function
    // answers false, and a caller that polls simply asks again.
    const bool asked = ::ioctl(fd, FIONREAD, &waiting) == 0;
    ::close(fd);
    return asked && waiting == 0;
}

// A shell around the program that says its exit status after it.
std::string shellAround() {
    // The first line printed lets a test check that the earlier screen content is back once the
    // program has ended. The echo must follow the program directly, since $? holds the status of
    // the last command. The sleep keeps the pane open long enough to read both lines.
    return "printf 'shell line before the program\\n'; " + shellQuote(programPath()) +
           "; echo \"exit status $?\"; sleep 60";
}

// Makes the terminal too small for the program started by shellAround(),
// then types ESC at the message: the program ends with status 0, and the
// shell's screen is back.
void escapeUnderTheMessage(TmuxSession& session) {
    session.resize(60, 24);
    ASSERT_TRUE(session.waitFor("(now 60x24)", 10000)) << session.screenText();
    session.sendKeys("Escape");
    ASSERT_TRUE(session.waitFor("exit status 0", 10000)) << session.screenText();
    EXPECT_NE(session.screenText().find("shell line before the program"), std::string::npos);
    EXPECT_EQ(session.screenText().find("enlarge"), std::string::npos);
}

TEST(TooSmallTerminal, KeysTypedUnderTheMessageAreDroppedAndEscEnds) {
    GameDirectory dir;
    writeSmallGame(dir, 2);
    const Bytes planetsBefore = dir.readFile("TWPLAN.DAT");
    auto session = startAt(dir, 20, shellAround());
    ASSERT_TRUE(session->waitFor("Please enlarge the terminal to 80x24 (now 80x20).", 10000))
        << session->screenText();
    ASSERT_TRUE(session->waitFor("ESC ends the program."));
    // "g" would write the report, "f" would move every wanderer.
    session->sendKeys("g");
    session->sendKeys("f");
    session->sendKeys("a");
    ASSERT_TRUE(waitUntil([&] { return keysTaken(*session); }, 10000)) << "the program did not read the keys";
    session->resize(80, 24);
    ASSERT_TRUE(atMenu(*session, 2)) << session->screenText();
    usleep(500000);
    EXPECT_FALSE(dir.exists("KESTRUM.RPT")) << "a key typed under the message acted";
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetsBefore);
    EXPECT_EQ(session->screenText().find("Press a key..."), std::string::npos) << session->screenText();

    // Too small again: ESC there ends the program as ESC at the menu does.
    escapeUnderTheMessage(*session);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetsBefore);
}

// ESC at the message inside an action ends the program there as well: what
// the editor's form holds and has not written stays unwritten, and the
// shell gets its screen back.
TEST(TooSmallTerminal, EscUnderTheMessageInTheEditorEndsWithoutWriting) {
    GameDirectory dir;
    writeSmallGame(dir, 2);
    auto session = startAt(dir, 24, shellAround());
    ASSERT_TRUE(atMenu(*session, 2)) << session->screenText();
    session->sendKeys("C");
    ASSERT_TRUE(session->waitFor("Default Regeneration Setup")) << session->screenText();
    const Bytes regensBefore = dir.readFile("ZORVELIX.DAT");
    ASSERT_FALSE(regensBefore.empty());
    // On the form only: the editor writes it when it is left.
    session->sendKeys("A");
    ASSERT_TRUE(session->waitFor("Revive: Yes")) << session->screenText();
    escapeUnderTheMessage(*session);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regensBefore);
}

// ---- the batch's list file --------------------------------------------------

class ListFileEndToEnd : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so neither test sees files left by the
    // other.
    GameDirectory dir;
    void SetUp() override { writeSmallGame(dir, 2); }
};

TEST_F(ListFileEndToEnd, ALongPathIsTypedWholeAndItsNamesAreTaken) {
    // An absolute path of 62 characters, in a folder beside the game.
    const std::string folder = dir.path() + "/lists-for-the-spring";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::string path = folder + "/names.txt";
    // The folder and file names add 21 and 10 characters, so the temporary directory's own path
    // may have at most 33. A longer one stops the test here, before any key is sent.
    ASSERT_LE(path.size(), 64u) << "a longer temporary directory than expected";
    dir.writeText(path, "Nova\nVega\n");
    auto session = startAt(dir, 25);
    ASSERT_TRUE(atMenu(*session, 2)) << session->screenText();
    session->sendKeys("B");
    session->sendText("3");
    session->sendKeys("Enter");
    session->sendKeys("y");
    session->sendText(path);
    session->sendKeys("Enter");
    // The batch asks for three planets but the list holds two names: a short list does not reduce
    // the count, and the third planet gets the name Wanderer.
    ASSERT_TRUE(session->waitFor("3 planets created.", 10000)) << session->screenText();
    const Bytes planets = dir.readFile("TWPLAN.DAT");
    EXPECT_EQ(planetAt(planets, 6).name(), "Nova");
    EXPECT_EQ(planetAt(planets, 7).name(), "Vega");
    EXPECT_EQ(planetAt(planets, 8).name(), "Wanderer");  // the list ran out
    session->sendKeys("Space");
    EXPECT_TRUE(atMenu(*session, 5)) << session->screenText();
}

TEST_F(ListFileEndToEnd, AFileThatDoesNotOpenIsSaidAndNothingIsPlanted) {
    const Bytes planetsBefore = dir.readFile("TWPLAN.DAT");
    auto session = startAt(dir, 24);
    ASSERT_TRUE(atMenu(*session, 2)) << session->screenText();
    session->sendKeys("B");
    session->sendText("20");
    session->sendKeys("Enter");
    session->sendKeys("y");
    session->sendText("names.txt");
    session->sendKeys("Enter");
    // The reason after the file name is the system's text for a missing file. No count may appear
    // with it, and the planet file must stay the same byte for byte although 20 planets were asked
    // for.
    ASSERT_TRUE(session->waitFor("Cannot open names.txt: No such file or directory.", 10000))
        << session->screenText();
    EXPECT_EQ(session->screenText().find("planets created"), std::string::npos);
    session->sendKeys("Space");
    EXPECT_TRUE(atMenu(*session, 2)) << session->screenText();
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetsBefore);
}

// ---- the settings form ------------------------------------------------------

// The form's window starts at screen (16,6): values in column 33, the
// message row on row 19.
constexpr int kValueColumn = 33;
constexpr int kMessageRow = 19;

std::string textAt(const TmuxSession& session, int column, int row, std::size_t length) {
    // columnsOf takes the last column inclusively, hence the minus one: column 17 with length 46
    // covers columns 17 to 62.
    return columnsOf(rowOf(session, row), column, column + static_cast<int>(length) - 1);
}

// Polls because the screen may lag behind the keys. The length of the text decides how many
// columns are compared, so trailing spaces demand blank columns. The length counts bytes, so the
// text must be plain ASCII; the frame character, three bytes in one column, is checked with
// textAt.
bool waitAt(const TmuxSession& session, int column, int row, const std::string& text) {
    return waitUntil([&] { return textAt(session, column, row, text.size()) == text; }, 10000);
}

// An entry in a field of the default settings: refused with the range (the
// field keeps its value), taken, or left (ESC, or Enter with nothing typed).
struct NumberCase {
    const char* key;
    const char* typed;
    const char* end;      // the key that ends the entry
    int row;
    const char* shown;    // the field's value afterwards
    const char* message;  // the message row afterwards ("" for none)
};

const NumberCase kNumbers[] = {
    {"C", "99999999", "Enter", 11, "100", "Ore: -99999 to 100000"},  // 999999: the rest rings
    {"C", "100000", "Enter", 11, "100000", ""},
    {"C", "-100000", "Enter", 11, "100000", "Ore: -99999 to 100000"},  // the seventh rang: not as typed
    {"C", "12abc", "Enter", 11, "100000", "Ore: -99999 to 100000"},
    {"C", "5", "Escape", 11, "100000", ""},
    {"C", "", "Enter", 11, "100000", ""},
    {"F", "90001", "Enter", 14, "60", "Colonists: -99999 to 90000"},
    {"H", "40000", "Enter", 16, "0", "Fighters: -32768 to 32767"},
    {"H", "32767", "Enter", 16, "32767", ""},
    {"J", "1000000001", "Enter", 18, "0", "Credit Amt: -999999999 to 1000000000"},
    {"J", "-5", "Enter", 18, "-5", ""},
};

TEST(SettingsFormEndToEnd, EntriesAreTakenRefusedWithTheRangeOrLeft) {
    GameDirectory dir;
    writeSmallGame(dir, 2);
    auto session = startAt(dir, 24);
    ASSERT_TRUE(atMenu(*session, 2)) << session->screenText();
    session->sendKeys("C");
    ASSERT_TRUE(session->waitFor("Default Regeneration Setup")) << session->screenText();
    for (const NumberCase& c : kNumbers) {
        SCOPED_TRACE(std::string(c.key) + " " + c.typed + " " + c.end);
        session->sendKeys(c.key);
        if (*c.typed != '\0') session->sendText(c.typed);
        session->sendKeys(c.end);
        EXPECT_TRUE(waitAt(*session, kValueColumn, c.row, std::string(c.shown) + " ")) << session->screenText();
        const std::string message = std::string(c.message) + std::string(46 - std::string(c.message).size(), ' ');
        EXPECT_TRUE(waitAt(*session, 17, kMessageRow, message)) << session->screenText();
    }
    session->sendKeys("Escape");
    ASSERT_TRUE(atMenu(*session, 2)) << session->screenText();
    const RegenRecord saved = regenAt(dir.readFile("ZORVELIX.DAT"), 0);
    EXPECT_EQ(saved.oreAmount, 100000);
    EXPECT_EQ(saved.colonistAmount, 60);
    EXPECT_EQ(saved.fighterAmount, 32767);
    EXPECT_EQ(saved.creditAmount, -5);
}

// DEL asks first; only y deletes.
TEST(SettingsFormEndToEnd, DeleteAsksAndOnlyYDeletes) {
    GameDirectory dir;
    writeSmallGame(dir, 2);
    const Bytes before = dir.readFile("TWPLAN.DAT");
    auto session = startAt(dir, 25);
    ASSERT_TRUE(atMenu(*session, 2)) << session->screenText();
    session->sendKeys("D");
    ASSERT_TRUE(session->waitFor("Delete Planet")) << session->screenText();
    // Enter counts as a no, in line with the capital N in the question. Escape takes back the
    // question but leaves the editor open, since the next round sends DC again without reopening
    // it.
    for (const char* answer : {"n", "Escape", "Enter"}) {
        SCOPED_TRACE(answer);
        session->sendKeys("DC");
        ASSERT_TRUE(waitAt(*session, 17, kMessageRow, "Delete Wanderer 1? (y/N)")) << session->screenText();
        session->sendKeys(answer);
        // Waiting for the blank message row shows that the answer has been handled before the file
        // is compared.
        ASSERT_TRUE(waitAt(*session, 17, kMessageRow, std::string(46, ' '))) << session->screenText();
        EXPECT_EQ(dir.readFile("TWPLAN.DAT"), before);
        EXPECT_EQ(textAt(*session, 23, 7, 10), "Wanderer 1");
    }
    session->sendKeys("DC");
    ASSERT_TRUE(waitAt(*session, 17, kMessageRow, "Delete Wanderer 1? (y/N)")) << session->screenText();
    session->sendKeys("y");
    ASSERT_TRUE(session->waitFor("Planet deleted.")) << session->screenText();
    // After the deletion the editor moves on to the next wanderer. In the file the record keeps
    // its slot, 4, and is marked by active being 0.
    EXPECT_TRUE(waitAt(*session, 23, 7, "Wanderer 2")) << session->screenText();
    EXPECT_EQ(planetAt(dir.readFile("TWPLAN.DAT"), 4).active, 0);
    session->sendKeys("Escape");
    EXPECT_TRUE(atMenu(*session, 1)) << session->screenText();
}

// Moves from a name that fills its field to one of two letters. Any letters left over from the
// first would show up in the 39 spaces expected after "Io", as 2 and 39 make the field's 41
// columns.
TEST(SettingsFormEndToEnd, AShortNameAfterALongOneShowsAlone) {
    GameDirectory dir;
    std::vector<PlanetRecord> planets(10);
    planets[1] = makeGamePlanet("Terra", 1);
    const std::string longName = "Xanadu of the Far Reaches and Beyond Again";  // 42: shown as 41
    planets[2] = makeWanderer(longName.substr(0, 41), 5);
    planets[3] = makeWanderer("Io", 6);
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
    dir.writeFile("TWCFIG.DAT", configFileBytes(100));
    auto session = startAt(dir, 24);
    ASSERT_TRUE(atMenu(*session, 2)) << session->screenText();
    session->sendKeys("D");
    ASSERT_TRUE(waitAt(*session, 23, 7, longName.substr(0, 41))) << session->screenText();
    session->sendKeys("+");
    // Columns 23 to 63 hold the name, column 64 the frame.
    ASSERT_TRUE(waitAt(*session, 23, 7, "Io" + std::string(39, ' '))) << session->screenText();
    EXPECT_EQ(textAt(*session, 64, 7, 1), "\u2551") << "the frame stays";
    session->sendKeys("Escape");
    EXPECT_TRUE(atMenu(*session, 2)) << session->screenText();
}

// ---- the nightly log ----------------------------------------------------------

// Runs `orbitrant MOVE` in `dir` without a terminal, as cron does.
int runMove(const GameDirectory& dir, std::string& output, std::string& errors) {
    // Lies beside the game directory, not in it, so the program runs among its own files only. The
    // process id keeps test programs running at the same time from sharing one file.
    const std::string errorFile = dir.path() + "/../orbitrant-e2e-errors-" + std::to_string(::getpid());
    int status = 0;
    // The && keeps the program from running in the wrong directory if cd fails. Standard error
    // goes to a file of its own, so tests can tell log lines from error lines.
    output = runCommand("cd " + shellQuote(dir.path()) + " && " + shellQuote(programPath()) + " MOVE </dev/null 2>" +
                            shellQuote(errorFile),
                        &status);
    errors = dir.readText(errorFile);
    std::remove(errorFile.c_str());
    return status;
}

TEST(NightlyLog, ARebuildOfTheRegenFileIsOneLineBeforeTheSummary) {
    GameDirectory dir;
    writeSmallGame(dir, 2, 40);
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(30)));
    std::string output;
    std::string errors;
    EXPECT_EQ(runMove(dir, output, errors), 0) << errors;
    EXPECT_EQ(errors, "");
    const std::vector<std::string> lines = linesOf(output);
    ASSERT_EQ(lines.size(), 2u) << output;
    for (const std::string& line : lines) EXPECT_TRUE(hasTimeStamp(line)) << line;
    EXPECT_EQ(withoutTimeStamp(lines[0]),
              "Planet slots changed from 30 to 40: the settings of slots 1 to 29 were kept, new slots take the "
              "defaults; the old file is in ZORVELIX.BAK.");
    EXPECT_EQ(withoutTimeStamp(lines[1]), "Moved 2 wanderers, 0 of them recreated; KESTRUM.RPT written.");
    EXPECT_EQ(dir.readFile("ZORVELIX.BAK").size(), 30u * kRegenRecordSize);
}

// A wait for the game's lock that lasted is said once, before the summary;
// the wait that ended busy is said by the problem line alone.
TEST(NightlyLog, AWaitForTheGamesLockIsOneLineBeforeTheSummary) {
    GameDirectory dir;
    writeSmallGame(dir, 2);
    {
        ForeignLock lock(dir.at("TWPLAN.DAT"), ForeignLock::Kind::write);
        ASSERT_TRUE(lock.held());
        live_game::UnattendedRun run(dir.path());
        ASSERT_TRUE(waitUntil([&] { return run.hasOpen("TWPLAN.DAT"); }, 10000));
        usleep(1200000);
        lock.release();
        EXPECT_EQ(run.wait(), 0) << run.errors();
        EXPECT_EQ(run.errors(), "");
        const std::vector<std::string> lines = linesOf(run.output());
        ASSERT_EQ(lines.size(), 2u) << run.output();
        for (const std::string& line : lines) EXPECT_TRUE(hasTimeStamp(line)) << line;
        const std::string waited = withoutTimeStamp(lines[0]);
        EXPECT_EQ(waited.rfind("Waited ", 0), 0u) << waited;
        EXPECT_NE(waited.find(" seconds for the lock on TWPLAN.DAT, which another program held."), std::string::npos)
            << waited;
        EXPECT_EQ(withoutTimeStamp(lines[1]), "Moved 2 wanderers, 0 of them recreated; KESTRUM.RPT written.");
    }
    std::string output;
    std::string errors;
    EXPECT_EQ(runMove(dir, output, errors), 0) << errors;
    EXPECT_EQ(linesOf(output).size(), 1u) << "no wait, no line: " << output;
}

// What a run without a terminal says, by situation: its status, and the lines on
// its output and error output (the time stamp left out, "<n>" where the
// stream is the journal).
struct MessageCase {
    const char* name;
    std::function<void(const GameDirectory&)> arrange;
    const char* run;  // the shell words around the program, "%s" for it
    int status;
    std::vector<std::string> output;
    std::vector<std::string> errors;
    bool asNobody = false;  // the situation needs a user who is not root
};

void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

class MessagesEndToEnd : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessagesEndToEnd, SayWhatHappened) {
    const MessageCase& c = GetParam();
    if (c.asNobody && ::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as nobody";
    GameDirectory dir;
    writeSmallGame(dir, 2);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    c.arrange(dir);
    const Bytes before = dir.readFile("TWPLAN.DAT");
    const std::string outputFile = dir.path() + "/../orbitrant-e2e-output-" + std::to_string(::getpid());
    const std::string errorFile = dir.path() + "/../orbitrant-e2e-errors-" + std::to_string(::getpid());
    std::string command = c.run;
    command.replace(command.find("%s"), 2, shellQuote(programPath()) + " MOVE");
    int status = -1;
    runCommand("cd " + shellQuote(dir.path()) + " && : >" + shellQuote(outputFile) + " && : >" +
                   shellQuote(errorFile) + " && OUT=" + shellQuote(outputFile) + " ERR=" + shellQuote(errorFile) +
                   " && export OUT ERR && " + command + " </dev/null >>\"$OUT\" 2>>\"$ERR\"",
               &status);
    const std::vector<std::string> output = linesOf(dir.readText(outputFile));
    const std::vector<std::string> errors = linesOf(dir.readText(errorFile));
    std::remove(outputFile.c_str());
    std::remove(errorFile.c_str());
    EXPECT_EQ(status, c.status);
    const auto expectLines = [](const std::vector<std::string>& got, const std::vector<std::string>& wanted) {
        ASSERT_EQ(got.size(), wanted.size()) << ::testing::PrintToString(got);
        for (std::size_t i = 0; i < got.size(); ++i) {
            // A line to the journal carries its priority and no time; any
            // other line of the move carries the time.
            const bool toJournal = wanted[i].rfind("<", 0) == 0;
            EXPECT_EQ(hasTimeStamp(got[i]), !toJournal) << got[i];
            EXPECT_EQ(withoutTimeStamp(got[i]), wanted[i]);
        }
    };
    expectLines(output, c.output);
    expectLines(errors, c.errors);
    if (c.status != 0 && c.output.empty()) {
        EXPECT_EQ(dir.readFile("TWPLAN.DAT"), before);
    }
}

// The program's own run as nobody, as a user who is not the game's.
constexpr const char* kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups %s";

const MessageCase kMessages[] = {
    {"AnotherUsersPlanetFile", [](const GameDirectory&) {}, kAsNobody, 1, {},
     {"orbitrant: TWPLAN.DAT: Permission denied; no wanderer was moved"}, true},
    {"AReadOnlyPlanetFile",
     [](const GameDirectory& dir) {
         ASSERT_EQ(::chown(dir.at("TWPLAN.DAT").c_str(), 65534, 65534), 0);
         ASSERT_EQ(::chmod(dir.at("TWPLAN.DAT").c_str(), 0444), 0);
     },
     kAsNobody, 1, {}, {"orbitrant: TWPLAN.DAT is read-only; no wanderer was moved"}, true},
    {"TheErrorOutputIsTheJournal",
     [](const GameDirectory& dir) { ASSERT_EQ(::mkdir(dir.at("KESTRUM.RPT").c_str(), 0755), 0); },
     "JOURNAL_STREAM=$(stat -L -c %d:%i \"$ERR\") %s", 1,
     {"Moved 2 wanderers, 0 of them recreated; KESTRUM.RPT not written."},
     {"<3>orbitrant: KESTRUM.RPT: Is a directory; the wanderers were moved"}},
    {"TheOutputIsTheJournal",
     [](const GameDirectory& dir) { ASSERT_EQ(::mkdir(dir.at("KESTRUM.RPT").c_str(), 0755), 0); },
     "JOURNAL_STREAM=$(stat -L -c %d:%i \"$OUT\") %s", 1,
     {"<6>Moved 2 wanderers, 0 of them recreated; KESTRUM.RPT not written."},
     {"orbitrant: KESTRUM.RPT: Is a directory; the wanderers were moved"}},
    // Lines said before the run starts take the same forms as the run's.
    {"AUsageError", [](const GameDirectory&) {}, "%s --bogus", 2, {},
     {"orbitrant: unknown option '--bogus' (usage: orbitrant [-h] [-V] [-C DIR] [MOVE | REPORT])"}},
    {"AUsageErrorToTheJournal", [](const GameDirectory&) {}, "JOURNAL_STREAM=$(stat -L -c %d:%i \"$ERR\") %s --bogus", 2,
     {}, {"<3>orbitrant: unknown option '--bogus' (usage: orbitrant [-h] [-V] [-C DIR] [MOVE | REPORT])"}},
    {"ADirectoryThatCannotBeEntered", [](const GameDirectory&) {}, "%s -C nowhere", 2, {},
     {"orbitrant: cannot enter the directory 'nowhere': No such file or directory"}},
    {"TheMenuWithoutATerminal", [](const GameDirectory&) {}, "%s extra", 1, {},
     {"orbitrant: the menu needs a terminal; use \"orbitrant MOVE\" to move the wanderers unattended."}},
};

INSTANTIATE_TEST_SUITE_P(NightlyLog, MessagesEndToEnd, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NightlyLog, AReportThatCannotBeWrittenIsSaidWithTheMovesDone) {
    GameDirectory dir;
    writeSmallGame(dir, 2);
    // A directory under the report's name makes opening it for writing fail even for root, whom
    // file permissions would not stop.
    ASSERT_EQ(::mkdir((dir.path() + "/KESTRUM.RPT").c_str(), 0755), 0);
    const Bytes before = dir.readFile("TWPLAN.DAT");
    std::string output;
    std::string errors;
    // The status is 1 although the wanderers were moved, so a caller can notice the missing
    // report; the summary still appears on standard output, with "not written" at its end.
    EXPECT_EQ(runMove(dir, output, errors), 1);
    const std::vector<std::string> errorLines = linesOf(errors);
    ASSERT_EQ(errorLines.size(), 1u) << errors;
    EXPECT_EQ(withoutTimeStamp(errorLines[0]), "orbitrant: KESTRUM.RPT: Is a directory; the wanderers were moved");
    const std::vector<std::string> lines = linesOf(output);
    ASSERT_EQ(lines.size(), 1u) << output;
    EXPECT_EQ(withoutTimeStamp(lines[0]), "Moved 2 wanderers, 0 of them recreated; KESTRUM.RPT not written.");
    EXPECT_NE(dir.readFile("TWPLAN.DAT"), before) << "the wanderers moved";
}

TEST(NightlyLog, ADirectoryWithoutThePlanetFileIsNamedFirst) {
    GameDirectory dir;  // empty: no TWCFIG.DAT either
    std::string output;
    std::string errors;
    EXPECT_EQ(runMove(dir, output, errors), 1);
    const std::vector<std::string> errorLines = linesOf(errors);
    ASSERT_EQ(errorLines.size(), 1u) << errors;
    // Both files are missing here, but the one error line speaks of the planet file and names the
    // directory, which points to a wrong working directory.
    EXPECT_EQ(withoutTimeStamp(errorLines[0]),
              "orbitrant: " + dir.path() + ": no TWPLAN.DAT in this directory; no wanderer was moved");
    EXPECT_EQ(output, "");
}

TEST(NightlyLog, AMissingConfigurationIsSaidWithTheSystemsReason) {
    GameDirectory dir;
    writeSmallGame(dir, 2);
    // The planet file stays in place, so the run gets past that check and fails on the
    // configuration, which it needs for the sector count.
    ASSERT_EQ(std::remove((dir.path() + "/TWCFIG.DAT").c_str()), 0);
    std::string output;
    std::string errors;
    EXPECT_EQ(runMove(dir, output, errors), 1);
    const std::vector<std::string> errorLines = linesOf(errors);
    ASSERT_EQ(errorLines.size(), 1u) << errors;
    EXPECT_EQ(withoutTimeStamp(errorLines[0]),
              "orbitrant: TWCFIG.DAT: No such file or directory; cannot read the sector count; no wanderer was "
              "moved");
}

// A run whose lines cannot all be written (a log on a full disk) does not
// end as if all went well: its work stands, a line on the error output says
// which stream failed and why, and the status is 1 where it would have been
// 0. With the error output full as well, the status alone says it.
TEST(NightlyLog, LinesThatCannotBeWrittenAreSaidAndEndWithStatus1) {
    struct Case {
        const char* command;  // the program's words after it, and its redirections
        int status;
        const char* errors;   // the error output's one line (its stamp left out), "" for none
        bool reportWritten;
        bool moved;
    };
    const std::string lost =
        "orbitrant: the standard output: No space left on device; not every line of this run was written there";
    const Case cases[] = {
        {"MOVE >/dev/full", 1, lost.c_str(), true, true},
        {"REPORT >/dev/full", 1, lost.c_str(), true, false},
        {"MOVE >/dev/full 2>/dev/full", 1, "", true, true},
        {"--help >/dev/full", 1, lost.c_str(), false, false},
        {"--version >/dev/full", 1, lost.c_str(), false, false},
        {"MOVE", 0, "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        GameDirectory dir;
        writeSmallGame(dir, 2);
        const Bytes before = dir.readFile("TWPLAN.DAT");
        const std::string errorFile = dir.path() + "/../orbitrant-e2e-errors-" + std::to_string(::getpid());
        int status = -1;
        runCommand("cd " + shellQuote(dir.path()) + " && (" + shellQuote(programPath()) + " " + c.command +
                       ") </dev/null >/dev/null 2>" + shellQuote(errorFile),
                   &status);
        const std::vector<std::string> errors = linesOf(dir.readText(errorFile));
        std::remove(errorFile.c_str());
        EXPECT_EQ(status, c.status);
        if (*c.errors == '\0') {
            EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
        } else {
            ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
            EXPECT_TRUE(hasTimeStamp(errors[0])) << errors[0];
            EXPECT_EQ(withoutTimeStamp(errors[0]), c.errors);
        }
        EXPECT_EQ(dir.exists("KESTRUM.RPT"), c.reportWritten);
        EXPECT_EQ(dir.readFile("TWPLAN.DAT") != before, c.moved);
    }
}

}  // namespace
