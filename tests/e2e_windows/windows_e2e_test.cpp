// The Windows build end to end, under wine: its orbitrant.exe beside this
// build's program, on the same game and the same clock, must leave the same
// bytes and show the same screens; and it must wait for, and give up on, a
// lock that a second Windows program holds.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "e2e/e2e_support.h"
#include "e2e/live_game_support.h"
#include "platform/posix/file_access.h"
#include "store/record_journal.h"
#include "tools/sample_game.h"

using namespace orbitrant;

namespace {

const std::string kWineRun = ORBITRANT_WINE_RUN;
const std::string kWindowsProgram = ORBITRANT_WINDOWS_PROGRAM;
const std::string kHoldLock = ORBITRANT_HOLD_LOCK;
const std::string kKilledWriter = ORBITRANT_KILLED_WRITER;

// The Windows program as a shell command.
std::string windowsCommand(const std::string& arguments = "") {
    return shellQuote(kWineRun) + " " + shellQuote(kWindowsProgram) + (arguments.empty() ? "" : " " + arguments);
}
std::string linuxCommand(const std::string& arguments = "") {
    return shellQuote(programPath()) + (arguments.empty() ? "" : " " + arguments);
}

// One seed of the random numbers for both programs (ORBITRANT_RANDOM_SEED,
// the tests' switch), so that they draw the same sectors, and a clock that
// stands still at one moment for both (their lines' time stamps), in UTC;
// the steady clock runs on, so that waits end.
std::string withTheFixedSeedAndClock(const std::string& command) {
    return "ORBITRANT_RANDOM_SEED=4242 TZ=UTC FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f '@2024-03-05 10:30:00' " +
           command;
}

struct ProgramRun {
    int status = -1;
    std::string output;
    std::string errors;
};

// Runs `command` in `dir` with its error output kept apart.
ProgramRun runIn(const GameDirectory& dir, const std::string& command) {
    ProgramRun run;
    run.output = runCommand("cd " + shellQuote(dir.path()) + " && " + command + " 2>" +
                                shellQuote(dir.at("stderr.txt")),
                            &run.status);
    run.errors = dir.readText("stderr.txt");
    std::remove(dir.at("stderr.txt").c_str());
    return run;
}

// What the Windows program wrote, with its line ends made Linux's: each of
// its lines must end in CR LF, as Windows' text does ("<no CR LF>" marks one
// that does not).
std::string withLinuxLineEnds(const std::string& text) {
    std::string result;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) return result + text.substr(start) + "<no line end>";
        if (end == start || text[end - 1] != '\r') return result + "<no CR LF>" + text.substr(start);
        result += text.substr(start, end - 1 - start) + "\n";
        start = end + 1;
    }
    return result;
}

std::vector<std::string> namesIn(const GameDirectory& dir) {
    std::vector<std::string> names;
    std::string listing = runCommand("ls -A " + shellQuote(dir.path()));
    std::size_t start = 0;
    for (std::size_t end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1) {
        names.push_back(listing.substr(start, end - start));
    }
    return names;
}

class WindowsEndToEnd : public ::testing::Test {
protected:
    // The wine server started once, away from the clock that the tests
    // fix (a server started under it would keep the fixed time).
    static void SetUpTestSuite() {
        int status = -1;
        const std::string version = runCommand(windowsCommand("--version"), &status);
        ASSERT_EQ(status, 0) << version;
    }
};

TEST_F(WindowsEndToEnd, HelpVersionAndUsageAreThoseOfLinux) {
    struct Case {
        const char* name;
        std::string windowsArguments;
        std::string linuxArguments;
    };
    const Case cases[] = {
        {"version", "--version", "--version"},
        {"version asked the Windows way", "/V", "--version"},
        {"help", "--help", "--help"},
        {"help asked the Windows way", "'/?'", "--help"},
        {"help with a slash switch", "/h", "--help"},
        {"unknown option", "--frobnicate", "--frobnicate"},
        {"missing -C argument", "-C", "-C"},
        {"a folder for an argument", "game", "game"},
    };
    GameDirectory dir;
    ASSERT_EQ(::mkdir(dir.at("game").c_str(), 0755), 0);
    for (const Case& c : cases) {
        const ProgramRun onWindows = runIn(dir, windowsCommand(c.windowsArguments));
        const ProgramRun onLinux = runIn(dir, linuxCommand(c.linuxArguments));
        EXPECT_EQ(onWindows.status, onLinux.status) << c.name;
        // Help speaks of Windows' places and sends a Windows reader to the
        // README instead of the manual page.
        const bool help = onLinux.output == helpText(HelpSystem::posix);
        EXPECT_EQ(withLinuxLineEnds(onWindows.output), help ? helpText(HelpSystem::windows) : onLinux.output)
            << c.name;
        // (Stamped, each at its own second.)
        EXPECT_EQ(withoutTimeStamp(withLinuxLineEnds(onWindows.errors)), withoutTimeStamp(onLinux.errors)) << c.name;
    }
}

// A slashed switch that stands for no option is refused as an unknown one,
// named as typed (status 2, nothing done: not the menu, not a wait for a
// console), and /C without its folder is named as typed too; the menu asked
// for without a console speaks of a console window.
TEST_F(WindowsEndToEnd, SwitchesOfNoMeaningAreUnknownOptions) {
    struct Case {
        std::string arguments;
        int status;
        std::string problem;  // what the one line on the error output holds
    };
    const std::string usage = " (usage: orbitrant [-h] [-V] [-C DIR] [MOVE | REPORT])";
    const Case cases[] = {
        {"/X", 2, "orbitrant: unknown option '/X'" + usage},
        {"/help", 2, "orbitrant: unknown option '/help'" + usage},
        {"/VERSION", 2, "orbitrant: unknown option '/VERSION'" + usage},
        {"'/CZ:\\dir' MOVE", 2, "orbitrant: unknown option '/CZ:\\dir'" + usage},
        {"'/C:Z:\\dir' MOVE", 2, "orbitrant: unknown option '/C:Z:\\dir'" + usage},
        {"/C", 2, "orbitrant: option '/C' needs an argument" + usage},
        {"MOVE /c", 2, "orbitrant: option '/c' needs an argument" + usage},
        {"-x", 2, "orbitrant: unknown option '-x'" + usage},
        {"", 1, "orbitrant: the menu needs a console window; use \"orbitrant MOVE\" to move the wanderers unattended."},
    };
    GameDirectory dir;
    writeSmallGame(dir, 2);
    const Bytes before = dir.readFile("TWPLAN.DAT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ProgramRun run = runIn(dir, windowsCommand(c.arguments) + " </dev/null");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, "");
        EXPECT_NE(withLinuxLineEnds(run.errors).find(c.problem + "\n"), std::string::npos) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    }
    EXPECT_TRUE(dir.readFile("TWPLAN.DAT") == before);
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT"));
}

// A scheduled task's command line typed the Windows way moves, as -C does.
TEST_F(WindowsEndToEnd, SlashSwitchesMoveInTheFolderGiven) {
    GameDirectory dir;
    ASSERT_EQ(::mkdir(dir.at("game").c_str(), 0755), 0);
    GameDirectory game;
    writeSmallGame(game, 2);
    for (const char* name : {"TWPLAN.DAT", "TWCFIG.DAT"}) dir.writeFile(std::string("game/") + name, game.readFile(name));
    const ProgramRun moved = runIn(dir, windowsCommand("/c game MOVE"));
    EXPECT_EQ(moved.status, 0) << moved.errors;
    EXPECT_NE(moved.output.find("Moved 2 wanderers"), std::string::npos) << moved.output;
    EXPECT_TRUE(dir.exists("game/KESTRUM.RPT"));
}

TEST_F(WindowsEndToEnd, AMissingDirectoryIsSaidAsOnLinux) {
    GameDirectory dir;
    const ProgramRun onWindows = runIn(dir, windowsCommand("-C no-such-folder MOVE"));
    EXPECT_EQ(onWindows.status, 2);
    EXPECT_NE(onWindows.errors.find("orbitrant: cannot enter the directory 'no-such-folder': No such file or directory"),
              std::string::npos)
        << onWindows.errors;
    const ProgramRun empty = runIn(dir, windowsCommand("MOVE"));
    EXPECT_EQ(empty.status, 1) << empty.errors;
    EXPECT_NE(empty.errors.find("TWPLAN.DAT"), std::string::npos) << empty.errors;
}

// --user is a POSIX matter: a Windows task runs as the account it is
// registered for. It is a usage error, whatever else is asked.
TEST_F(WindowsEndToEnd, TheUserOptionIsAUsageError) {
    GameDirectory dir;
    GameDirectory game;
    writeSmallGame(game, 2);
    for (const char* name : {"TWPLAN.DAT", "TWCFIG.DAT"}) dir.writeFile(name, game.readFile(name));
    for (const char* arguments : {"--user gameop MOVE", "--user=gameop /C . REPORT"}) {
        const ProgramRun run = runIn(dir, windowsCommand(arguments));
        EXPECT_EQ(run.status, 2) << arguments;
        // A line on an error output that is no console is stamped.
        EXPECT_TRUE(hasTimeStamp(run.errors)) << run.errors;
        EXPECT_EQ(withoutTimeStamp(withLinuxLineEnds(run.errors)), accountOptionRefused() + "\n") << arguments;
        EXPECT_EQ(run.output, "") << arguments;
    }
    EXPECT_FALSE(dir.exists("KESTRUM.RPT"));
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT"));
}

// Two moves in a row on games of a few sizes: the planet file, the settings
// file the first move makes and the report are those of the Linux build,
// byte for byte, the log lines too (but for Windows' line ends), and nothing
// else is left in the directory.
TEST_F(WindowsEndToEnd, TheMoveLeavesTheBytesOfTheLinuxBuild) {
    struct Case {
        int wanderers;  // -1: the sample game that make-sample-game makes, with 20 wanderers
        int records;
    };
    for (const Case& c : {Case{-1, 0}, Case{2, 40}, Case{60, 400}, Case{0, 10}}) {
        SCOPED_TRACE(c.wanderers < 0 ? std::string("the sample game")
                                     : std::to_string(c.wanderers) + " wanderers in " + std::to_string(c.records) +
                                           " slots");
        GameDirectory linuxDir;
        GameDirectory windowsDir;
        for (const GameDirectory* dir : {&linuxDir, &windowsDir}) {
            if (c.wanderers < 0) {
                SampleGameOptions sample;
                sample.wanderers = 20;
                ASSERT_EQ(makeSampleGame(dir->path(), sample), "");
            } else {
                writeSmallGame(*dir, c.wanderers, c.records);
            }
        }
        for (int move = 1; move <= 2; ++move) {
            const ProgramRun onLinux = runIn(linuxDir, withTheFixedSeedAndClock(linuxCommand("MOVE")));
            const ProgramRun onWindows = runIn(windowsDir, withTheFixedSeedAndClock(windowsCommand("MOVE")));
            ASSERT_EQ(onLinux.status, 0) << onLinux.errors;
            EXPECT_EQ(onWindows.status, 0) << onWindows.errors;
            EXPECT_EQ(withLinuxLineEnds(onWindows.output), onLinux.output);
            EXPECT_EQ(withLinuxLineEnds(onWindows.errors), onLinux.errors);
            for (const char* name : {"TWPLAN.DAT", "ZORVELIX.DAT", "KESTRUM.RPT", "TWCFIG.DAT"}) {
                EXPECT_TRUE(windowsDir.readFile(name) == linuxDir.readFile(name)) << name << " after move " << move;
            }
            EXPECT_EQ(namesIn(windowsDir), namesIn(linuxDir)) << "after move " << move;
        }
    }
}

// A second Windows program that holds TWPLAN.DAT locked: started, and
// awaited until it says it holds the lock.
class LockHolder {
public:
    LockHolder(const GameDirectory& dir, int seconds) {
        const std::string command = "cd " + shellQuote(dir.path()) + " && exec " + shellQuote(kWineRun) + " " +
                                    shellQuote(kHoldLock) + " TWPLAN.DAT " + std::to_string(seconds);
        pipe_ = ::popen(command.c_str(), "r");
        char line[64] = {};
        // (A line of a Windows program's text output ends in CR LF.)
        held_ = pipe_ != nullptr && std::fgets(line, sizeof line, pipe_) != nullptr &&
                std::string(line).starts_with("locked");
    }
    ~LockHolder() { end(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool held() const { return held_; }
    // Waits for the holder to end; its exit status.
    int end() {
        if (pipe_ == nullptr) return -1;
        const int status = ::pclose(pipe_);
        pipe_ = nullptr;
        return status;
    }

private:
    FILE* pipe_ = nullptr;
    bool held_ = false;
};

TEST_F(WindowsEndToEnd, AMoveGivesUpOnALockHeldByAnotherProgramAfterTenSeconds) {
    GameDirectory dir;
    writeSmallGame(dir, 3);
    const Bytes before = dir.readFile("TWPLAN.DAT");
    LockHolder holder(dir, 20);
    ASSERT_TRUE(holder.held());
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun busy = runIn(dir, windowsCommand("MOVE"));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(busy.status, 75) << busy.output << busy.errors;
    EXPECT_NE(busy.errors.find("busy"), std::string::npos) << busy.errors;
    EXPECT_EQ(busy.output.find("Moved"), std::string::npos) << busy.output;
    // The wait is the bound of ten seconds, not the holder's time.
    EXPECT_GE(waited, std::chrono::seconds(9));
    EXPECT_LT(waited, std::chrono::seconds(20));
    EXPECT_TRUE(dir.readFile("TWPLAN.DAT") == before);
    EXPECT_EQ(holder.end(), 0);
}

TEST_F(WindowsEndToEnd, AMoveWaitsForALockHeldAWhileAndThenMoves) {
    GameDirectory dir;
    writeSmallGame(dir, 3);
    const Bytes before = dir.readFile("TWPLAN.DAT");
    LockHolder holder(dir, 3);
    ASSERT_TRUE(holder.held());
    const ProgramRun moved = runIn(dir, windowsCommand("MOVE"));
    EXPECT_EQ(moved.status, 0) << moved.output << moved.errors;
    EXPECT_NE(moved.output.find("Moved 3"), std::string::npos) << moved.output;
    const Bytes after = dir.readFile("TWPLAN.DAT");
    EXPECT_EQ(after.size(), before.size());
    EXPECT_FALSE(after == before);
}

// Two Windows moves at once contend for the same locks: both finish, and
// the file keeps its length and the game's own planets.
TEST_F(WindowsEndToEnd, TwoMovesAtOnceBothFinish) {
    GameDirectory dir;
    writeSmallGame(dir, 40, 300);
    const Bytes before = dir.readFile("TWPLAN.DAT");
    const std::string both = "cd " + shellQuote(dir.path()) + " && { (" + windowsCommand("MOVE") +
                             " >first.txt 2>&1; echo $? >first.status) & (" + windowsCommand("MOVE") +
                             " >second.txt 2>&1; echo $? >second.status) & wait; }";
    runCommand("sh -c " + shellQuote(both));
    EXPECT_EQ(dir.readText("first.status"), "0\n") << dir.readText("first.txt");
    EXPECT_EQ(dir.readText("second.status"), "0\n") << dir.readText("second.txt");
    const Bytes after = dir.readFile("TWPLAN.DAT");
    ASSERT_EQ(after.size(), before.size());
    // Slots 1-3 are the game's planets: not one byte of them changed.
    EXPECT_TRUE(std::equal(before.begin() + 172, before.begin() + 4 * 172, after.begin() + 172));
    for (const std::string& name : namesIn(dir)) {
        EXPECT_EQ(name.find(".JNL"), std::string::npos) << name;
    }
}

// `orbitrant.exe MOVE` under wine, started as a scheduler starts it
// (input from /dev/null, output and errors into files outside the game
// directory), so that it can be killed at any moment.
class WindowsMove {
public:
    explicit WindowsMove(const GameDirectory& dir) : out_(dir.path() + ".out"), err_(dir.path() + ".err") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> arguments = {kWineRun, kWindowsProgram, "MOVE"};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, kWineRun.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~WindowsMove() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        std::remove(out_.c_str());
        std::remove(err_.c_str());
    }
    WindowsMove(const WindowsMove&) = delete;
    WindowsMove& operator=(const WindowsMove&) = delete;

    bool started() const { return pid_ > 0; }
    // The wine process is the Windows program's (the runner and wine's
    // launcher exec it): the kill ends the program itself.
    void kill() const { ::kill(pid_, SIGKILL); }
    int wait() {
        int raw = 0;
        if (status_ < 0 && ::waitpid(pid_, &raw, 0) == pid_) {
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        }
        return status_;
    }
    std::string output() const { return textOf(out_); }
    std::string errors() const { return textOf(err_); }

private:
    static std::string textOf(const std::string& path) {
        const Bytes bytes = live_game::readAll(path);
        return std::string(bytes.begin(), bytes.end());
    }

    pid_t pid_ = -1;
    int status_ = -1;
    std::string out_;
    std::string err_;
};

// SIGKILL at random moments of a Windows move of 32,766 wanderers, then the
// next start (another move): every record is then as the killed run left it
// or wholly moved, and moved once more; a record that the kill left cut in
// two is completed first, and the next start says how many.
TEST_F(WindowsEndToEnd, AKilledMoveLeavesNoRecordHalfWrittenAfterTheNextStart) {
    constexpr int kRecords = 32767;
    GameDirectory dir;
    SampleGameOptions options;
    options.records = kRecords;
    options.gamePlanets = 0;
    options.wanderers = kRecords - 1;
    ASSERT_EQ(makeSampleGame(dir.path(), options), "");
    const RegenRecord regen = live_game::everyStockChanges();
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(kRecords, regen)));

    const auto started = std::chrono::steady_clock::now();
    {
        WindowsMove first(dir);
        ASSERT_EQ(first.wait(), 0) << first.errors();
    }
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    std::mt19937 random = live_game::seededGenerator();
    std::uniform_int_distribution<long> delay(0, std::max<long>(took * 5 / 4, 100));
    const int kills = live_game::stressRuns(4);
    int tornSeen = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        const Bytes before = dir.readFile("TWPLAN.DAT");
        {
            WindowsMove run(dir);
            ASSERT_TRUE(run.started());
            std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
            run.kill();
            run.wait();
        }
        const Bytes killed = dir.readFile("TWPLAN.DAT");
        ASSERT_EQ(killed.size(), before.size());
        int torn = 0;
        for (std::size_t slot = 1; slot < kRecords; ++slot) {
            const std::size_t at = slot * kPlanetFileRecordSize;
            if (live_game::classify(before.data() + at, killed.data() + at, regen, 1000) ==
                live_game::RecordState::torn) {
                ++torn;
            }
        }
        tornSeen += torn;

        WindowsMove next(dir);
        ASSERT_EQ(next.wait(), 0) << next.errors();
        const std::string said = withoutTimeStamp(live_game::repairLine(next.output()));
        if (torn > 0) {
            EXPECT_TRUE(said.starts_with("Repaired " + std::to_string(torn) + " record")) << next.output();
        } else {
            EXPECT_EQ(said, "") << next.output();
        }
        const Bytes after = dir.readFile("TWPLAN.DAT");
        ASSERT_EQ(after.size(), before.size());
        int wrong = 0;
        for (std::size_t slot = 1; slot < kRecords; ++slot) {
            const std::size_t at = slot * kPlanetFileRecordSize;
            if (!live_game::movedOnceOrTwice(before.data() + at, after.data() + at, regen) && ++wrong <= 5) {
                ADD_FAILURE() << "slot " << slot << " is half written after the next start";
            }
        }
        EXPECT_TRUE(live_game::journalsIn(dir.path()).empty()) << "a journal was left after the next start";
        // What a killed run leaves besides: its temporary files.
        live_game::removeLeftovers(dir.path());
        if (HasFailure()) break;
    }
    std::cerr << "[   info   ] " << kills << " kills under wine; " << tornSeen
              << " records were left cut in two and completed\n";
}

// A record of TWPLAN.DAT cut in two by a writer that journalled its write
// and was killed in the middle of it, then the next start by the other
// build: each build applies the journal that the other left (the file
// number that names TWPLAN.DAT in it is the Linux inode and the Windows file
// index alike), completes the record and says so.
TEST_F(WindowsEndToEnd, EachBuildAppliesTheJournalThatTheOtherLeft) {
    constexpr std::size_t kSlot = 47;
    constexpr std::int64_t kOffset = kSlot * kPlanetFileRecordSize;
    constexpr std::size_t kCut = 8192 - kOffset;  // the record crosses the page there
    const std::string repaired = "Repaired 1 record that an interrupted run left half written (1 completed, 0 put back).";
    for (const bool windowsWrote : {false, true}) {
        SCOPED_TRACE(windowsWrote ? "the Windows build's journal, the Linux build's start"
                                  : "the Linux build's journal, the Windows build's start");
        GameDirectory dir;
        std::vector<PlanetRecord> planets(60);
        planets[kSlot] = makeGamePlanet("Kept", 10);
        planets[2] = makeWanderer("Mover", 3);
        dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
        dir.writeFile("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(60)));
        dir.writeFile("TWCFIG.DAT", configFileBytes(100));
        PlanetRecord changed = planets[kSlot];
        changed.ore = 424242;
        changed.sector = 77;
        Bytes after(kPlanetRecordSize);
        changed.encode(after.data());

        ProgramRun next;
        if (windowsWrote) {
            dir.writeFile("AFTER.BIN", after);
            const ProgramRun writer = runIn(dir, shellQuote(kWineRun) + " " + shellQuote(kKilledWriter) + " " +
                                                     std::to_string(kOffset) + " " + std::to_string(kCut) + " AFTER.BIN");
            ASSERT_EQ(writer.status, 9) << writer.errors;
            std::remove(dir.at("AFTER.BIN").c_str());
            ASSERT_EQ(live_game::journalsIn(dir.path()).size(), 1u);
            next = runIn(dir, linuxCommand("MOVE"));
        } else {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
                const int planetFd = ::open("TWPLAN.DAT", O_RDWR);
                Bytes before(kPlanetRecordSize);
                if (::pread(planetFd, before.data(), before.size(), kOffset) != static_cast<ssize_t>(before.size())) {
                    ::_exit(125);
                }
                PosixFileAccess access;
                RecordJournal journal(access);
                journal.add(JournalTarget::planetFile, kOffset, before.data(), after.data(), after.size());
                if (!journal.commit(JournalFiles{planetFd, "TWPLAN.DAT", kNoFile, ""})) ::_exit(124);
                if (::pwrite(planetFd, after.data(), kCut, kOffset) != static_cast<ssize_t>(kCut)) ::_exit(123);
                ::raise(SIGKILL);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            ASSERT_EQ(live_game::journalsIn(dir.path()).size(), 1u);
            next = runIn(dir, windowsCommand("MOVE"));
            next.output = withLinuxLineEnds(next.output);
        }
        ASSERT_EQ(next.status, 0) << next.errors;
        EXPECT_NE(next.output.find(repaired), std::string::npos) << next.output;
        const Bytes file = dir.readFile("TWPLAN.DAT");
        EXPECT_EQ(Bytes(file.begin() + kOffset, file.begin() + kOffset + static_cast<long>(kPlanetRecordSize)), after)
            << "the record cut in two was not completed";
        EXPECT_TRUE(live_game::journalsIn(dir.path()).empty());
    }
}

// The menu in a tmux pane: the Linux build and the Windows build side by
// side, given the same keys, show the same screens, cell for cell, with the
// cursor in the same place; ESC gives the shell's screen back.
TEST_F(WindowsEndToEnd, TheMenuAndItsScreensLookAsOnLinux) {
    GameDirectory linuxDir;
    GameDirectory windowsDir;
    writeSmallGame(linuxDir, 2);
    writeSmallGame(windowsDir, 2);
    const std::string around = "printf 'shell line before the program\\n'; ";
    const std::string after = "; echo \"exit status $?\"; sleep 60";
    TmuxSession onLinux(around + linuxCommand() + after, linuxDir.path());
    TmuxSession onWindows(around + windowsCommand() + after, windowsDir.path());

    struct Step {
        const char* what;
        std::vector<std::string> keys;  // tmux key names, or "text:" and literal text
        std::string shows;              // what the screen shows once the keys took effect
        std::string gone;               // what it no longer shows ("" none)
    };
    const Step steps[] = {
        {"the menu", {}, "Wanderers on file:2", ""},
        {"the default settings editor", {"C"}, "Default Regeneration Setup", ""},
        {"a field chosen", {"C"}, "Select:C", ""},
        {"the field typed and taken", {"text:500", "Enter"}, "Ore: 500", "Select:C"},
        {"the menu again", {"Escape"}, "Select ([ESC] to Exit):", "Default Regeneration Setup"},
        {"the per-wanderer editor", {"D"}, "Wanderer #:", ""},
        {"the next wanderer", {"text:+"}, "Wanderer 2", ""},
        {"the menu after the editor", {"Escape"}, "Select ([ESC] to Exit):", "Wanderer #:"},
        {"the report's box", {"G"}, "Press a key...", ""},
        {"the menu after the box", {"Enter"}, "Select ([ESC] to Exit):", "Press a key..."},
        {"the creation's box", {"B"}, "Create how many ->", ""},
        {"the count typed", {"text:2", "Enter"}, "Use a list file for planet names (y/N)?", ""},
        {"two wanderers created", {"n"}, "Press a key...", ""},
        {"the count after the creation", {"Enter"}, "Wanderers on file:4", "Press a key..."},
    };
    for (const Step& step : steps) {
        for (TmuxSession* session : {&onLinux, &onWindows}) {
            for (const std::string& key : step.keys) {
                if (key.rfind("text:", 0) == 0) {
                    session->sendText(key.substr(5));
                } else {
                    session->sendKeys(key);
                }
            }
        }
        for (TmuxSession* session : {&onLinux, &onWindows}) {
            const char* which = session == &onLinux ? "Linux" : "Windows";
            ASSERT_TRUE(session->waitFor(step.shows, 20000)) << step.what << " (" << which << ")\n"
                                                             << session->screenText();
            if (!step.gone.empty()) {
                ASSERT_TRUE(session->waitForGone(step.gone, 20000)) << step.what << " (" << which << ")\n"
                                                                    << session->screenText();
            }
        }
        // Both screens settle (the last cells and the cursor drawn).
        std::string linuxScreen;
        std::string windowsScreen;
        for (int i = 0; i < 50; ++i) {
            linuxScreen = onLinux.screenText();
            windowsScreen = onWindows.screenText();
            if (linuxScreen == windowsScreen && onLinux.cursorColumn() == onWindows.cursorColumn() &&
                onLinux.cursorRow() == onWindows.cursorRow()) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(windowsScreen, linuxScreen) << step.what;
        EXPECT_EQ(onWindows.cursorColumn(), onLinux.cursorColumn()) << step.what;
        EXPECT_EQ(onWindows.cursorRow(), onLinux.cursorRow()) << step.what;
    }
    EXPECT_TRUE(windowsDir.readFile("ZORVELIX.DAT") == linuxDir.readFile("ZORVELIX.DAT"));

    onWindows.sendKeys("Escape");
    ASSERT_TRUE(onWindows.waitFor("exit status 0", 20000)) << onWindows.screenText();
    const std::string text = onWindows.screenText();
    EXPECT_NE(text.find("shell line before the program"), std::string::npos) << text;
    EXPECT_EQ(text.find("Orbitrant"), std::string::npos) << text;
}

// A pane smaller than 80x24 gets the enlarge message, which speaks of the
// console window; ESC there ends the program and gives the shell's screen
// back.
TEST_F(WindowsEndToEnd, ASmallConsoleIsAskedToGrow) {
    GameDirectory dir;
    writeSmallGame(dir, 2);
    TmuxSession session(windowsCommand() + "; echo \"exit status $?\"; sleep 60", dir.path(), "xterm-256color",
                        "C.UTF-8", 80, 20);
    ASSERT_TRUE(session.waitFor("Please enlarge the console window to 80x24 (now 80x20).", 20000))
        << session.screenText();
    EXPECT_EQ(session.screenText().find("Select ([ESC] to Exit):"), std::string::npos);
    session.sendKeys("Escape");
    ASSERT_TRUE(session.waitFor("exit status 0", 20000)) << session.screenText();
}

}  // namespace
