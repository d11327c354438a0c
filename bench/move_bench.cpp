// Times the move and the menu's wanderer count on a full planet file
// (32767 records, every slot but 0 a wanderer) against plain file work on
// the same files: the floor of the move's way of writing records
// (bench/record_floor.h: read the planet file, write each wanderer's moved
// bytes through process_vm_writev into a shared mapping, nothing else),
// copying both data files, and reading the planet file.
//
//   move_bench [runs]
//
// Prints the medians and the ratios: orbitrant MOVE against the floor (goal:
// at most 1.5), the move in this process against a copy of both files in
// this process (goal: at most 2; beside it the floor in this process against
// the same copy, which bounds it), orbitrant MOVE against cp of both files
// (goal: at most 6), and count/read (goal: at most 3). The programs (the
// move, the floor, cp) are each started the same way: as a process of their
// own, straight from this one (no shell in between), waited for. The two
// sides of a ratio are timed in turn, run after run, so that what else the
// machine does weighs on both alike.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/record_floor.h"
#include "platform/posix/file_access.h"
#include "platform/system_clock.h"
#include "screens/location_report.h"
#include "screens/move_screen.h"
#include "tools/sample_game.h"

using namespace orbitrant;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median time of each of `works`, run in turn in every round, so that
// what the machine does meanwhile weighs on all of them alike.
std::vector<double> medianTimes(int runs, const std::vector<std::function<void()>>& works) {
    std::vector<std::vector<double>> times(works.size());
    for (int i = 0; i < runs; ++i) {
        for (std::size_t w = 0; w < works.size(); ++w) {
            const Clock::time_point start = Clock::now();
            works[w]();
            times[w].push_back(millisecondsSince(start));
        }
    }
    std::vector<double> medians;
    for (const std::vector<double>& each : times) medians.push_back(median(each));
    return medians;
}

std::vector<char> readWhole(const char* name) {
    std::vector<char> bytes;
    const int fd = ::open(name, O_RDONLY);
    if (fd < 0) {
        std::perror(name);
        std::exit(1);
    }
    struct stat info {};
    ::fstat(fd, &info);
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return bytes;
}

void writeWhole(const char* name, const std::vector<char>& bytes) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(name);
        std::exit(1);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) {
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    ::close(fd);
}

extern "C" char** environ;

// Runs a program as a process of its own, its output to /dev/null, and waits
// for it; its exit status (-1 when it could not be started).
int runProgram(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    char pattern[] = "/tmp/orbitrant-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string directory = pattern;
    SampleGameOptions options;
    options.records = 32767;
    options.sectors = 20000;
    options.gamePlanets = 0;
    options.wanderers = 32766;
    const std::string failure = makeSampleGame(directory, options);
    if (!failure.empty()) {
        std::fprintf(stderr, "move_bench: %s\n", failure.c_str());
        return 1;
    }
    if (::chdir(directory.c_str()) != 0) {
        std::perror(directory.c_str());
        return 1;
    }

    // The program's screens draw on a console that nobody sees, over the
    // sample game's files.
    Console console;
    PosixFileAccess access;
    SystemClock clock;
    const GameFiles game(directory, access, clock);
    // The first store builds ZORVELIX.DAT; every timed run finds it ready.
    const std::int16_t wanderers = showWandererCount(console, game).count;
    std::printf("sample game: %s, %d records, %d wanderers counted\n", directory.c_str(), options.records,
                static_cast<int>(wanderers));

    // Each ratio's two sides are timed in turn.
    int moveStatus = 0;
    int floorStatus = 0;
    int copyStatus = 0;
    Random random(1);
    const std::vector<double> processes = medianTimes(
        runs, {[&] { moveStatus |= runProgram({ORBITRANT_BINARY, "MOVE"}) != 0; },
               [&] { floorStatus |= runProgram({ORBITRANT_RECORD_FLOOR, directory}) != 0; },
               // The copy as an operator makes it, with cp, started the way the
               // move is started.
               [&] {
                   copyStatus |= runProgram({"cp", "TWPLAN.DAT", "copy-TWPLAN.DAT"}) != 0;
                   copyStatus |= runProgram({"cp", "ZORVELIX.DAT", "copy-ZORVELIX.DAT"}) != 0;
               }});
    const double move = processes[0];
    const double floor = processes[1];
    const double copyCommand = processes[2];
    // The same move run inside this process: no program start, and memory
    // that earlier runs have already touched, as for the copy; and the floor
    // run inside this process too, the writes' own share of it.
    const std::vector<double> inProcess = medianTimes(
        runs, {[&] {
                   const Outcome outcome = moveWanderers(console, game, random, MoveForm::unattended).result.outcome;
                   moveStatus |= outcome == Outcome::done ? 0 : 1;
               },
               [&] { floorStatus |= record_floor::writeMovedBytes(directory).empty() ? 0 : 1; },
               [] {
                   writeWhole("copy-TWPLAN.DAT", readWhole("TWPLAN.DAT"));
                   writeWhole("copy-ZORVELIX.DAT", readWhole("ZORVELIX.DAT"));
               }});
    const double moveInProcess = inProcess[0];
    const double floorInProcess = inProcess[1];
    const double copy = inProcess[2];
    std::size_t readBytes = 0;
    const std::vector<double> counting = medianTimes(
        runs, {[&] { showWandererCount(console, game); }, [&] { readBytes = readWhole("TWPLAN.DAT").size(); }});
    const double count = counting[0];
    const double read = counting[1];

    std::printf("medians of %d runs (ms)\n", runs);
    std::printf("  orbitrant MOVE            %10.2f%s\n", move, moveStatus != 0 ? "  (a run failed)" : "");
    std::printf("  record_floor              %10.2f%s\n", floor, floorStatus != 0 ? "  (a run failed)" : "");
    std::printf("  moveWanderers in-process  %10.2f\n", moveInProcess);
    std::printf("  record_floor in-process   %10.2f\n", floorInProcess);
    std::printf("  copy both data files      %10.2f\n", copy);
    std::printf("  showWandererCount         %10.2f\n", count);
    std::printf("  read TWPLAN.DAT (%zu bytes) %8.2f\n", readBytes, read);
    std::printf("  cp of both data files     %10.2f%s\n", copyCommand, copyStatus != 0 ? "  (a run failed)" : "");
    std::printf("ratio move/floor  %6.2f  (goal <= 1.5; orbitrant MOVE against record_floor, both as processes)\n",
                move / floor);
    std::printf("ratio in-process move/copy %6.2f  (goal <= 2; moveWanderers against a copy of both files)\n",
                moveInProcess / copy);
    std::printf("  in-process floor/copy %6.2f, in-process move/floor %6.2f\n", floorInProcess / copy,
                moveInProcess / floorInProcess);
    std::printf("ratio move/cp     %6.2f  (goal <= 6; orbitrant MOVE against cp of each file, all as processes)\n",
                move / copyCommand);
    std::printf("  orbitrant MOVE/in-process copy %6.2f\n", move / copy);
    std::printf("ratio count/read  %6.2f  (goal <= 3)\n", count / read);

    if (::chdir("/") == 0) {
        std::error_code error;
        std::filesystem::remove_all(directory, error);
    }
    return moveStatus != 0 || floorStatus != 0 ? 1 : 0;
}
