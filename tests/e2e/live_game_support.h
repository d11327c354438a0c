#pragma once
// What the end-to-end tests beside a live game need: the test process plays
// the game (writing TWPLAN.DAT and ZORVELIX.DAT directly, without locks, or
// holding a classic POSIX lock from a process of its own), and the program
// runs unattended as a child process that can be waited for or killed.

#include <sys/types.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/foreign_lock.h"
#include "support/game_dir.h"

namespace orbitrant {

namespace live_game {

// ---- the game's writes -----------------------------------------------------

// The whole of a file (empty when missing).
Bytes readAll(const std::string& path);
// Writes `bytes` at `offset` with pwrite, no lock, the file's length kept
// unless the bytes reach past its end.
void writeAt(const std::string& path, off_t offset, const std::uint8_t* bytes, std::size_t count);
// The 140 bytes of a planet record at slot * 172, as the game writes one.
void writePlanet(const std::string& path, std::size_t slot, const PlanetRecord& record);
// One settings record at slot * 30.
void writeRegen(const std::string& path, std::size_t slot, const RegenRecord& record);
// truncate(2).
void truncateTo(const std::string& path, off_t length);

// A file image with one planet record replaced (its 32 tail bytes kept).
Bytes withPlanet(Bytes image, std::size_t slot, const PlanetRecord& record);
Bytes withRegen(Bytes image, std::size_t slot, const RegenRecord& record);
std::size_t wholeRecords(const Bytes& planetFile);
// Whether record `slot` (all 172 bytes) is the same in both planet files.
bool sameRecord(const Bytes& one, const Bytes& other, std::size_t slot);

// ---- locks -----------------------------------------------------------------

// Whether a classic write lock on the whole of `path` can be had at once
// (nobody holds a lock on any part of it); the probe releases it again.
bool lockableNow(const std::string& path);

// ---- the program run unattended ------------------------------------------

// `orbitrant MOVE` started in `directory` as cron starts it: standard input
// from /dev/null, output and errors into files of its own (outside the game
// directory).
class UnattendedRun {
public:
    explicit UnattendedRun(const std::string& directory, const std::string& argument = "MOVE");
    ~UnattendedRun();
    UnattendedRun(const UnattendedRun&) = delete;
    UnattendedRun& operator=(const UnattendedRun&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status; 128 + the signal when a signal ended it; -1 when it
    // had not ended within the timeout (it is killed then).
    int wait(int timeoutMs = 60000);
    void kill(int signal);
    // Whether the running program has a file of this name open.
    bool hasOpen(const std::string& name) const;
    std::string output() const;
    std::string errors() const;

private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string outPath_;
    std::string errPath_;
};

// How many descriptors of process `pid` refer to a file of this name.
int openCount(pid_t pid, const std::string& name);

// A process id that a program wrote into `path` (0 while there is none).
pid_t pidIn(const std::string& path);

// Whether a process (not a child of this one) has ended: gone, or a zombie
// that has made its last write.
bool processEnded(pid_t pid);

// Removes what killed runs leave behind in `directory`: their temporary
// report and settings files, and a journal not yet named.
void removeLeftovers(const std::string& directory);

// Runs `orbitrant MOVE` to its end; its exit status.
int moveOnce(const std::string& directory, std::string* errors = nullptr);

// ---- moves, as the game sees their results --------------------------------

// The record a move makes of `planet` under `regen`, put in `sector`: the
// model the tests check the program against.
PlanetRecord movedPlanet(PlanetRecord planet, const RegenRecord& regen, std::int16_t sector);

// Whether a move under `regen` takes the record: a wanderer that exists,
// or a destroyed one whose settings revive it.
bool movedByTheMove(const PlanetRecord& planet, const RegenRecord& regen);

// How a record of the planet file stands after a move was (perhaps) cut
// short: as it was, wholly moved, or neither.
enum class RecordState { old, moved, torn };
RecordState classify(const std::uint8_t* before, const std::uint8_t* after, const RegenRecord& regen,
                     std::int16_t sectorCount);

// The slots of `planetFile` whose planet carries the creator marker and is
// not destroyed, in slot order.
std::vector<std::size_t> existingWanderers(const Bytes& planetFile);

// ---- runs and randomness ---------------------------------------------------

// `normal`, or ORBITRANT_STRESS_RUNS when that is set (scripts/stress).
int stressRuns(int normal);
// A generator seeded from ORBITRANT_TEST_SEED or the clock; the seed is
// noted in the test's output so that a failure can be run again.
std::mt19937 seededGenerator();

// The lines of a text.
std::vector<std::string> linesOf(const std::string& text);

// ---- what a killed run leaves ----------------------------------------------

// The settings of every slot in the kill and cut tests: each stock changes
// with every move, so a record moved is told from one that was not.
RegenRecord everyStockChanges();

// Whether the record `now` is the record `before` after one or two moves
// under `regen` (with the sector that `now` holds), the game's own bytes
// after it untouched.
bool movedOnceOrTwice(const std::uint8_t* before, const std::uint8_t* now, const RegenRecord& regen);

// Whether `length` bytes at `offset` of a file cross a page of its cache
// (4096 bytes on the machines the tests run on).
bool crossesAPage(std::size_t offset, std::size_t length);

// The record journals in `directory` (ORBITRANT.<random>.JNL).
std::vector<std::string> journalsIn(const std::string& directory);

// The line of a log that tells of a repair, or empty.
std::string repairLine(const std::string& log);

}  // namespace live_game

}  // namespace orbitrant
