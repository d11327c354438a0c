#pragma once
// PlanetStore: TWPLAN.DAT and ZORVELIX.DAT opened together, record k of one
// paired with record k of the other. Building a store opens both files and
// brings ZORVELIX.DAT into line with TWPLAN.DAT; the store then reads, writes
// and searches record pairs by slot; destroying it writes what is pending and
// closes both files.
//
// Both files are read whole when the store is built and served from memory;
// writes reach the files at once, or, while writes are held, at the next
// flush() or at destruction.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/file_image.h"
#include "data/records.h"

// Chooses one of the store's two pairs: 1 the primary pair, any other value
// the scratch pair.
using PairBuffer = std::int16_t;
inline constexpr PairBuffer primary = 1;
inline constexpr PairBuffer scratch = 2;

// Why a store did not open.
enum class StoreFailure {
    none,
    planetFileMissing,     // TWPLAN.DAT does not exist (or is no file)
    planetFileUnreadable,  // TWPLAN.DAT exists but cannot be opened or read
    regenFileNotReady,     // ZORVELIX.DAT could not be created, rebuilt or read
};

class PlanetStore {
public:
    PlanetStore();
    ~PlanetStore();
    PlanetStore(const PlanetStore&) = delete;
    PlanetStore& operator=(const PlanetStore&) = delete;

    std::int16_t isOpen() const { return isOpen_; }
    std::int16_t planetCount() const { return planetCount_; }
    StoreFailure failure() const { return failure_; }
    // A one-line message for an operator when the store did not open, such
    // as "Cannot open TWPLAN.DAT."; empty when it is open.
    std::string failureMessage() const;

    // 1 when record `slot` of both files was read whole into the pair, else 0.
    // Slots at or beyond planetCount answer 0.
    int readPair(std::int16_t slot, PairBuffer buffer);
    // 1 when the pair was written whole to record `slot` of both files (or,
    // while writes are held, taken for the next flush), else 0. Bytes 140-171
    // of the TWPLAN.DAT record keep their values. Slots at or beyond
    // planetCount answer 0 and touch neither file.
    int writePair(std::int16_t slot, PairBuffer buffer);

    // The first slot from `start` in the given direction (nonzero forward,
    // 0 backward) whose creator characters begin with `marker`; -1 if none.
    std::int16_t findWanderer(std::span<const std::uint8_t> marker, std::int16_t start, int direction);
    // The same, passing over slots whose active byte is 0.
    std::int16_t findActiveWanderer(std::span<const std::uint8_t> marker, std::int16_t start,
                                     int direction);
    // The lowest slot from 1 whose active byte is 0, or -1.
    std::int16_t firstFreeSlot();
    // Every destroyed wanderer carrying the marker alone gets active 1 again.
    // Its writes are in both files when it returns. 1 when every write
    // succeeded (or none was needed), 0 when one failed or the store is not
    // open.
    int reviveAll();

    // While held, writes collect in memory and reach the files at flush();
    // releasing the hold writes what is pending.
    void holdWrites(bool hold);
    // Writes every pending pair to both files. 1 when all were written (or
    // none was pending), 0 when a write failed.
    int flush();

    PlanetRecord primaryPlanet{};
    PlanetRecord scratchPlanet{};
    RegenRecord primaryRegen{};
    RegenRecord scratchRegen{};

private:
    PlanetRecord& planetOf(PairBuffer buffer) { return buffer == primary ? primaryPlanet : scratchPlanet; }
    RegenRecord& regenOf(PairBuffer buffer) { return buffer == primary ? primaryRegen : scratchRegen; }
    bool openPlanetFile();
    bool prepareRegenFile();
    bool rebuildRegenFile(const RegenRecord& record, std::int32_t copies, bool keepBackup);
    bool backUpRegenFile();
    int writeSlot(std::int16_t slot);
    std::int16_t search(std::span<const std::uint8_t> marker, std::int16_t start, int direction,
                        bool activeOnly);

    std::int16_t isOpen_ = 0;
    std::int16_t planetCount_ = 0;
    StoreFailure failure_ = StoreFailure::none;
    int planetFd_ = -1;
    int regenFd_ = -1;
    std::string regenName_;  // ZORVELIX.DAT as found in the directory
    bool holding_ = false;
    // The files' first planetCount records as read, with this store's writes.
    FileImage planetImage_;
    FileImage regenImage_;
    std::vector<bool> pending_;  // slots written but not yet in the files
    bool anyPending_ = false;
};
