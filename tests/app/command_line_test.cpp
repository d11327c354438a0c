// The command line: options, the MOVE and REPORT rule, the -C directories'
// name, and the texts of --help, --version and a usage error. (Entering the
// directories is the platform's: enter_directories_test.cpp.)

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/slash_switches.h"

using namespace orbitrant;

namespace {

using Action = CommandLine::Action;

// The synopsis that ends every usage error, as the operator reads it.
constexpr std::string_view kSynopsis = "usage: orbitrant [-h] [-V] [-C DIR] [MOVE | REPORT]";

struct ParseCase {
    std::vector<const char*> arguments;  // after the program's name
    Action action;
    std::vector<std::string> directories = {};
    std::string problem = {};  // for a usage error: what the message must hold
};

std::string joined(const std::vector<const char*>& arguments) {
    std::string text;
    for (const char* argument : arguments) text += std::string(text.empty() ? "" : " ") + "[" + argument + "]";
    return text.empty() ? "(none)" : text;
}

CommandLine parse(const std::vector<const char*>& arguments) {
    std::vector<const char*> argv = {"orbitrant"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(nullptr);
    return parseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

void expectParse(const ParseCase& c) {
    const CommandLine got = parse(c.arguments);
    EXPECT_EQ(got.action, c.action) << joined(c.arguments);
    EXPECT_EQ(got.directories, c.directories) << joined(c.arguments);
    if (c.action == Action::usageError) {
        EXPECT_NE(got.message.find(c.problem), std::string::npos) << joined(c.arguments) << ": " << got.message;
        // One line: the program's name, what is wrong, the synopsis.
        EXPECT_EQ(got.message.rfind("orbitrant: ", 0), 0u) << got.message;
        EXPECT_NE(got.message.find(kSynopsis), std::string::npos) << got.message;
        EXPECT_EQ(got.message.find('\n'), std::string::npos) << got.message;
    } else {
        EXPECT_EQ(got.message, "") << joined(c.arguments);
    }
}

TEST(CommandLine, OnlyASingleMoveOrReportArgumentInAnyCaseIsAnUnattendedCommand) {
    const ParseCase cases[] = {
        {{"MOVE"}, Action::move},
        {{"move"}, Action::move},
        {{"Move"}, Action::move},
        {{"mOvE"}, Action::move},
        {{"REPORT"}, Action::report},
        {{"report"}, Action::report},
        {{"RePoRt"}, Action::report},
        {{"REPORTS"}, Action::menu},
        {{"REPOR"}, Action::menu},
        {{"REPORT", "x"}, Action::menu},
        {{"MOVE", "REPORT"}, Action::menu},
        {{"REPORT", "MOVE"}, Action::menu},
        {{"REPORT", "REPORT"}, Action::menu},
        {{"--", "REPORT"}, Action::report},
        {{"--", "REPORT", "-V"}, Action::menu},
        {{}, Action::menu},
        {{"MOVES"}, Action::menu},
        {{"MOV"}, Action::menu},
        {{"MOVE", "x"}, Action::menu},
        {{"MOVE", "MOVE"}, Action::menu},
        {{""}, Action::menu},
        {{"M\xD6VE"}, Action::menu},
        // Only a-z fold: a byte that differs from 'O' by 32 outside the
        // letters is no match.
        {{"M/VE"}, Action::menu},
        // "--" ends the options: what follows is an argument as it stands.
        {{"--", "MOVE"}, Action::move},
        {{"--", "-h"}, Action::menu},
        {{"--", "MOVE", "-V"}, Action::menu},
        // A lone "-" is an argument, not an option.
        {{"-"}, Action::menu},
        {{"-", "MOVE"}, Action::menu},
    };
    for (const ParseCase& c : cases) expectParse(c);
}

TEST(CommandLine, OptionsStandAnywhereAndHelpGoesBeforeVersion) {
    const ParseCase cases[] = {
        {{"-h"}, Action::help},
        {{"--help"}, Action::help},
        {{"--he"}, Action::help},  // a long option may be shortened while it is unique
        {{"MOVE", "--help"}, Action::help},
        {{"-V"}, Action::version},
        {{"--version"}, Action::version},
        {{"extra", "--version", "words"}, Action::version},
        {{"-hV"}, Action::help},
        {{"-V", "-h"}, Action::help},
        {{"--version", "MOVE", "--help"}, Action::help},
        // The directory is kept, but help and version do not need it.
        {{"-C", "/no/such/place", "-h"}, Action::help, {"/no/such/place"}},
        {{"-C", "game", "MOVE"}, Action::move, {"game"}},
        {{"MOVE", "-C", "game"}, Action::move, {"game"}},
        {{"move", "--directory=game"}, Action::move, {"game"}},
        {{"--directory", "game", "Move"}, Action::move, {"game"}},
        {{"--dir=game"}, Action::menu, {"game"}},
        {{"-Cgame"}, Action::menu, {"game"}},
        {{"-C", "a", "--directory=b", "MOVE"}, Action::move, {"a", "b"}},
        {{"REPORT", "-C", "game"}, Action::report, {"game"}},
        {{"--directory=game", "report"}, Action::report, {"game"}},
        {{"REPORT", "--help"}, Action::help},
        {{"report", "-V"}, Action::version},
        // An option's argument is no MOVE.
        {{"-C", "MOVE"}, Action::menu, {"MOVE"}},
        {{"-C", "REPORT"}, Action::menu, {"REPORT"}},
        {{"-C", "-h"}, Action::menu, {"-h"}},
        {{"-C", "game", "MOVE", "extra"}, Action::menu, {"game"}},
        {{"--directory="}, Action::menu, {""}},
    };
    for (const ParseCase& c : cases) expectParse(c);
}

// --user names the account to work as, wherever it stands; the last one
// given counts. It is a long option only.
TEST(CommandLine, UserNamesTheAccountToWorkAs) {
    const struct {
        std::vector<const char*> arguments;
        Action action;
        std::optional<std::string> account;
    } cases[] = {
        {{"--user", "tw2", "MOVE"}, Action::move, "tw2"},
        {{"MOVE", "--user=tw2"}, Action::move, "tw2"},
        {{"--us=tw2", "-C", "game"}, Action::menu, "tw2"},
        {{"--user=a", "--user=b", "REPORT"}, Action::report, "b"},
        {{"MOVE"}, Action::move, std::nullopt},
    };
    for (const auto& c : cases) {
        const CommandLine got = parse(c.arguments);
        EXPECT_EQ(got.action, c.action) << joined(c.arguments);
        EXPECT_EQ(got.account, c.account) << joined(c.arguments);
    }
    expectParse({{"--user"}, Action::usageError, {}, "option '--user' needs an argument"});
    expectParse({{"MOVE", "--user="}, Action::usageError, {}, "option '--user' needs the name of an account"});
    expectParse({{"-u", "tw2"}, Action::usageError, {}, "unknown option '-u'"});
    // Where a run takes the account it was started as, the option is a
    // usage error of its own.
    const std::string refused = accountOptionRefused();
    EXPECT_EQ(refused.rfind("orbitrant: option '--user' is for POSIX systems; ", 0), 0u) << refused;
    EXPECT_NE(refused.find(kSynopsis), std::string::npos) << refused;
}

TEST(CommandLine, UnknownOptionsAndMissingArgumentsAreUsageErrorsWhateverElseIsAsked) {
    const ParseCase cases[] = {
        {{"-x"}, Action::usageError, {}, "unknown option '-x'"},
        {{"--bogus"}, Action::usageError, {}, "unknown option '--bogus'"},
        {{"--bogus=1"}, Action::usageError, {}, "unknown option '--bogus'"},
        {{"MOVE", "-x"}, Action::usageError, {}, "unknown option '-x'"},
        {{"REPORT", "--bogus"}, Action::usageError, {}, "unknown option '--bogus'"},
        {{"-x", "MOVE"}, Action::usageError, {}, "unknown option '-x'"},
        {{"-hx"}, Action::usageError, {}, "unknown option '-x'"},
        {{"--help", "-xV"}, Action::usageError, {}, "unknown option '-x'"},
        {{"--version", "--bogus"}, Action::usageError, {}, "unknown option '--bogus'"},
        {{"-m"}, Action::usageError, {}, "unknown option '-m'"},
        {{"-C"}, Action::usageError, {}, "option '-C' needs an argument"},
        {{"MOVE", "-C"}, Action::usageError, {}, "option '-C' needs an argument"},
        {{"MOVE", "--directory"}, Action::usageError, {}, "option '--directory' needs an argument"},
        {{"--help=yes"}, Action::usageError, {}, "option '--help' takes no argument"},
        {{"--version=2"}, Action::usageError, {}, "option '--version' takes no argument"},
        // The first problem is the one told.
        {{"-y", "--bogus"}, Action::usageError, {}, "unknown option '-y'"},
        {{"-C", "game", "-C"}, Action::usageError, {"game"}, "option '-C' needs an argument"},
    };
    for (const ParseCase& c : cases) expectParse(c);
}

#ifndef _WIN32
// (GNU getopt's variable; Windows has no setenv.)
TEST(CommandLine, OptionsAfterMoveAreFoundEvenWithPosixlyCorrectSet) {
    const char* before = std::getenv("POSIXLY_CORRECT");
    const std::string saved = before ? before : "";
    ::setenv("POSIXLY_CORRECT", "1", 1);
    expectParse({{"MOVE", "-C", "game"}, Action::move, {"game"}});
    expectParse({{"move", "--bogus"}, Action::usageError, {}, "unknown option '--bogus'"});
    if (before) {
        ::setenv("POSIXLY_CORRECT", saved.c_str(), 1);
    } else {
        ::unsetenv("POSIXLY_CORRECT");
    }
}
#endif

TEST(CommandLine, ParsesTheSameWhateverAnEarlierParseLeftBehind) {
    // getopt keeps its place between calls; a parse that ended in the middle
    // of a cluster, or after "--", must not change the next one.
    const std::vector<std::vector<const char*>> earlier = {{"-hx"}, {"--", "a"}, {"-C"}, {"-Vh"}};
    for (const auto& first : earlier) {
        parse(first);
        expectParse({{"-C", "game", "MOVE"}, Action::move, {"game"}});
        expectParse({{"-V"}, Action::version});
    }
}

TEST(CommandLine, NoArgumentsAtAllIsTheMenu) {
    const char* argv[] = {nullptr};
    EXPECT_EQ(parseCommandLine(0, argv).action, Action::menu);
}

// ---- the directories -----------------------------------------------------

TEST(EnterDirectories, TheNameForMessagesFollowsTheDirectoriesAsGiven) {
    EXPECT_EQ(enteredDirectoryName("/home/op", {}), "/home/op");
    EXPECT_EQ(enteredDirectoryName("/home/op", {"games", "tw2"}), "/home/op/games/tw2");
    EXPECT_EQ(enteredDirectoryName("/home/op", {"games", "/srv/tw2", "data"}), "/srv/tw2/data");
    EXPECT_EQ(enteredDirectoryName("/home/op", {"."}), "/home/op");
    EXPECT_EQ(enteredDirectoryName("/", {"srv"}), "/srv");
    EXPECT_EQ(enteredDirectoryName("", {"games"}), "games");
    EXPECT_EQ(enteredDirectoryName("", {}), "this directory");
}

// ---- the texts -----------------------------------------------------------

TEST(CommandLineTexts, VersionIsOneLineWithTheProgramsNameAndANumber) {
    const std::string line = versionLine();
    ASSERT_EQ(line.rfind("orbitrant ", 0), 0u) << line;
    const std::string version = line.substr(10);
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << line;
    EXPECT_NE(version.front(), '.');
    EXPECT_NE(version.back(), '.');
}

TEST(CommandLineTexts, HelpNamesTheWaysToRunTheOptionsTheFilesAndEveryExitStatus) {
    const std::string help(helpText());
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(help.back(), '\n');
    std::istringstream in(help);
    std::string line;
    while (std::getline(in, line)) {
        EXPECT_LE(line.size(), 79u) << line;
        for (const char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line;
    }
    for (const char* text : {"orbitrant [-C DIR] MOVE", "orbitrant [-C DIR] REPORT", "-C, --directory=DIR",
                             "-h, --help", "-V, --version", "TWPLAN.DAT", "TWCFIG.DAT", "ZORVELIX.DAT",
                             "ZORVELIX.BAK", "KESTRUM.RPT"}) {
        EXPECT_NE(help.find(text), std::string::npos) << text;
    }
    for (const char* status : {"\n  0   done", "\n  1   failed", "\n  2   usage", "\n  75  busy"}) {
        EXPECT_NE(help.find(status), std::string::npos) << status;
    }
}

// The last two lines say where problems go and where the project lives, as
// the build names them (the package's Maintainer and Homepage fields).
TEST(CommandLineTexts, HelpEndsWithWhereToReportProblemsAndTheHomePage) {
    const std::string help(helpText());
    std::ostringstream expected;
    expected << "\nReport problems to " << ORBITRANT_TEST_CONTACT << "\nOrbitrant's home page: <"
             << ORBITRANT_TEST_HOMEPAGE << ">\n";
    const std::string ending = expected.str();
    ASSERT_GE(help.size(), ending.size());
    EXPECT_EQ(help.substr(help.size() - ending.size()), ending) << help;
    EXPECT_EQ(std::string(ORBITRANT_TEST_HOMEPAGE).rfind("https://", 0), 0u) << ORBITRANT_TEST_HOMEPAGE;
}

// Help points to the manual page, or on Windows to the README beside the
// program, in the paragraph before the last; it says where the move's lines
// go on each system (the systemd journal is no Windows place), and how
// Windows operators may type switches. The rest is the same text.
TEST(CommandLineTexts, HelpSpeaksOfItsSystem) {
    const std::string posix = helpText(HelpSystem::posix);
    const std::string windows = helpText(HelpSystem::windows);
    const std::string manualLine = "\nMore in the manual page: man orbitrant\n\nReport problems to ";
    const std::string readmeLine = "\nMore in README.md, beside orbitrant.exe.\n\nReport problems to ";
    ASSERT_NE(posix.find(manualLine), std::string::npos) << posix;
    ASSERT_NE(windows.find(readmeLine), std::string::npos) << windows;
    EXPECT_EQ(windows.find("man orbitrant"), std::string::npos);
    EXPECT_NE(posix.find("systemd journal"), std::string::npos) << posix;
    EXPECT_EQ(windows.find("journal"), std::string::npos) << windows;
    for (const char* text : {"Without a console", "log file", "/C DIR, /H, /V and /?"}) {
        EXPECT_NE(windows.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(posix.find("/C DIR"), std::string::npos);
    // --user is for POSIX systems: a Windows task runs as its account.
    EXPECT_NE(posix.find("\n      --user=NAME      run by root:"), std::string::npos) << posix;
    EXPECT_EQ(windows.find("--user"), std::string::npos) << windows;
    for (const std::string& help : {posix, windows}) {
        std::istringstream in(help);
        std::string line;
        while (std::getline(in, line)) EXPECT_LE(line.size(), 79u) << line;
        std::string words = help;
        std::replace(words.begin(), words.end(), '\n', ' ');
        EXPECT_NE(words.find("a directory to work in is given with -C."), std::string::npos);
    }
    // The menu's screen: a terminal, a console window.
    EXPECT_NE(posix.find("the menu, on a terminal of at least 80x24\n"), std::string::npos) << posix;
    EXPECT_NE(windows.find("the menu, in a console window at least 80x24\n"), std::string::npos) << windows;
    EXPECT_EQ(windows.find("terminal"), std::string::npos) << windows;
    // The same text but for the system's paragraph, the reading and the
    // menu's screen.
    const auto common = [](std::string text, const std::string& reading) {
        text.erase(text.find(reading), reading.size());
        text.erase(text.find("the menu, "), text.find('\n') - text.find("the menu, "));
        const std::size_t from = text.find("\nWithout a ");
        text.erase(from, text.find("\nOptions:\n") - from);
        if (const std::size_t user = text.find("      --user="); user != std::string::npos) {
            text.erase(user, text.find("  -h, --help") - user);
        }
        return text;
    };
    EXPECT_EQ(common(posix, manualLine), common(windows, readmeLine));
}

// Switches with a slash, as Windows operators type them, read as the options
// they stand for; a directory's name and what follows "--" are kept.
TEST(SlashSwitches, AreTheOptionsTheyStandFor) {
    struct Case {
        std::vector<std::string> typed;  // after the program's name
        std::vector<std::string> read;
    };
    const Case cases[] = {
        {{"/C", "D:\\TW2", "MOVE"}, {"-C", "D:\\TW2", "MOVE"}},
        {{"/c", "game", "move"}, {"-C", "game", "move"}},
        {{"/H"}, {"-h"}},
        {{"/h"}, {"-h"}},
        {{"/V"}, {"-V"}},
        {{"/v"}, {"-V"}},
        {{"/?"}, {"--help"}},
        {{"/C", "/H"}, {"-C", "/H"}},             // a folder named /H
        {{"-C", "/V", "/V"}, {"-C", "/V", "-V"}},
        {{"--directory", "/C"}, {"--directory", "/C"}},
        {{"--", "/C", "/H"}, {"--", "/C", "/H"}},
        {{"/X", "/CC", "/", "C"}, {"/X", "/CC", "/", "C"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> typed = {"orbitrant.exe"};
        typed.insert(typed.end(), c.typed.begin(), c.typed.end());
        std::vector<std::string> read = {"orbitrant.exe"};
        read.insert(read.end(), c.read.begin(), c.read.end());
        EXPECT_EQ(dashSwitches(typed), read) << ::testing::PrintToString(c.typed);
    }
    // Read as the command line: /C DIR MOVE is the move in DIR.
    const std::vector<std::string> moved = dashSwitches({"orbitrant.exe", "/C", "D:\\TW2", "MOVE"});
    std::vector<const char*> argv;
    for (const std::string& argument : moved) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const CommandLine command = parseCommandLine(static_cast<int>(moved.size()), argv.data());
    EXPECT_EQ(command.action, Action::move);
    EXPECT_EQ(command.directories, std::vector<std::string>{"D:\\TW2"});
}

// A slashed argument that stands for no option is an unknown option on
// Windows, named as typed, and /C needs its directory; a directory's name
// and what follows "--" are no switches.
TEST(SlashSwitches, AnyOtherSlashedSwitchIsAnUnknownOption) {
    struct Case {
        std::vector<std::string> typed;  // after the program's name
        std::string problem;             // "" for none
    };
    const auto unknown = [](const std::string& name) { return "orbitrant: unknown option '" + name + "' (" + std::string(kSynopsis) + ")"; };
    const Case cases[] = {
        {{"/X"}, unknown("/X")},
        {{"/help"}, unknown("/help")},
        {{"/VERSION"}, unknown("/VERSION")},
        {{"/CZ:\\dir"}, unknown("/CZ:\\dir")},
        {{"/C:Z:\\dir"}, unknown("/C:Z:\\dir")},
        {{"/"}, unknown("/")},
        {{"MOVE", "/x"}, unknown("/x")},
        {{"/H", "/Q", "/R"}, unknown("/Q")},
        {{"/C"}, "orbitrant: option '/C' needs an argument (" + std::string(kSynopsis) + ")"},
        {{"MOVE", "/c"}, "orbitrant: option '/c' needs an argument (" + std::string(kSynopsis) + ")"},
        {{"/C", "/X"}, ""},  // a folder named /X
        {{"-C", "/X", "MOVE"}, ""},
        {{"-hC", "/X"}, ""},
        {{"--directory", "/X"}, ""},
        {{"--directory=/X"}, ""},
        {{"--", "/X"}, ""},
        {{"/C", "D:\\TW2", "/V", "/h", "/?", "MOVE"}, ""},
        {{"-x", "game"}, ""},  // the dash options are the command line's to read
        {{}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> typed = {"orbitrant.exe"};
        typed.insert(typed.end(), c.typed.begin(), c.typed.end());
        EXPECT_EQ(slashSwitchProblem(typed).value_or(""), c.problem) << ::testing::PrintToString(c.typed);
    }
}

// An argument that names a directory is a usage error that says to use -C;
// other arguments keep their meaning.
TEST(CommandLine, ADirectoryAsAnArgumentSaysToUseC) {
    const auto isDirectory = [](const std::string& name) { return name == "/srv/bbs/tw2" || name == "game"; };
    const std::optional<std::string> problem = directoryOperand({"/srv/bbs/tw2"}, isDirectory);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(*problem, "orbitrant: '/srv/bbs/tw2' is a directory; to work there, use -C /srv/bbs/tw2 (" +
                            std::string(kSynopsis) + ")");
    EXPECT_NE(directoryOperand({"menu", "game"}, isDirectory).value_or("").find("'game'"), std::string::npos);
    EXPECT_FALSE(directoryOperand({"menu", "please"}, isDirectory).has_value());
    EXPECT_FALSE(directoryOperand({}, isDirectory).has_value());
    EXPECT_EQ(parse({"-C", "x", "game", "--", "-y"}).arguments, (std::vector<std::string>{"game", "-y"}));
}

}  // namespace
