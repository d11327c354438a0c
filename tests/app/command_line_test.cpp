// The command line: options, the MOVE rule, the -C directories, and the
// texts of --help, --version and a usage error.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/posix/game_directory.h"
#include "support/game_dir.h"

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

TEST(CommandLine, OnlyASingleMoveArgumentInAnyCaseIsTheUnattendedMove) {
    const ParseCase cases[] = {
        {{"MOVE"}, Action::move},
        {{"move"}, Action::move},
        {{"Move"}, Action::move},
        {{"mOvE"}, Action::move},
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
        // An option's argument is no MOVE.
        {{"-C", "MOVE"}, Action::menu, {"MOVE"}},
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

std::string currentDirectory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

// The identity of a directory, by descriptor or by name.
std::pair<dev_t, ino_t> identityOf(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? std::pair(status.st_dev, status.st_ino) : std::pair(dev_t{}, ino_t{});
}
std::pair<dev_t, ino_t> identityOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? std::pair(status.st_dev, status.st_ino) : std::pair(dev_t{}, ino_t{});
}

// The directories are entered without leaving the current directory: the
// answer is the last one's descriptor.
TEST(EnterDirectories, EntersEachInTurnEachRelativeToTheOneBefore) {
    GameDirectory dir;
    ASSERT_EQ(::mkdir(dir.at("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.at("a/b").c_str(), 0755), 0);
    const std::string before = currentDirectory();
    struct Case {
        std::vector<std::string> directories;
        std::string expected;
    };
    const Case cases[] = {
        {{dir.path(), "a", "b"}, dir.path() + "/a/b"},
        {{dir.path() + "/a", "b", ".."}, dir.path() + "/a"},
        {{dir.path() + "/a", dir.path()}, dir.path()},
        {{}, before},
        {{"."}, before},
    };
    for (const Case& c : cases) {
        std::string problem;
        const int entered = enterDirectories(c.directories, problem);
        ASSERT_GE(entered, 0) << c.expected << ": " << problem;
        EXPECT_EQ(problem, "");
        EXPECT_EQ(identityOf(entered), identityOf(c.expected)) << c.expected;
        ::close(entered);
        EXPECT_EQ(currentDirectory(), before);
    }
}

TEST(EnterDirectories, ADirectoryThatCannotBeEnteredIsOneLineNamingIt) {
    GameDirectory dir;
    dir.writeText("plain-file", "not a directory\n");
    ASSERT_EQ(::mkdir(dir.at("closed").c_str(), 0600), 0);
    const std::string before = currentDirectory();
    struct Case {
        std::vector<std::string> directories;
        std::string named;
        std::string reason;
    };
    std::vector<Case> cases = {
        {{dir.path(), "missing"}, "'missing'", "No such file or directory"},
        {{dir.path(), "plain-file"}, "'plain-file'", "Not a directory"},
        {{""}, "''", "No such file or directory"},
        {{dir.path(), ".", "gone", "."}, "'gone'", "No such file or directory"},
    };
    // Without the right to search it, a directory is not entered (root may
    // search any).
    if (::geteuid() != 0) cases.push_back({{dir.path(), "closed"}, "'closed'", "Permission denied"});
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(enterDirectories(c.directories, problem), -1) << c.named;
        EXPECT_EQ(problem.rfind("orbitrant: ", 0), 0u) << problem;
        EXPECT_NE(problem.find(c.named), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
        EXPECT_EQ(currentDirectory(), before);
    }
}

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
    for (const char* text : {"orbitrant [-C DIR] MOVE", "-C, --directory=DIR", "-h, --help", "-V, --version",
                             "TWPLAN.DAT", "TWCFIG.DAT", "ZORVELIX.DAT", "ZORVELIX.BAK", "KESTRUM.RPT"}) {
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
    const std::string ending = std::string("\nReport problems to ") + ORBITRANT_TEST_CONTACT +
                               "\nOrbitrant's home page: <" + ORBITRANT_TEST_HOMEPAGE + ">\n";
    ASSERT_GE(help.size(), ending.size());
    EXPECT_EQ(help.substr(help.size() - ending.size()), ending) << help;
    EXPECT_EQ(std::string(ORBITRANT_TEST_HOMEPAGE).rfind("https://", 0), 0u) << ORBITRANT_TEST_HOMEPAGE;
}

}  // namespace
