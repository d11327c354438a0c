// The real program in tmux at 80x25: the menu as an operator sees it, and
// the terminal given back on every way out.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include "e2e/e2e_support.h"

using namespace orbitrant;

namespace {

// Googletest builds a new fixture for each test, so every test has a game directory of its own,
// and files such as stty.after cannot come from an earlier one.
class MenuEndToEnd : public ::testing::Test {
protected:
    GameDirectory dir;

    // The 2 is the number of wanderers that the menu is expected to show as "Wanderers on file:2".
    void SetUp() override { writeSmallGame(dir, 2); }

    // A shell that prints a line, notes the terminal settings, runs the
    // program (its process id noted in orbitrant.pid), and notes the settings
    // and the exit status again.
    std::string shellAround() const {
        // The trap keeps the shell alive through Ctrl-C, and because it runs a command instead of
        // ignoring the signal, the program still starts with the default handling of SIGINT. exec
        // keeps the process id, so the number written by echo is the program's own. The closing
        // sleep keeps the session open while the test reads the screen.
        return "trap : INT; printf 'shell line before the program\\n'; stty -a > stty.before; "
               "sh -c 'echo $$ > orbitrant.pid; exec \"$0\"' " +
               shellQuote(programPath()) + "; echo \"exit status $?\"; stty -a > stty.after; sleep 60";
    }
};

TEST_F(MenuEndToEnd, ShowsTheMenuScreen) {
    TmuxSession session(shellQuote(programPath()), dir.path());
    ASSERT_TRUE(session.waitFor("Select ([ESC] to Exit):")) << session.screenText();
    ASSERT_TRUE(session.waitFor("Wanderers on file:2"));
    EXPECT_EQ(menuTitleOf(session), kMenuTitle);
    // Columns count from 1 and both ends are included: 24 to 51 are the 28 characters of the
    // title.
    EXPECT_EQ(columnsOf(rowOf(session, 2), 24, 51), "Wandering Planet Maintenance");
    EXPECT_EQ(columnsOf(rowOf(session, 4), 5, 24), "A) Create a Wanderer");
    EXPECT_EQ(columnsOf(rowOf(session, 5), 5, 32), "B) Create Multiple Wanderers");
    EXPECT_EQ(columnsOf(rowOf(session, 6), 5, 38), "C) Edit Default Regeneration Stats");
    EXPECT_EQ(columnsOf(rowOf(session, 7), 5, 30), "D) Edit Regeneration Stats");
    EXPECT_EQ(columnsOf(rowOf(session, 8), 5, 23), "E) Revive Wanderers");
    EXPECT_EQ(columnsOf(rowOf(session, 9), 5, 21), "F) Move Wanderers");
    EXPECT_EQ(columnsOf(rowOf(session, 10), 5, 22), "G) Location Report");
    EXPECT_EQ(columnsOf(rowOf(session, 13), 1, 23), "Select ([ESC] to Exit):");
    // A range as wide as the text finds a wrong position or a wrong letter, but not extra text
    // after it.
    EXPECT_EQ(columnsOf(rowOf(session, 15), 1, 19), "Wanderers on file:2");
    // The prompt fills columns 1 to 23 of row 13, so the cursor rests right behind it.
    EXPECT_TRUE(session.waitForCursor(24, 13))
        << session.cursorColumn() << "," << session.cursorRow();
    // Colours: title light blue, letters yellow, labels magenta.
    const std::string coloured = session.screenWithEscapes();
    // Shows only that each colour is used somewhere on the screen, not which text has it.
    EXPECT_NE(coloured.find("\x1b[94m"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("\x1b[93m"), std::string::npos);
    EXPECT_NE(coloured.find("\x1b[35m"), std::string::npos);
}

TEST_F(MenuEndToEnd, EscapeGivesBackTheScreenAndTheTerminal) {
    TmuxSession session(shellAround(), dir.path());
    ASSERT_TRUE(session.waitFor("Select ([ESC] to Exit):")) << session.screenText();
    // The program draws on a screen apart from the shell's. The line must be hidden while the menu
    // is up and be back afterwards.
    EXPECT_EQ(session.screenText().find("shell line before the program"), std::string::npos);
    session.sendKeys("Escape");
    ASSERT_TRUE(session.waitFor("exit status 0")) << session.screenText();
    const std::string text = session.screenText();
    EXPECT_NE(text.find("shell line before the program"), std::string::npos);
    EXPECT_EQ(text.find("Orbitrant"), std::string::npos);
    ASSERT_TRUE(session.waitFor("exit status 0"));
    // The shell prints the exit status before it runs stty, so the file may come later; this waits
    // up to 100 * 20 ms = 2 s.
    for (int i = 0; i < 100 && !dir.exists("stty.after"); ++i) usleep(20000);
    // The shell creates the file before stty writes into it, so its being there does not mean that
    // it is full.
    usleep(50000);
    EXPECT_EQ(dir.readText("stty.before"), dir.readText("stty.after"));
}

TEST_F(MenuEndToEnd, LowerCaseKeysActAndFunctionKeysAreIgnored) {
    TmuxSession session(shellQuote(programPath()), dir.path());
    ASSERT_TRUE(session.waitFor("Wanderers on file:2")) << session.screenText();
    const std::string menu = session.screenText();
    // F7 and F8 send scan codes equal to 'A' and 'B': no creation starts.
    session.sendKeys("F7");
    session.sendKeys("F8");
    // The arrow arrives as a sequence that starts with the Escape byte and ends in 'A'. Read byte
    // by byte, it could act as Escape or as menu choice A.
    session.sendKeys("Up");
    session.sendKeys("F1");
    // That nothing happens cannot be waited for, so the test gives the keys a fixed time to take
    // effect.
    usleep(300000);
    EXPECT_EQ(session.screenText(), menu);
    // Still the 40 records of 172 bytes, 6880 in all, so no key made the planet file longer.
    EXPECT_EQ(dir.readFile("TWPLAN.DAT").size(), 40u * 172u);
    // Lower-case g writes the report.
    session.sendKeys("g");
    ASSERT_TRUE(session.waitFor("Press a key...")) << session.screenText();
    EXPECT_TRUE(dir.exists("KESTRUM.RPT"));
    session.sendKeys("Space");
    ASSERT_TRUE(session.waitForGone("Press a key..."));
    // Compares the whole screen, so the report must leave no trace on the menu.
    EXPECT_EQ(session.screenText(), menu);
}

// One signal of the parameterised test; the name also becomes the end of the test's name.
struct SignalCase {
    const char* name;
    int signal;
};

// Googletest finds this by its name and argument type and uses it to print the parameter, in place
// of the bytes of the struct.
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SignalEndToEnd : public MenuEndToEnd, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalEndToEnd, TheTerminalIsSaneAfterTheSignal) {
    TmuxSession session(shellAround(), dir.path());
    ASSERT_TRUE(session.waitFor("Select ([ESC] to Exit):")) << session.screenText();
    // Written before the exec, so it is there once the menu shows.
    const std::string pid = dir.readText("orbitrant.pid");
    ASSERT_FALSE(pid.empty());
    // Goes to the program alone, unlike Ctrl-C in a terminal, which can reach the shell as well.
    // stoi stops at the newline that echo added.
    ASSERT_EQ(kill(static_cast<pid_t>(std::stoi(pid)), GetParam().signal), 0);
    // The number is left open here; ControlCEndsTheProgramAndGivesTheTerminalBack asks for an
    // exact one.
    ASSERT_TRUE(session.waitFor("exit status")) << session.screenText();
    const std::string text = session.screenText();
    EXPECT_NE(text.find("shell line before the program"), std::string::npos);
    EXPECT_EQ(text.find("Select ([ESC] to Exit):"), std::string::npos);
    for (int i = 0; i < 100 && !dir.exists("stty.after"); ++i) usleep(20000);
    usleep(50000);
    EXPECT_EQ(dir.readText("stty.before"), dir.readText("stty.after"));
}

// The names must be unique and made of letters and digits, as they become part of test names such
// as Signals/SignalEndToEnd.TheTerminalIsSaneAfterTheSignal/TERM.
INSTANTIATE_TEST_SUITE_P(Signals, SignalEndToEnd,
                         ::testing::Values(SignalCase{"TERM", SIGTERM}, SignalCase{"HUP", SIGHUP},
                                           SignalCase{"QUIT", SIGQUIT}, SignalCase{"INT", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuEndToEnd, ControlCEndsTheProgramAndGivesTheTerminalBack) {
    TmuxSession session(shellAround(), dir.path());
    ASSERT_TRUE(session.waitFor("Select ([ESC] to Exit):")) << session.screenText();
    session.sendKeys("C-c");
    // 130 is 128 + 2, the number of SIGINT, by the shell's convention. Without the trap in
    // shellAround the shell could end too and never print it.
    ASSERT_TRUE(session.waitFor("exit status 130")) << session.screenText();
    EXPECT_NE(session.screenText().find("shell line before the program"), std::string::npos);
    for (int i = 0; i < 100 && !dir.exists("stty.after"); ++i) usleep(20000);
    usleep(50000);
    EXPECT_EQ(dir.readText("stty.before"), dir.readText("stty.after"));
}

// A directory of a long name without the planet file, at 80x24: the
// warning under the count is shown whole, cut at the blank before the name
// and within a name longer than a row, inside the 79 columns that never
// wrap; the menu above it stays where it is.
TEST_F(MenuEndToEnd, ALongWarningUnderTheCountIsShownWhole) {
    // With its slash and full stop, the name of 60 fits one row if the directory before it has at
    // most 17 characters. The name of 150 is always broken within itself.
    for (const std::size_t nameLength : {60, 150}) {
        SCOPED_TRACE(nameLength);
        // The row count below rounds up: a path of 78 characters and its full stop fill one row of
        // 79, and a path of 79 needs two. One more row is for the words before the name.
        const std::string game = dir.path() + "/" + std::string(nameLength, 'E');
        // "TWPLAN.DAT was not found in" on row 16, then the name and its
        // full stop, 79 characters a row.
        const int rows = 1 + static_cast<int>((game.size() + 1 + 78) / 79);
        ASSERT_EQ(::mkdir(game.c_str(), 0755), 0);
        // The session starts in the directory that has a planet file, so a count of 0 also shows
        // that -C was followed.
        TmuxSession session(shellQuote(programPath()) + " -C " + shellQuote(game), dir.path(), "xterm-256color",
                            "C.UTF-8", 80, 24);
        ASSERT_TRUE(session.waitFor("Wanderers on file:0")) << session.screenText();
        const std::string warning = "TWPLAN.DAT was not found in " + game + ".";
        ASSERT_TRUE(session.waitFor("TWPLAN.DAT was not found in")) << session.screenText();
        std::string shown;
        for (int row = 16; row < 16 + rows; ++row) {
            std::string text = columnsOf(rowOf(session, row), 1, 80);
            EXPECT_EQ(text.back(), ' ') << "row " << row << " reaches the last column";
            // On a blank row find_last_not_of gives npos, and adding 1 makes it 0, so the whole
            // text is erased.
            text.erase(text.find_last_not_of(' ') + 1);
            // The blank at the first break is not visible at the end of row 16, so it is put back
            // before row 17. Later breaks fall inside the name and are joined with nothing
            // between.
            shown += (row == 16 ? "" : row == 17 ? " " : "") + text;
        }
        EXPECT_EQ(shown, warning);
        // The rest of the 24 rows must be empty, so a warning that takes more rows than worked out
        // fails here.
        for (int row = 16 + rows; row <= 24; ++row) {
            EXPECT_EQ(columnsOf(rowOf(session, row), 1, 80), std::string(80, ' ')) << "row " << row;
        }
        EXPECT_EQ(columnsOf(rowOf(session, 13), 1, 23), "Select ([ESC] to Exit):");
        EXPECT_EQ(columnsOf(rowOf(session, 10), 5, 22), "G) Location Report");
        session.sendKeys("Escape");
    }
}

TEST_F(MenuEndToEnd, TheMenuWithoutATerminalEndsAtOnceWithAMessage) {
    int status = 0;
    const std::string output =
        runCommand("cd " + shellQuote(dir.path()) + " && " + shellQuote(programPath()) + " </dev/null 2>&1", &status);
    EXPECT_EQ(status, 1);
    // Without an escape byte in the output, no screen was set up before the program gave up.
    EXPECT_EQ(output.find('\x1b'), std::string::npos);
    EXPECT_NE(output.find("terminal"), std::string::npos);
    // One newline means that the message is a single line.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);
}

}  // namespace
