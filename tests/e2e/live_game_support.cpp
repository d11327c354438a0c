/*
 * Lets a test play the game beside the real program: it edits game files in place, runs the
 * program as a child process and judges the bytes that result. A test can write records, start an
 * UnattendedRun, wait for it or kill it, then read the planet file again and give the images from
 * before and after to classify or movedOnceOrTwice. Both build the record they expect with
 * movedPlanet and compare encoded bytes, so the rules of a move are kept in that one place. The
 * runs share a counter that keeps their output files apart.
 */
#include "e2e/live_game_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

#include "e2e/e2e_support.h"

namespace orbitrant {

namespace live_game {

// ---- the game's writes -----------------------------------------------------

Bytes readAll(const std::string& path) {
    // Stays empty when the file cannot be opened, so a caller cannot tell a missing file from an
    // empty one; processEnded relies on this for a process that is gone.
    Bytes bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    std::uint8_t buffer[65536];
    // Reads until read() returns 0 instead of asking for the size first, because files under
    // /proc, which fileText also reads through here, report a size of 0.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // An error ends the loop like the end of the file does, and what was read so far is
        // returned.
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

void writeAt(const std::string& path, off_t offset, const std::uint8_t* bytes, std::size_t count) {
    // Without O_CREAT a missing file is a test failure and not a new file; without O_TRUNC the
    // bytes around the written range stay.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "cannot open " << path << ": " << std::strerror(errno);
        return;
    }
    if (::pwrite(fd, bytes, count, offset) != static_cast<ssize_t>(count)) {
        ADD_FAILURE() << "cannot write " << path << ": " << std::strerror(errno);
    }
    ::close(fd);
}

void writePlanet(const std::string& path, std::size_t slot, const PlanetRecord& record) {
    std::uint8_t image[kPlanetRecordSize];
    record.encode(image);
    // The stride is the file's record size and the length is the encoded size: slot 2 starts at 2
    // * 172 = 344 and fills bytes 344 to 483, while 484 to 515 keep what the game had there.
    writeAt(path, static_cast<off_t>(slot * kPlanetFileRecordSize), image, sizeof image);
}

void writeRegen(const std::string& path, std::size_t slot, const RegenRecord& record) {
    std::uint8_t image[kRegenRecordSize];
    record.encode(image);
    // Settings records have no tail, so stride and length are the same: slot 3 fills bytes 90 to
    // 119.
    writeAt(path, static_cast<off_t>(slot * kRegenRecordSize), image, sizeof image);
}

void truncateTo(const std::string& path, off_t length) {
    // A length past the present end makes the file longer, with zero bytes in the gap.
    if (::truncate(path.c_str(), length) != 0) {
        ADD_FAILURE() << "cannot truncate " << path << ": " << std::strerror(errno);
    }
}

// The image is taken by value, so the caller's own copy is unchanged. It must already reach to the
// end of the slot, because encode writes into existing bytes and nothing here makes the image
// longer.
Bytes withPlanet(Bytes image, std::size_t slot, const PlanetRecord& record) {
    record.encode(image.data() + slot * kPlanetFileRecordSize);
    return image;
}

Bytes withRegen(Bytes image, std::size_t slot, const RegenRecord& record) {
    record.encode(image.data() + slot * kRegenRecordSize);
    return image;
}

// Rounds down, so a record cut off at the end of the file is not counted: 6880 bytes hold 40
// records, and so do 6900.
std::size_t wholeRecords(const Bytes& planetFile) { return planetFile.size() / kPlanetFileRecordSize; }

bool sameRecord(const Bytes& one, const Bytes& other, std::size_t slot) {
    const std::size_t at = slot * kPlanetFileRecordSize;
    // A slot that either file does not hold completely counts as different, even when it is
    // missing from both.
    if (at + kPlanetFileRecordSize > one.size() || at + kPlanetFileRecordSize > other.size()) return false;
    return std::memcmp(one.data() + at, other.data() + at, kPlanetFileRecordSize) == 0;
}

// ---- locks -----------------------------------------------------------------

bool lockableNow(const std::string& path) {
    // F_WRLCK needs a descriptor open for writing. A file that cannot be opened counts as not
    // lockable.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    // l_start and l_len stay 0, and a length of 0 means up to the end of the file however far it
    // grows, so the whole file is asked for.
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    // F_SETLK fails at once where F_SETLKW would wait. POSIX locks belong to a process: a lock
    // held by the test process itself would not make this fail, and closing the descriptor would
    // drop it. Locks to be probed must therefore be held by another process.
    const bool had = ::fcntl(fd, F_SETLK, &request) == 0;
    ::close(fd);  // releases the probe's lock
    return had;
}

// ---- the program run unattended ------------------------------------------

namespace {

// Raised once per run. Together with the process id it gives each run's files their own names,
// also when several test processes run at the same time.
int runNumber = 0;

std::string scratchPath(const std::string& what) {
    return "/tmp/orbitrant-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(runNumber) + "." + what;
}

std::string fileText(const std::string& path) {
    const Bytes bytes = readAll(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

UnattendedRun::UnattendedRun(const std::string& directory, const std::string& argument) {
    // Must come before the two scratchPath calls, which read the counter.
    ++runNumber;
    outPath_ = scratchPath("out");
    errPath_ = scratchPath("err");
    // Found before the fork, so that the child has little left to do but open its files and start
    // the program.
    const std::string program = programPath();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The output files are opened before the chdir, and a failure here ends the child with
        // 126; 127 means that the program could not be started. _exit leaves out the exit handlers
        // and buffered output that the child copied from the test process.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execl(program.c_str(), "orbitrant", argument.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // pid_ is then -1, so wait returns -1 at once, and kill and the destructor send nothing.
    if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
}

UnattendedRun::~UnattendedRun() {
    // pid_ is positive only while the child has not been reaped, so a test that returns early
    // leaves neither a running program nor a zombie. The files go last, after the child can no
    // longer write to them.
    if (pid_ > 0) {
        kill(SIGKILL);
        wait(10000);
    }
    std::remove(outPath_.c_str());
    std::remove(errPath_.c_str());
}

int UnattendedRun::wait(int timeoutMs) {
    // A second call gives the status kept from the first one, since a child can be reaped only
    // once.
    if (pid_ <= 0) return status_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // WNOHANG makes this a poll, repeated every 2 ms. It comes before the check of the
        // deadline, so even a timeout of 0 looks once.
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            pid_ = -1;
            // A program that exits with 3 gives 3; one ended by SIGKILL, signal 9, gives 128 + 9 =
            // 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        // Any error but an interruption means there is no child to wait for, so the loop would
        // otherwise run on to the deadline.
        if (ended < 0 && errno != EINTR) {
            pid_ = -1;
            return status_ = -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "orbitrant (process " << pid_ << ") did not end within " << timeoutMs << " ms";
            ::kill(pid_, SIGKILL);
            // Blocks until the killed child is reaped, so that no zombie stays and its process id
            // is not signalled again.
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
            return status_ = -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void UnattendedRun::kill(int signal) {
    // The check matters: pid_ is -1 after the child is reaped, and kill(-1, ...) would signal
    // every process the user may signal.
    if (pid_ > 0) ::kill(pid_, signal);
}

bool UnattendedRun::hasOpen(const std::string& name) const { return pid_ > 0 && openCount(pid_, name) > 0; }

int openCount(pid_t pid, const std::string& name) {
    const std::string fdDirectory = "/proc/" + std::to_string(pid) + "/fd";
    DIR* directory = ::opendir(fdDirectory.c_str());
    if (directory == nullptr) return 0;
    int count = 0;
    // The slash makes the whole file name count: "A.DAT" matches "/tmp/A.DAT" but not
    // "/tmp/BA.DAT". An open file that has been deleted does not match, as Linux adds " (deleted)"
    // to its link.
    const std::string ending = "/" + name;
    while (const dirent* entry = ::readdir(directory)) {
        char target[4096];
        const std::string link = fdDirectory + "/" + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        // Passes over "." and "..", which are not links, and descriptors closed since the
        // directory was read.
        if (length <= 0) continue;
        // readlink adds no closing zero byte, so the length has to be given.
        const std::string path(target, static_cast<std::size_t>(length));
        if (path.size() >= ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0) {
            ++count;
        }
    }
    ::closedir(directory);
    return count;
}

pid_t pidIn(const std::string& path) {
    const std::string text = fileText(path);
    return static_cast<pid_t>(std::atol(text.c_str()));
}

std::string UnattendedRun::output() const { return fileText(outPath_); }
std::string UnattendedRun::errors() const { return fileText(errPath_); }

bool processEnded(pid_t pid) {
    // No text means that the process is gone. Text without a parenthesis, or cut off before the
    // state, counts as still running.
    const std::string text = fileText("/proc/" + std::to_string(pid) + "/stat");
    if (text.empty()) return true;
    // "pid (name) S ...": the state follows the last parenthesis.
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && (text[close + 2] == 'Z' || text[close + 2] == 'X');
}

void removeLeftovers(const std::string& directory) {
    DIR* entries = ::opendir(directory.c_str());
    if (entries == nullptr) return;
    // Names are collected first and removed after the directory is closed, so that it does not
    // change while it is being read.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        // The size test asks for at least one character between prefix and ending. "KESTRUM.TMP",
        // where both share the dot, is 11 characters long and is kept; "KESTRUM.a.TMP" has 13 and
        // is removed.
        const bool report =
            name.rfind("KESTRUM.", 0) == 0 && name.size() > 12 && name.compare(name.size() - 4, 4, ".TMP") == 0;
        // A journal being made when the kill came, before it had its name.
        const bool journal = name.rfind("ORBITRANT.", 0) == 0 && name.size() > 14 &&
                             name.compare(name.size() - 4, 4, ".NEW") == 0;
        // The rebuild's new file and the backup's second name.
        const bool rebuild = name.rfind("ZORVELIX.", 0) == 0 && name.size() > 13 &&
                             (name.compare(name.size() - 4, 4, ".TMP") == 0 || name.compare(name.size() - 4, 4, ".BTM") == 0);
        if (report || journal || rebuild) names.push_back(name);
    }
    ::closedir(entries);
    for (const std::string& name : names) std::remove((directory + "/" + name).c_str());
}

int moveOnce(const std::string& directory, std::string* errors) {
    UnattendedRun run(directory);
    const int status = run.wait();
    // Must be read while run exists, because its destructor deletes the file.
    if (errors) *errors = run.errors();
    return status;
}

// ---- moves -----------------------------------------------------------------

bool movedByTheMove(const PlanetRecord& planet, const RegenRecord& regen) {
    return carriesMarker(planet) && (planet.active != 0 || regen.revive != 0);
}

// Works on its own copy and takes the sector from the caller, since the model does not choose one.
// Replacing modes set a stock to the amount, cumulative ones add it.
PlanetRecord movedPlanet(PlanetRecord planet, const RegenRecord& regen, std::int16_t sector) {
    const bool commodities = regen.commodityMode == kCumulative;
    // The tests' amounts stay far from the 32-bit limits; a negative amount
    // never takes a stock below 0.
    const auto replenish = [](std::int32_t& stock, std::int32_t amount, bool cumulative) {
        // With a stock of 50 and an amount of -80, cumulative gives -30 and then 0. A stock that
        // is negative under a positive amount is not raised to 0.
        stock = cumulative ? stock + amount : amount;
        if (amount < 0 && stock < 0) stock = 0;
    };
    // A destroyed planet comes back with 1; other values of active are kept.
    planet.active = planet.active == 0 ? 1 : planet.active;
    planet.sector = sector;
    replenish(planet.ore, regen.oreAmount, commodities);
    replenish(planet.org, regen.orgAmount, commodities);
    replenish(planet.equ, regen.equAmount, commodities);
    // An amount of 0 leaves the colonists alone in both modes, whereas the stocks above would be
    // set to 0 when the mode replaces. The division drops the remainder: 100 gives 33 to each of
    // the three groups.
    if (regen.colonistAmount != 0) {
        const std::int32_t third = regen.colonistAmount / 3;
        replenish(planet.colonistsOre, third, commodities);
        replenish(planet.colonistsOrg, third, commodities);
        replenish(planet.colonistsEqu, third, commodities);
    }
    replenish(planet.fighters, regen.fighterAmount, regen.fighterMode == kCumulative);
    planet.credits = regen.creditMode == kCumulative ? planet.credits + regen.creditAmount
                                                     : static_cast<double>(regen.creditAmount);
    if (regen.creditAmount < 0 && planet.credits < 0.0) planet.credits = 0.0;
    planet.moveCleared = 0;
    return planet;
}

RecordState classify(const std::uint8_t* before, const std::uint8_t* after, const RegenRecord& regen,
                     std::int16_t sectorCount) {
    // Comes first, so a record that a move would leave byte for byte the same is reported as old.
    if (std::memcmp(before, after, kPlanetFileRecordSize) == 0) return RecordState::old;
    const PlanetRecord planet = PlanetRecord::decode(before);
    if (!movedByTheMove(planet, regen)) return RecordState::torn;
    constexpr std::size_t kTail = kPlanetFileRecordSize - kPlanetRecordSize;
    if (std::memcmp(before + kPlanetRecordSize, after + kPlanetRecordSize, kTail) != 0) {
        return RecordState::torn;  // the game's bytes are never the move's
    }
    // The program picks the sector, so it is taken from the result, checked against 1 to
    // sectorCount, and put into the model. The other fields must then match exactly.
    const std::int16_t sector = PlanetRecord::decode(after).sector;
    if (sector < 1 || sector > sectorCount) return RecordState::torn;
    std::uint8_t moved[kPlanetRecordSize];
    movedPlanet(planet, regen, sector).encode(moved);
    return std::memcmp(moved, after, kPlanetRecordSize) == 0 ? RecordState::moved : RecordState::torn;
}

std::vector<std::size_t> existingWanderers(const Bytes& planetFile) {
    std::vector<std::size_t> slots;
    // Starts at 1, so slot 0 is never reported.
    for (std::size_t slot = 1; slot < wholeRecords(planetFile); ++slot) {
        const PlanetRecord planet = planetAt(planetFile, slot);
        if (carriesMarker(planet) && planet.active != 0) slots.push_back(slot);
    }
    return slots;
}

// ---- runs and randomness ---------------------------------------------------

int stressRuns(int normal) {
    const char* runs = std::getenv("ORBITRANT_STRESS_RUNS");
    if (runs == nullptr || *runs == '\0') return normal;
    // Text that is not a number gives 0 and so, like a negative number, falls back to normal.
    const int value = std::atoi(runs);
    return value > 0 ? value : normal;
}

std::mt19937 seededGenerator() {
    const char* given = std::getenv("ORBITRANT_TEST_SEED");
    // An unset or empty variable takes the seed from std::random_device. Text that is not a number
    // gives seed 0.
    const unsigned seed = given != nullptr && *given != '\0' ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                                             : std::random_device{}();
    std::cerr << "[   seed   ] ORBITRANT_TEST_SEED=" << seed << "\n";
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    return std::mt19937(seed);
}

std::vector<std::string> linesOf(const std::string& text) {
    // A newline at the end adds no empty line, but empty lines inside are kept: "a\n\nb\n" gives
    // "a", "" and "b".
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

RegenRecord everyStockChanges() {
    RegenRecord regen;
    regen.oreAmount = 100;
    regen.orgAmount = 200;
    regen.equAmount = 300;
    // Divisible by 3, so movedPlanet gives each colonist group 20 with nothing lost.
    regen.colonistAmount = 60;
    regen.creditAmount = 1000;
    regen.fighterAmount = 7;
    return regen;
}

bool movedOnceOrTwice(const std::uint8_t* before, const std::uint8_t* now, const RegenRecord& regen) {
    if (std::memcmp(before + kPlanetRecordSize, now + kPlanetRecordSize, kPlanetFileRecordSize - kPlanetRecordSize)) {
        return false;  // the game's bytes are never written
    }
    // A second move overwrites the sector of the first, so only the last one is known; it serves
    // for both models, as the first one's sector leaves no trace after the second.
    const std::int16_t sector = PlanetRecord::decode(now).sector;
    const PlanetRecord once = movedPlanet(PlanetRecord::decode(before), regen, sector);
    // With a cumulative amount of 100, ore of 50 may read 150 or 250. Where the modes replace,
    // both models can be equal.
    const PlanetRecord twice = movedPlanet(once, regen, sector);
    std::uint8_t image[kPlanetRecordSize];
    once.encode(image);
    if (std::memcmp(image, now, kPlanetRecordSize) == 0) return true;
    twice.encode(image);
    return std::memcmp(image, now, kPlanetRecordSize) == 0;
}

bool crossesAPage(std::size_t offset, std::size_t length) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Compares the pages of the first and last byte, so length must be at least 1. With pages of
    // 4096 bytes, planet slot 23 covers 3956 to 4127 and crosses; slot 22 ends at 3955 and does
    // not.
    return offset / page != (offset + length - 1) / page;
}

std::vector<std::string> journalsIn(const std::string& directory) {
    std::vector<std::string> names;
    // The order of the names is whatever the file system gives, and a directory that cannot be
    // opened throws.
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("ORBITRANT.") && name.ends_with(".JNL")) names.push_back(name);
    }
    return names;
}

std::string repairLine(const std::string& log) {
    for (const std::string& line : linesOf(log)) {
        // The first match wins; later repairs in the same log are not returned.
        if (line.find("Repaired ") != std::string::npos) return line;
    }
    return "";
}

}  // namespace live_game

}  // namespace orbitrant
