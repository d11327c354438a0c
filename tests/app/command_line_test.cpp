// The command line: options, the MOVE and REPORT rule, the -C directories'
// name, and the texts of --help, --version and a usage error. (Entering the
// directories is the platform's: enter_directories_test.cpp.)

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"

using namespace orbitrant;

namespace {

using Action = CommandLine::Action;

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
        EXPECT_NE(got.message.find(usageSynopsis()), std::string::npos) << got.message;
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
// program, in the paragraph before the last; the rest is the same text.
TEST(CommandLineTexts, HelpSendsTheReaderToTheManualPageOrTheReadme) {
    const std::string manual = helpText(FurtherReading::manualPage);
    const std::string readme = helpText(FurtherReading::readme);
    const std::string manualLine = "\nMore in the manual page: man orbitrant\n\nReport problems to ";
    const std::string readmeLine = "\nMore in README.md, beside orbitrant.exe.\n\nReport problems to ";
    ASSERT_NE(manual.find(manualLine), std::string::npos) << manual;
    ASSERT_NE(readme.find(readmeLine), std::string::npos) << readme;
    EXPECT_EQ(readme.find("man orbitrant"), std::string::npos);
    std::string asReadme = manual;
    asReadme.replace(asReadme.find(manualLine), manualLine.size(), readmeLine);
    EXPECT_EQ(asReadme, readme);
}

}  // namespace
