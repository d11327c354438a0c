// The real program's command line, run as a scheduler runs it: no terminal,
// standard output and error output read back. Without a terminal the menu
// says it needs one and ends with status 1, which tells that it opened.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "e2e/e2e_support.h"

using namespace orbitrant;

namespace {

constexpr const char* kMenuNeedsATerminal = "the menu needs a terminal";

struct RunCase {
    const char* arguments;  // as on a shell command line
    int status;
    const char* output;    // what standard output must hold ("" for nothing at all)
    const char* problem;   // what the one line on the error output must hold ("" for no line)
    bool menu;             // the menu opened
    bool moved;            // the move ran in game/
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << "orbitrant " << c.arguments; }

class CommandLineEndToEnd : public ::testing::TestWithParam<RunCase> {
protected:
    GameDirectory dir;  // the program starts here; the game is in game/

    void SetUp() override {
        ASSERT_EQ(::mkdir((dir.path() + "/game").c_str(), 0755), 0);
        writeSmallGame(dir, 2);
        for (const char* name : {"TWPLAN.DAT", "TWCFIG.DAT"}) {
            ASSERT_EQ(std::rename((dir.path() + "/" + name).c_str(), (dir.path() + "/game/" + name).c_str()), 0);
        }
        planets = dir.readFile("game/TWPLAN.DAT");
    }

    // Runs the program without a terminal; returns its standard output.
    std::string run(const std::string& arguments, int& status, std::string& errors) const {
        const std::string errorFile = dir.path() + "/errors.txt";
        const std::string output = runCommand("cd " + shellQuote(dir.path()) + " && " + shellQuote(programPath()) +
                                                  " " + arguments + " </dev/null 2>" + shellQuote(errorFile),
                                              &status);
        errors = dir.readText("errors.txt");
        std::remove(errorFile.c_str());
        return output;
    }

    Bytes planets;
};

TEST_P(CommandLineEndToEnd, AnswersWithItsOutputStatusAndAction) {
    const RunCase& c = GetParam();
    int status = -1;
    std::string errors;
    const std::string output = run(c.arguments, status, errors);
    EXPECT_EQ(status, c.status) << output << errors;
    if (*c.output == '\0') {
        EXPECT_EQ(output, "");
    } else {
        EXPECT_NE(output.find(c.output), std::string::npos) << output;
        EXPECT_EQ(output.back(), '\n');
        EXPECT_EQ(hasTimeStamp(output), c.moved) << output;
    }
    if (*c.problem == '\0') {
        EXPECT_EQ(errors, "");
    } else {
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(errors.back(), '\n') << errors;
        EXPECT_NE(errors.find(c.problem), std::string::npos) << errors;
        // Every line to the error output, not a terminal here, carries the
        // time: a usage line said before the run as well as the move's.
        EXPECT_TRUE(hasTimeStamp(errors)) << errors;
        EXPECT_EQ(withoutTimeStamp(errors).rfind("orbitrant: ", 0), 0u) << errors;
    }
    EXPECT_EQ(errors.find(kMenuNeedsATerminal) != std::string::npos, c.menu) << errors;
    EXPECT_EQ(dir.exists("game/KESTRUM.RPT"), c.moved);
    if (!c.moved) {
        EXPECT_TRUE(dir.readFile("game/TWPLAN.DAT") == planets);
        EXPECT_FALSE(dir.exists("game/ZORVELIX.DAT"));
    }
}

const RunCase kRunCases[] = {
    {"--help", 0, "Usage: orbitrant", "", false, false},
    {"-h MOVE -C game", 0, "\n  75  busy: the game files stayed locked for 10 seconds", "", false, false},
    {"-V", 0, "orbitrant " ORBITRANT_TEST_VERSION "\n", "", false, false},
    {"-C game MOVE --version", 0, "orbitrant " ORBITRANT_TEST_VERSION "\n", "", false, false},
    {"--bogus", 2, "", "unknown option '--bogus' (usage: orbitrant", false, false},
    {"-C game MOVE -x", 2, "", "unknown option '-x'", false, false},
    {"MOVE -C", 2, "", "option '-C' needs an argument", false, false},
    {"--help --directory", 2, "", "option '--directory' needs an argument", false, false},
    {"-C no-such-game MOVE", 2, "", "cannot enter the directory 'no-such-game'", false, false},
    {"-C game/TWPLAN.DAT", 2, "", "cannot enter the directory 'game/TWPLAN.DAT'", false, false},
    {"-C game MOVE", 0, "; KESTRUM.RPT written.\n", "", false, true},
    {"move --directory=game", 0, "; KESTRUM.RPT written.\n", "", false, true},
    {"-C . --directory game Move", 0, "; KESTRUM.RPT written.\n", "", false, true},
    // Here, above the game, the move finds no game to move.
    {"-- MOVE", 1, "", "no TWPLAN.DAT in this directory", false, false},
    {"-C game", 1, "", kMenuNeedsATerminal, true, false},
    {"-C game MOVE extra", 1, "", kMenuNeedsATerminal, true, false},
    {"-C game REPORT MOVE", 1, "", kMenuNeedsATerminal, true, false},
    {"-C game -- -V", 1, "", kMenuNeedsATerminal, true, false},
    {"-C game menu", 1, "", kMenuNeedsATerminal, true, false},
    // A directory meant as the game's: said, with what to type instead.
    {"game", 2, "", "'game' is a directory; to work there, use -C game (usage: orbitrant", false, false},
    {"game MOVE", 2, "", "'game' is a directory", false, false},
    {"-C game -- .", 2, "", "'.' is a directory; to work there, use -C .", false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineEndToEnd, ::testing::ValuesIn(kRunCases));

// On a terminal a usage line stands bare, as the shell's own lines do.
TEST(CommandLineInATerminal, AUsageLineOnATerminalHasNoTimeStamp) {
    GameDirectory dir;
    TmuxSession session(shellQuote(programPath()) + " --bogus; echo \"exit status $?\"; sleep 60", dir.path());
    ASSERT_TRUE(session.waitFor("exit status 2")) << session.screenText();
    EXPECT_EQ(rowOf(session, 1).rfind("orbitrant: unknown option '--bogus' (usage: orbitrant", 0), 0u)
        << session.screenText();
}

TEST(CommandLineInATerminal, DirectoryOptionOpensTheMenuOnThatGame) {
    GameDirectory dir;
    ASSERT_EQ(::mkdir((dir.path() + "/game").c_str(), 0755), 0);
    writeSmallGame(dir, 3);
    ASSERT_EQ(std::rename((dir.path() + "/TWPLAN.DAT").c_str(), (dir.path() + "/game/TWPLAN.DAT").c_str()), 0);
    ASSERT_EQ(std::rename((dir.path() + "/TWCFIG.DAT").c_str(), (dir.path() + "/game/TWCFIG.DAT").c_str()), 0);
    TmuxSession session(shellQuote(programPath()) + " -C game; echo \"exit status $?\"; sleep 60", dir.path());
    ASSERT_TRUE(session.waitFor("Select ([ESC] to Exit):")) << session.screenText();
    ASSERT_TRUE(session.waitFor("Wanderers on file:3")) << session.screenText();
    session.sendKeys("G");
    ASSERT_TRUE(session.waitFor("Press a key...")) << session.screenText();
    session.sendKeys("Enter");
    session.sendKeys("Escape");
    ASSERT_TRUE(session.waitFor("exit status 0")) << session.screenText();
    EXPECT_TRUE(dir.exists("game/KESTRUM.RPT"));
    EXPECT_FALSE(dir.exists("KESTRUM.RPT"));
}

// Moves of two copies of one game, started together (within the same
// second): the sectors are drawn from the system's randomness, so they part;
// a seed fixed through the environment (as the tests that compare the
// Windows build with this one fix it) draws the same in both.
TEST(RandomSectors, TwoMovesInTheSameSecondDrawApartUnlessTheSeedIsFixed) {
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "a fixed seed" : "the system's randomness");
        GameDirectory first;
        GameDirectory second;
        writeSmallGame(first, 20, 60);
        writeSmallGame(second, 20, 60);
        const std::string seed = fixed ? "ORBITRANT_RANDOM_SEED=4242 " : "";
        const auto move = [&](const GameDirectory& dir) {
            return "(cd " + shellQuote(dir.path()) + " && " + seed + shellQuote(programPath()) + " MOVE >/dev/null)";
        };
        runCommand(move(first) + " & " + move(second) + "; wait");
        ASSERT_TRUE(first.exists("KESTRUM.RPT") && second.exists("KESTRUM.RPT"));
        EXPECT_EQ(first.readFile("TWPLAN.DAT") == second.readFile("TWPLAN.DAT"), fixed);
    }
}

// The sample game maker's own command line: help asked for goes to the
// standard output with status 0, a usage error to the error output with 2.
TEST(SampleGameTool, HelpGoesToTheOutputAndAUsageErrorToTheErrorOutput) {
    struct Case {
        const char* arguments;
        int status;
        bool onOutput;  // the usage on the standard output, else on the error output
    };
    for (const Case& c : {Case{"--help", 0, true}, Case{"-h", 0, true}, Case{"--bogus", 2, false},
                          Case{"--records", 2, false}}) {
        SCOPED_TRACE(c.arguments);
        GameDirectory dir;
        int status = -1;
        const std::string output = runCommand("cd " + shellQuote(dir.path()) + " && " +
                                                  shellQuote(ORBITRANT_SAMPLE_GAME_TOOL) + " " + c.arguments +
                                                  " 2>errors.txt",
                                              &status);
        const std::string errors = dir.readText("errors.txt");
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(output.find("usage: make-sample-game") == 0, c.onOutput) << output;
        EXPECT_EQ(errors.find("usage: make-sample-game") != std::string::npos, !c.onOutput) << errors;
        if (c.onOutput) {
            EXPECT_EQ(errors, "");
            EXPECT_NE(output.find("--wanderers N"), std::string::npos) << output;
        }
        EXPECT_FALSE(dir.exists("TWPLAN.DAT"));
    }
}

}  // namespace
