// The Windows nightly event script (packaging/windows/nightly-event.cmd)
// under wine, started as the Task Scheduler starts it: from a program's
// folder and for a game's folder whose names hold spaces, parentheses and
// ampersands, with the folders from its set lines or from the environment,
// with the game's folder as a network path; it moves the game in that
// folder and nowhere else, logs each try there, tries a busy move again and
// ends with the move's status.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/live_game_support.h"
#include "support/foreign_lock.h"
#include "tools/sample_game.h"

using namespace orbitrant;
using orbitrant::live_game::linesOf;

namespace {

const std::string kWineRun = ORBITRANT_WINE_RUN;
const std::string kWindowsProgram = ORBITRANT_WINDOWS_PROGRAM;
const std::string kScript = ORBITRANT_NIGHTLY_EVENT;
// The game folder on the script's first set line, as it is shipped.
const std::string kShippedGameFolder = "C:\\BBS\\DOORS\\TW2";

// A Linux path as a Windows program sees it.
std::string windowsPath(const std::string& path) {
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names = linesOf(runCommand("ls -A " + shellQuote(folder)));
    std::sort(names.begin(), names.end());
    return names;
}

void makeFolders(const std::string& path) { ASSERT_EQ(runCommand("mkdir -p " + shellQuote(path)), ""); }

// The script copied to `folder`, its game folder set line naming `gameFolder`
// when one is given (as the operator fills it in).
void placeScript(const GameDirectory& dir, const std::string& folder, const std::string& gameFolder = "") {
    std::string text = dir.readText(kScript);
    ASSERT_NE(text.find("\r\n"), std::string::npos) << "a command script's lines end in CR LF";
    if (!gameFolder.empty()) {
        const std::size_t at = text.find(kShippedGameFolder);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, kShippedGameFolder.size(), gameFolder);
    }
    dir.writeText(folder + "/nightly-event.cmd", text);
}

void placeProgram(const GameDirectory& dir, const std::string& folder) {
    dir.writeFile(folder + "/orbitrant.exe", dir.readFile(kWindowsProgram));
}

void placeGame(const std::string& folder) {
    SampleGameOptions game;
    game.records = 40;
    game.sectors = 100;
    game.gamePlanets = 2;
    game.wanderers = 3;
    ASSERT_EQ(makeSampleGame(folder, game), "");
}

struct ScriptRun {
    int status = -1;
    std::string errors;
};

// Runs the script in `folder` under wine as the Task Scheduler would, by
// its Windows name, with `environment` ("NAME=value") set.
ScriptRun runScript(const GameDirectory& dir, const std::string& folder, const std::vector<std::string>& environment) {
    std::string command = "cd / && env";
    for (const std::string& variable : environment) command += " " + shellQuote(variable);
    const std::string errorFile = dir.path() + ".errors";
    command += " " + shellQuote(kWineRun) + " " + shellQuote(windowsPath(dir.at(folder) + "/nightly-event.cmd")) +
               " </dev/null >/dev/null 2>" + shellQuote(errorFile);
    ScriptRun run;
    runCommand(command, &run.status);
    run.errors = dir.readText(errorFile);
    std::remove(errorFile.c_str());
    return run;
}

// The log's lines without their times: the script's lines begin with the
// date and time in the system's own form, the move's with ISO ones.
std::vector<std::string> logLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::string line : linesOf(text)) {
        while (!line.empty() && line.back() == '\r') line.pop_back();
        for (const char* mark : {"nightly move", "Moved ", "orbitrant: "}) {
            if (const std::size_t at = line.find(mark); at != std::string::npos) {
                line.erase(0, at);
                break;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// Where the game's folder comes from.
enum class GameFrom {
    setLine,      // the script's first set line; the program's folder is the script's own
    environment,  // ORBITRANT_GAME_DIR and ORBITRANT_DIR, each with a backslash at its end; the
                  // script in a third folder
    networkPath,  // ORBITRANT_GAME_DIR as \\localhost\SHARE\..., the share being the test's directory
};

enum class GameThere { game, emptyFolder, noFolder };

struct NightlyCase {
    const char* name;
    const char* programFolder;
    const char* gameFolder;
    GameFrom from;
    GameThere there;
    int status;
    std::vector<std::string> log;  // without times; empty: no log at all
};

void PrintTo(const NightlyCase& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> kMovedLog = {"nightly move, try 1 of 3",
                                            "Moved 3 wanderers, 0 of them recreated; KESTRUM.RPT written.",
                                            "nightly move ended with status 0"};

const NightlyCase kCases[] = {
    {"FoldersOnItsSetLines", "Orbitrant & Tools (x86)", "BBS (x86)/Doors & More/TW2", GameFrom::setLine,
     GameThere::game, 0, kMovedLog},
    {"FoldersFromTheEnvironment", "Program Files (x86)/Orbitrant & Co", "Games & Doors (2)/TW2",
     GameFrom::environment, GameThere::game, 0, kMovedLog},
    {"GameOnANetworkShare", "Orbitrant & Tools (x86)", "BBS (x86)/TW2 & Co", GameFrom::networkPath,
     GameThere::game, 0, kMovedLog},
    // A failure ends the script with its status at once: it is not tried again.
    {"NoGameInTheFolder", "Orbitrant & Tools (x86)", "Empty (x86) & Co", GameFrom::setLine, GameThere::emptyFolder,
     1, {"nightly move, try 1 of 3", "orbitrant: ", "nightly move ended with status 1"}},
    // Said on the error output: there is no folder for the log.
    {"NoGameFolder", "Orbitrant & Tools (x86)", "Gone (x86) & Co", GameFrom::setLine, GameThere::noFolder, 2, {}},
};

class NightlyEventScript : public ::testing::TestWithParam<NightlyCase> {
protected:
    // The wine server started once, and wine's folder of network shares.
    static void SetUpTestSuite() {
        int status = -1;
        const std::string prefix = runCommand(shellQuote(kWineRun) + " cmd /c echo %WINEPREFIX%", &status);
        ASSERT_EQ(status, 0) << prefix;
        sharesFolder_ = linesOf(prefix).at(0);
        while (!sharesFolder_.empty() && sharesFolder_.back() == '\r') sharesFolder_.pop_back();
        sharesFolder_ += "/dosdevices/unc/localhost";
        makeFolders(sharesFolder_);
    }

    static std::string sharesFolder_;
};

std::string NightlyEventScript::sharesFolder_;

TEST_P(NightlyEventScript, MovesTheGameInItsFolderAndEndsWithTheMovesStatus) {
    const NightlyCase& c = GetParam();
    GameDirectory dir;
    const std::string gameFolder = dir.at(c.gameFolder);
    if (c.there != GameThere::noFolder) makeFolders(gameFolder);
    if (c.there == GameThere::game) placeGame(gameFolder);
    makeFolders(dir.at(c.programFolder));
    placeProgram(dir, c.programFolder);
    const Bytes before = dir.readFile(gameFolder + "/TWPLAN.DAT");

    std::string scriptFolder = c.programFolder;
    std::vector<std::string> environment;
    std::string share;
    switch (c.from) {
        case GameFrom::setLine:
            placeScript(dir, c.programFolder, windowsPath(gameFolder));
            break;
        case GameFrom::environment:
            scriptFolder = "Scripts (old) & New";
            makeFolders(dir.at(scriptFolder));
            placeScript(dir, scriptFolder);
            environment = {"ORBITRANT_GAME_DIR=" + windowsPath(gameFolder) + "\\",
                           "ORBITRANT_DIR=" + windowsPath(dir.at(c.programFolder)) + "\\"};
            break;
        case GameFrom::networkPath: {
            placeScript(dir, c.programFolder);
            share = "orbitrant-" + std::to_string(::getpid());
            ASSERT_EQ(::symlink(dir.path().c_str(), (sharesFolder_ + "/" + share).c_str()), 0);
            std::string path = std::string("\\\\localhost\\") + share + "\\" + c.gameFolder;
            std::replace(path.begin(), path.end(), '/', '\\');
            environment = {"ORBITRANT_GAME_DIR=" + path};
            break;
        }
    }
    const std::vector<std::string> scriptFolderBefore = namesIn(dir.at(scriptFolder));

    const ScriptRun run = runScript(dir, scriptFolder, environment);
    if (!share.empty()) std::remove((sharesFolder_ + "/" + share).c_str());

    EXPECT_EQ(run.status, c.status) << run.errors << dir.readText(gameFolder + "/orbitrant.log");
    if (c.log.empty()) {
        EXPECT_FALSE(dir.exists(gameFolder + "/orbitrant.log"));
        EXPECT_NE(run.errors.find("\"" + windowsPath(gameFolder) + "\" is not there"), std::string::npos)
            << run.errors;
    } else {
        EXPECT_EQ(run.errors, "");
        std::vector<std::string> lines = logLines(dir.readText(gameFolder + "/orbitrant.log"));
        // (A failure's line: its beginning alone.)
        for (std::size_t i = 0; i < lines.size() && i < c.log.size(); ++i) {
            if (c.log[i] == "orbitrant: " && lines[i].starts_with(c.log[i])) lines[i] = c.log[i];
        }
        EXPECT_EQ(lines, c.log);
    }
    if (c.status == 0) {
        EXPECT_FALSE(dir.readFile(gameFolder + "/TWPLAN.DAT") == before) << "the wanderers moved";
        EXPECT_TRUE(dir.exists(gameFolder + "/KESTRUM.RPT"));
    }
    // Nothing is written where the script is (a move run in the wrong folder
    // would leave its files there).
    EXPECT_EQ(namesIn(dir.at(scriptFolder)), scriptFolderBefore);
}

INSTANTIATE_TEST_SUITE_P(WindowsEndToEnd, NightlyEventScript, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Windows' cmd cannot make a network path its current folder (wine's can,
// so the runs above do not show it): the script gives the move its folder
// with -C and never changes folders itself.
TEST(NightlyEventScriptText, GivesTheMoveItsFolderAndNeverChangesFolders) {
    GameDirectory dir;
    const std::string text = dir.readText(kScript);
    EXPECT_NE(text.find("\"%ORBITRANT%\" -C \"%ORBITRANT_GAME_DIR%\" MOVE"), std::string::npos);
    for (std::string line : linesOf(text)) {
        std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::size_t start = line.find_first_not_of(" \t@");
        if (start == std::string::npos) continue;
        for (const char* command : {"cd ", "cd\\", "chdir ", "pushd "}) {
            EXPECT_FALSE(std::string_view(line).substr(start).starts_with(command)) << line;
        }
    }
}

// The script started through cmd /c, as a BBS's event line or another
// script may start it, from a folder whose name holds a space and an
// ampersand: cmd drops the quotes of `cmd /c "...\nightly-event.cmd"` and
// cuts the line at the ampersand; `cmd /c call "..."` keeps them, and so do
// doubled quotes, the ampersand escaped for the cmd that reads the line.
// (The Task Scheduler starts the script itself and needs none of this.)
TEST(NightlyEventScriptThroughCmd, AFolderWithAnAmpersandNeedsCmdsOwnQuoting) {
    struct Case {
        const char* name;
        std::string line;  // in a launching script; %S is the script's Windows name, ^& for its ampersand
        bool moves;
    };
    const Case cases[] = {
        {"quoted once: cut at the ampersand", "cmd /c \"%S\"", false},
        {"call keeps the quotes", "cmd /c call \"%S\"", true},
        {"doubled quotes, the ampersand escaped", "cmd /c \"\"%E\"\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDirectory dir;
        const std::string folder = "Orbitrant & Co";
        makeFolders(dir.at(folder));
        makeFolders(dir.at("game"));
        placeGame(dir.at("game"));
        placeProgram(dir, folder);
        placeScript(dir, folder, windowsPath(dir.at("game")));
        const std::string script = windowsPath(dir.at(folder + "/nightly-event.cmd"));
        std::string escaped = script;
        escaped.replace(escaped.find('&'), 1, "^&");
        std::string line = c.line;
        if (const std::size_t at = line.find("%S"); at != std::string::npos) line.replace(at, 2, script);
        if (const std::size_t at = line.find("%E"); at != std::string::npos) line.replace(at, 2, escaped);
        dir.writeText("launch.cmd", "@echo off\r\n" + line + "\r\nexit /b %ERRORLEVEL%\r\n");
        int status = -1;
        runCommand("cd / && " + shellQuote(kWineRun) + " " + shellQuote(windowsPath(dir.at("launch.cmd"))) +
                       " </dev/null >/dev/null 2>&1",
                   &status);
        EXPECT_EQ(status == 0, c.moves) << status;
        EXPECT_EQ(dir.exists("game/KESTRUM.RPT"), c.moves);
        EXPECT_EQ(dir.readText(dir.at("game") + "/orbitrant.log").find("ended with status 0") != std::string::npos,
                  c.moves);
    }
}

// A busy night: the game holds TWPLAN.DAT locked through the first try,
// which ends with 75; the script waits and tries again, and the second try
// moves. The log holds both tries; the script ends with the last one's
// status.
TEST(NightlyEventScriptBusy, TriesABusyMoveAgainAndEndsWithTheLastTrysStatus) {
    GameDirectory dir;
    const std::string folder = "Orbitrant & TW2 (x86)";
    makeFolders(dir.at(folder));
    placeGame(dir.at(folder));
    placeProgram(dir, folder);
    placeScript(dir, folder, windowsPath(dir.at(folder)));
    const std::string log = dir.at(folder + "/orbitrant.log");

    auto lock = std::make_unique<ForeignLock>(dir.at(folder + "/TWPLAN.DAT"), ForeignLock::Kind::write);
    ASSERT_TRUE(lock->held());
    ScriptRun run;
    std::thread script([&] { run = runScript(dir, folder, {"ORBITRANT_TRIES=2", "ORBITRANT_WAIT_SECONDS=1"}); });
    // The lock is given back once the first try has said that it was busy.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (dir.readText(log).find("ended with status 75") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    lock.reset();
    script.join();

    EXPECT_EQ(run.status, 0) << run.errors << dir.readText(log);
    std::vector<std::string> lines = logLines(dir.readText(log));
    ASSERT_EQ(lines.size(), 6u) << dir.readText(log);
    EXPECT_EQ(lines[0], "nightly move, try 1 of 2");
    EXPECT_NE(lines[1].find("the game files are busy"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "nightly move ended with status 75");
    EXPECT_EQ(lines[3], "nightly move, try 2 of 2");
    EXPECT_EQ(lines[4], "Moved 3 wanderers, 0 of them recreated; KESTRUM.RPT written.");
    EXPECT_EQ(lines[5], "nightly move ended with status 0");
}

}  // namespace
