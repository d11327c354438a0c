#pragma once
// One input of a store target run: the data files set up from it, the first
// store that brings ZORVELIX.DAT into line, what the files should hold as the
// operations go on, and the checks made after every operation. Each target
// derives its own run from StoreRun, adds the operations it drives, and ends
// with finish().
//
// Checks, after every operation: TWPLAN.DAT keeps its length, its file,
// bytes 140-171 of every record and the trailing partial record; each
// operation changes exactly what it may change (see the targets), and what
// it writes is what a reference computed from the file bytes says;
// ZORVELIX.DAT (and ZORVELIX.BAK) hold the right records once a store is
// built, and ZORVELIX.DAT is never replaced again; KESTRUM.RPT is exactly the
// report the file bytes call for (so no row carries a name of more than 41
// characters); no temporary file is left behind; the screen comes back as it
// was; no lock is left held. Every write is watched as it is made (see
// store_watch.h); an operation whose net change is known also checks that
// each write lies inside the changed bytes of its record.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "store/planet_store.h"
#include "store_input.h"
#include "store_reference.h"
#include "platform/posix/file_access.h"
#include "platform/system_clock.h"
#include "rules/random.h"
#include "store/game_files.h"
#include "store_watch.h"

namespace orbitrant::fuzzing {

// The files as they stand (or should stand), whatever their letter case.
struct Files {
    std::optional<Bytes> planet;
    std::optional<Bytes> regen;
    std::optional<Bytes> config;
    std::optional<Bytes> backup;
};

Files currentFiles();
std::string sizeOf(const std::optional<Bytes>& file);

class StoreRun {
public:
    explicit StoreRun(const Scenario& scenario)
        : s_(scenario), files_(directory_, probe_), game_(ScratchDirectory::instance().path(), files_, clock_) {}
    StoreRun(const StoreRun&) = delete;
    StoreRun& operator=(const StoreRun&) = delete;

    // Writes the files of the input and seeds the random numbers.
    void setUp();
    // The first store: it brings ZORVELIX.DAT into line (a missing one
    // created, one of another length rebuilt and set aside as ZORVELIX.BAK),
    // which is checked; `use`, when given, then works with that store while it
    // is open.
    void firstStore(const std::function<void(PlanetStore&)>& use = {});

    // Operations that only read, which every target may run to check the
    // files as its own operations left them.
    void storeSearches(const char* phase);
    void wandererCount();
    void locationReport();
    // The searches again (when there is a TWPLAN.DAT) and the count: after
    // the operations of a target.
    void finish();

    // With ORBITRANT_FUZZ_TRACE set, one line per phase on the error output,
    // to see what a seed exercises.
    void trace(const char* phase) const;

protected:
    void checkFrame(const char* phase);
    void checkUnchanged(const Files& before, const char* phase);
    void checkNoStrayFiles(const char* phase);
    void checkNoLockHeld(const char* phase);
    void checkReport(const char* phase);
    void checkNoWrites(const char* phase);
    // Every write of the phase lies inside the changed bytes of its record,
    // from the files `before` to the files as they now should stand.
    void checkWritesWithinChanges(const Bytes& planetBefore, const Bytes& regenBefore, const char* phase);

    bool sectorCountUsable() const {
        const std::optional<std::int16_t> count = sectorCountOf(s_.config);
        return count.has_value() && *count >= 1;
    }
    Files expected() const { return {planetFile_, regenFile_, s_.config, backupIsRegen_ ? regenFile_ : backupFile_}; }

    const Scenario& s_;
    LockProbe probe_;
    PosixFileAccess directory_;  // the scratch directory, entered by the Visit
    SystemClock clock_;
    WatchedFiles files_;
    GameFiles game_;  // the game's files as the operations reach them
    Random random_;   // what the operations draw from, seeded by setUp()
    std::optional<Bytes> planetFile_;  // TWPLAN.DAT as it should now stand
    std::optional<Bytes> regenFile_;   // ZORVELIX.DAT as it should now stand
    std::optional<Bytes> backupFile_;  // ZORVELIX.BAK as it should now stand
    bool backupIsRegen_ = false;       // ZORVELIX.BAK is a second name of ZORVELIX.DAT
    std::int32_t count_ = 0;           // planetCount of every store
    std::optional<FileId> planetId_;   // TWPLAN.DAT's file, never replaced
    std::optional<FileId> regenId_;    // ZORVELIX.DAT's file once it is in line
};

// The body of a store target's LLVMFuzzerTestOneInput: `Run` (a StoreRun)
// over the input, in a fresh scratch directory.
template <typename Run>
int runStoreInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderSize) {
        return 0;
    }
    const ScratchDirectory::Visit visit;
    const Scenario scenario = parseScenario(data, size);
    Run run(scenario);
    run.all();
    return 0;
}

}  // namespace orbitrant::fuzzing
