// A failing file system, call by call: every open, close, size, read, write,
// sync, rename and remove that an operation makes is made to fail (or come up
// short) in turn, and then the data files must hold, record by record, what
// they held before or what the operation meant to write, keep their lengths,
// and the operator must not be told that the operation succeeded.

#include <gtest/gtest.h>


#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "store/planet_store.h"
#include "store/records.h"
#include "screens/operation_catalogue.h"
#include "support/faulty_file_access.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

using namespace operation_catalogue;

// ------------------------------------------------------------------ the game

constexpr std::size_t kSlots = 10;
constexpr std::size_t kPlanetTrailing = 50;
constexpr std::size_t kRegenTrailing = 7;
constexpr std::size_t kShortRegenRecords = 6;

enum class Layout {
    standard,          // both files, one settings record per planet slot
    regenMissing,      // no ZORVELIX.DAT: the store creates it
    regenCountDiffers  // ZORVELIX.DAT of 6 records and an older ZORVELIX.BAK: rebuilt
};

// Slot 0 the game's; 1 a destroyed game planet and 6 an empty record (both
// free); wanderers in 2, 3, 4 and 8; destroyed wanderers in 5 (revive on)
// and 7 (revive off); 9 the game's. The move writes slots 2 to 5 and 8, the
// revive 5 and 7, a batch of three takes 1, 5 and 6.
std::vector<PlanetRecord> gamePlanets() {
    std::vector<PlanetRecord> planets(kSlots);
    planets[0] = makeGamePlanet("Home", 1);
    planets[1] = makeGamePlanet("Ruin", 2, 0);
    planets[2] = makeWanderer("Alpha", 20);
    planets[3] = makeWanderer("Beta", 30);
    planets[4] = makeWanderer("Gamma", 40);
    planets[5] = makeWanderer("Ghost", 50, 0);
    planets[6] = PlanetRecord{};
    planets[7] = makeWanderer("Wreck", 70, 0);
    planets[8] = makeWanderer("Delta", 80);
    planets[9] = makeGamePlanet("Rock", 9);
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        planets[slot].ore = static_cast<std::int32_t>(1000 * slot + 11);
        planets[slot].credits = 10.5 * static_cast<double>(slot);
    }
    return planets;
}

std::vector<RegenRecord> gameRegens(std::size_t count) {
    std::vector<RegenRecord> regens(count);
    for (std::size_t slot = 0; slot < count; ++slot) {
        RegenRecord& r = regens[slot];
        const auto k = static_cast<std::int32_t>(slot);
        r.revive = slot == 5 ? 1 : 0;
        r.commodityMode = static_cast<std::int16_t>(1 + slot % 2);
        r.oreAmount = 300 + k;
        r.orgAmount = 400 + k;
        r.equAmount = 500 + k;
        r.colonistAmount = 90 + 3 * k;
        r.creditMode = static_cast<std::int16_t>(2 - slot % 2);
        r.creditAmount = 7000 + k;
        r.fighterMode = 2;
        r.fighterAmount = static_cast<std::int16_t>(20 + k);
    }
    return regens;
}

const Bytes& previousBackup() {
    static const Bytes bytes(45, 0x5C);
    return bytes;
}

void writeLayout(const GameDirectory& dir, Layout layout) {
    dir.writeFile("TWPLAN.DAT", planetFileBytes(gamePlanets(), kPlanetTrailing));
    dir.writeFile("TWCFIG.DAT", configFileBytes(500));
    dir.writeText("NAMES.TXT", "Nova\r\nVega\r\nRigel\r\nDeneb\r\n");
    switch (layout) {
    case Layout::standard:
        dir.writeFile("ZORVELIX.DAT", regenFileBytes(gameRegens(kSlots), kRegenTrailing));
        break;
    case Layout::regenMissing:
        break;
    case Layout::regenCountDiffers:
        dir.writeFile("ZORVELIX.DAT", regenFileBytes(gameRegens(kShortRegenRecords)));
        dir.writeFile("ZORVELIX.BAK", previousBackup());
        break;
    }
}

// ------------------------------------------------------------------- checks

// Record `index` of `file` (of `size` bytes at `stride`), or nullopt when the
// file is missing or too short.
std::optional<Bytes> recordOf(const std::optional<Bytes>& file, std::size_t index, std::size_t size,
                              std::size_t stride) {
    if (!file || (index * stride + size) > file->size()) return std::nullopt;
    const auto from = file->begin() + static_cast<std::ptrdiff_t>(index * stride);
    return Bytes(from, from + static_cast<std::ptrdiff_t>(size));
}

// Every record of `after` equals the same record of one of `candidates`;
// when `tornAllowed`, one record may instead mix their bytes. Returns a
// description of the first fault, or empty.
std::string checkRecords(const char* file, const Bytes& after, std::size_t count, std::size_t size,
                         std::size_t stride, const std::vector<std::optional<Bytes>>& candidates, bool tornAllowed) {
    int torn = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const std::optional<Bytes> record = recordOf(after, index, size, stride);
        if (!record) return std::string(file) + " lacks record " + std::to_string(index);
        bool whole = false;
        std::vector<Bytes> options;
        for (const std::optional<Bytes>& candidate : candidates) {
            if (const std::optional<Bytes> option = recordOf(candidate, index, size, stride)) {
                whole = whole || *option == *record;
                options.push_back(*option);
            }
        }
        if (whole) continue;
        bool mixed = !options.empty();
        for (std::size_t i = 0; mixed && i < size; ++i) {
            bool found = false;
            for (const Bytes& option : options) found = found || option[i] == (*record)[i];
            mixed = found;
        }
        if (!mixed) {
            return std::string(file) + " record " + std::to_string(index) + " is neither old nor new";
        }
        if (!tornAllowed || ++torn > 1) {
            return std::string(file) + " record " + std::to_string(index) + " mixes old and new";
        }
    }
    return {};
}

struct Expectation {
    DataFiles before;
    DataFiles reference;  // after the operation without faults
    DataFiles rebuilt;    // after building a store alone without faults
};

// Nothing lost, nothing mixed, no length changed except by a whole rebuild.
void expectFilesSound(const Expectation& e, const DataFiles& after, bool tornAllowed, bool regenFollowsKeys) {
    // TWPLAN.DAT: same length, bytes 140-171 and the partial record as they
    // were, each PlanetRecord old or new.
    ASSERT_EQ(after.planets.size(), e.before.planets.size()) << "TWPLAN.DAT changed its length";
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        for (std::size_t i = kPlanetRecordSize; i < kPlanetFileRecordSize; ++i) {
            const std::size_t at = slot * kPlanetFileRecordSize + i;
            ASSERT_EQ(after.planets[at], e.before.planets[at]) << "tail byte " << i << " of slot " << slot;
        }
    }
    for (std::size_t at = kSlots * kPlanetFileRecordSize; at < after.planets.size(); ++at) {
        ASSERT_EQ(after.planets[at], e.before.planets[at]) << "trailing byte " << at;
    }
    const std::string planetFault =
        checkRecords("TWPLAN.DAT", after.planets, kSlots, kPlanetRecordSize, kPlanetFileRecordSize,
                     {e.before.planets, e.reference.planets}, tornAllowed);
    EXPECT_EQ(planetFault, "");

    // ZORVELIX.DAT: the old file (or none), or a whole file of one record
    // per slot whose records are as rebuilt or as written.
    if (!after.regen) {
        EXPECT_FALSE(e.before.regen.has_value()) << "ZORVELIX.DAT is gone";
    } else if (e.before.regen && after.regen->size() == e.before.regen->size()) {
        const std::size_t whole = e.before.regen->size() / kRegenRecordSize;
        if (whole == kSlots) {
            if (!regenFollowsKeys) {
                EXPECT_EQ(checkRecords("ZORVELIX.DAT", *after.regen, kSlots, kRegenRecordSize, kRegenRecordSize,
                                       {e.before.regen, e.reference.regen}, tornAllowed),
                          "");
            }
            for (std::size_t at = kSlots * kRegenRecordSize; at < after.regen->size(); ++at) {
                EXPECT_EQ((*after.regen)[at], (*e.before.regen)[at]) << "ZORVELIX.DAT trailing byte " << at;
            }
        } else {
            EXPECT_EQ(*after.regen, *e.before.regen) << "ZORVELIX.DAT changed without being rebuilt";
        }
    } else {
        ASSERT_EQ(after.regen->size(), kSlots * kRegenRecordSize) << "ZORVELIX.DAT is neither old nor whole";
        EXPECT_EQ(checkRecords("ZORVELIX.DAT", *after.regen, kSlots, kRegenRecordSize, kRegenRecordSize,
                               {e.rebuilt.regen, e.reference.regen}, tornAllowed),
                  "");
    }

    // ZORVELIX.BAK: the older backup, or the old ZORVELIX.DAT whole; the
    // latter whenever the old file was replaced.
    const bool replaced = e.before.regen && after.regen && after.regen->size() != e.before.regen->size();
    if (replaced) {
        EXPECT_EQ(after.backup, e.before.regen) << "replaced without a backup";
    } else {
        EXPECT_TRUE(after.backup == e.before.backup || (after.backup && after.backup == e.before.regen))
            << "ZORVELIX.BAK is neither the older backup nor the old settings file";
    }
}

bool sameData(const DataFiles& a, const DataFiles& b, bool withReport) {
    return a.planets == b.planets && a.regen == b.regen && (!withReport || a.report == b.report);
}

// The operator was not told of success unless the operation did all it set
// out to do; when it did not, the operator was told why.
void expectHonestMessages(const Operation& operation, const Expectation& e, const RunResult& result) {
    const bool succeeded = sameData(result.files, e.reference, operation.writesReport);
    switch (operation.form) {
    case Operation::Form::interactive:
        if (!succeeded) {
            if (*operation.successText != '\0') {
                EXPECT_FALSE(anyScreenShows(result, operation.successText)) << "success shown after a failure";
            }
            EXPECT_TRUE(toldOfFailure(result)) << "a failure that the operator was not told of";
        }
        break;
    case Operation::Form::unattendedMove: {
        if (!succeeded) {
            EXPECT_EQ(result.status, 1);
            EXPECT_FALSE(result.problems.empty()) << "no problem line";
            EXPECT_EQ(std::count(result.notes.begin(), result.notes.end(), "Done."), 0);
        }
        if (result.status == 0) {
            EXPECT_TRUE(succeeded);
            EXPECT_TRUE(result.problems.empty());
        }
        break;
    }
    case Operation::Form::silentReport:
        if (!succeeded) {
            EXPECT_EQ(result.status, 0) << "an unwritten report answered as written";
        }
        break;
    }
}

Expectation expectationFor(const Operation& operation, Layout layout) {
    Expectation e;
    {
        GameDirectory dir;
        writeLayout(dir, layout);
        e.before = readGame(dir);
        { PlanetStore store(dir.files()); }
        e.rebuilt = readGame(dir);
    }
    {
        GameDirectory dir;
        writeLayout(dir, layout);
        const RunResult result = runOperation(dir, operation);
        e.reference = result.files;
        if (*operation.successText != '\0') {
            EXPECT_TRUE(anyScreenShows(result, operation.successText)) << "no success without faults";
        }
        EXPECT_FALSE(toldOfFailure(result)) << "a failure without faults";
        if (operation.form == Operation::Form::unattendedMove) {
            // Each message once.
            EXPECT_EQ(std::count(result.notes.begin(), result.notes.end(), "Done."), 1);
            EXPECT_EQ(result.status, 0);
        }
        if (operation.form == Operation::Form::silentReport) {
            EXPECT_EQ(result.status, 1);
        }
    }
    return e;
}

// -------------------------------------------------------- one fault at a time

enum class FaultKind {
    fail,       // a failure of the call
    empty,      // a transfer of no bytes
    partial,    // fewer bytes than asked: the caller must go on
    torn,       // fewer bytes, and the next call fails
    stuck       // -1, and every remove fails too: nothing is cleaned up
};

const char* kindName(FaultKind kind) {
    switch (kind) {
    case FaultKind::fail: return "fail";
    case FaultKind::empty: return "empty";
    case FaultKind::partial: return "partial";
    case FaultKind::torn: return "torn";
    case FaultKind::stuck: return "stuck";
    }
    return "";
}

const char* operationName(FileOperation operation) {
    switch (operation) {
    case FileOperation::open: return "open";
    case FileOperation::close: return "close";
    case FileOperation::status: return "status";
    case FileOperation::readAt: return "readAt";
    case FileOperation::writeAt: return "writeAt";
    case FileOperation::read: return "read";
    case FileOperation::writeRecords: return "writeRecords";
    case FileOperation::sync: return "sync";
    case FileOperation::syncData: return "syncData";
    case FileOperation::startSync: return "startSync";
    case FileOperation::renameNew: return "renameNew";
    case FileOperation::rename: return "rename";
    case FileOperation::link: return "link";
    case FileOperation::remove: return "remove";
    case FileOperation::lock: return "lock";
    case FileOperation::listDirectory: return "listDirectory";
    }
    return "";
}

constexpr std::array<FileOperation, 13> kFaultyOperations = {
    FileOperation::open,   FileOperation::close,        FileOperation::status, FileOperation::readAt,
    FileOperation::writeAt, FileOperation::read,        FileOperation::writeRecords, FileOperation::sync,
    FileOperation::startSync, FileOperation::rename,    FileOperation::link,   FileOperation::remove,
    FileOperation::lock};

// Calls that move bytes and can come up short.
bool transfers(FileOperation operation) {
    return operation == FileOperation::readAt || operation == FileOperation::writeAt ||
           operation == FileOperation::read || operation == FileOperation::writeRecords;
}

// Short transfers that the caller continues; a record write that comes up
// short is a failed write.
bool continued(FileOperation operation) { return transfers(operation) && operation != FileOperation::writeRecords; }

constexpr std::size_t kPartialBytes = 37;  // not a multiple of any record size

// The files whose calls are made to fail, one name at a time ("ZORVELIX"
// covers the settings file, its temporary files and its backup). The list
// file of a batch has its own test below: a list that fails is no list.
constexpr std::array<const char*, 4> kFileNames = {"TWPLAN", "ZORVELIX", "TWCFIG", "KESTRUM"};

void inject(FaultyFileAccess& files, FileOperation operation, FaultKind kind, int nth, const std::string& name) {
    switch (kind) {
    case FaultKind::fail:
        files.failCall(operation, nth, name, operation == FileOperation::open ? FailureKind::permission : FailureKind::io);
        break;
    case FaultKind::empty:
        files.shortenCall(operation, nth, 0, name);
        break;
    case FaultKind::partial:
        files.shortenCall(operation, nth, kPartialBytes, name);
        break;
    case FaultKind::torn:
        files.shortenCall(operation, nth, kPartialBytes, name);
        files.failCall(operation, nth + 1, name, FailureKind::noSpace);
        break;
    case FaultKind::stuck:
        files.failCall(operation, nth, name, FailureKind::io);
        files.failCall(FileOperation::remove, 0, "", FailureKind::permission);
        break;
    }
}

struct FaultRun {
    const Operation* operation;
    Layout layout;
    const char* layoutName;
};

void PrintTo(const FaultRun& run, std::ostream* out) { *out << run.operation->name << " " << run.layoutName; }

class FaultInjection : public ::testing::TestWithParam<FaultRun> {};

TEST_P(FaultInjection, EveryFailingCallLeavesWholeRecordsAndIsNeverShownAsSuccess) {
    const Operation& operation = *GetParam().operation;
    const Expectation e = expectationFor(operation, GetParam().layout);

    // How many calls of each kind the operation makes on each file.
    std::array<std::array<int, kFileNames.size()>, kFaultyOperations.size()> calls{};
    {
        GameDirectory dir;
        writeLayout(dir, GetParam().layout);
        FaultyFileAccess files(dir.access());
        runOperation(dir, operation, dir.files().through(files));
        for (std::size_t i = 0; i < kFaultyOperations.size(); ++i) {
            for (std::size_t f = 0; f < kFileNames.size(); ++f) {
                calls[i][f] = files.calls(kFaultyOperations[i], kFileNames[f]);
            }
        }
    }

    int runs = 0;
    int refusedRemoves = 0;
    for (std::size_t i = 0; i < kFaultyOperations.size(); ++i) {
        const FileOperation fileOperation = kFaultyOperations[i];
        for (std::size_t f = 0; f < kFileNames.size(); ++f) {
            for (const FaultKind kind :
                 {FaultKind::fail, FaultKind::stuck, FaultKind::empty, FaultKind::partial, FaultKind::torn}) {
                if (kind != FaultKind::fail && kind != FaultKind::stuck && !transfers(fileOperation)) continue;
                for (int nth = 1; nth <= calls[i][f]; ++nth) {
                    SCOPED_TRACE(std::string(operationName(fileOperation)) + " call " + std::to_string(nth) + " on " +
                                 kFileNames[f] + ", " + kindName(kind));
                    GameDirectory dir;
                    writeLayout(dir, GetParam().layout);
                    RunResult result;
                    {
                        FaultyFileAccess files(dir.access());
                        inject(files, fileOperation, kind, nth, kFileNames[f]);
                        result = runOperation(dir, operation, dir.files().through(files));
                        refusedRemoves += kind == FaultKind::stuck ? files.calls(FileOperation::remove) : 0;
                    }
                    ++runs;
                    expectFilesSound(e, result.files, kind == FaultKind::torn,
                                     operation.keysEditTheForm && toldOfFailure(result));
                    expectHonestMessages(operation, e, result);
                    if (kind == FaultKind::partial && continued(fileOperation)) {
                        // A short transfer is no failure: the caller goes on.
                        EXPECT_TRUE(sameData(result.files, e.reference, operation.writesReport));
                        EXPECT_FALSE(toldOfFailure(result));
                    }
                    if (kind != FaultKind::stuck) {
                        EXPECT_EQ(temporaryFilesIn(dir.access()), std::vector<std::string>());
                    }
                    if (::testing::Test::HasFailure()) return;  // the first faulty case tells enough
                }
            }
        }
    }
    EXPECT_GT(runs, 0);
    if (GetParam().layout != Layout::standard) {
        EXPECT_GT(refusedRemoves, 0) << "no failed rebuild had to clean up";
    }
}

std::vector<FaultRun> faultRuns() {
    std::vector<FaultRun> runs;
    for (const Operation* operation : allOperations()) {
        runs.push_back({operation, Layout::standard, "Standard"});
    }
    // The rebuilds of ZORVELIX.DAT, under an operation that writes and one
    // that only reads.
    for (const Operation* operation : {&kMoveUnattended, &kMoveKeyF, &kReportKeyG, &kCreateOne, &kRevive}) {
        runs.push_back({operation, Layout::regenMissing, "RegenMissing"});
        runs.push_back({operation, Layout::regenCountDiffers, "RegenCountDiffers"});
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultInjection, ::testing::ValuesIn(faultRuns()),
                         [](const ::testing::TestParamInfo<FaultRun>& info) {
                             return std::string(info.param.operation->name) + info.param.layoutName;
                         });

// ------------------------------------------------------ the batch's list file

// A list file that fails while it is read runs out where it failed: the
// rest of the batch is named "Wanderer", and the batch itself succeeds. (One
// that does not open plants nothing: see the creator's tests.)
struct ListFaultCase {
    const char* name;
    void (*inject)(FaultyFileAccess&);
    std::array<const char*, 3> names;  // of slots 1, 5 and 6
};

void PrintTo(const ListFaultCase& c, std::ostream* out) { *out << c.name; }

const ListFaultCase kListFaultCases[] = {
    {"FirstReadFails", [](FaultyFileAccess& f) { f.failCall(FileOperation::read, 1, "NAMES"); },
     {"Wanderer", "Wanderer", "Wanderer"}},
    {"FirstReadEmpty", [](FaultyFileAccess& f) { f.shortenCall(FileOperation::read, 1, 0, "NAMES"); },
     {"Wanderer", "Wanderer", "Wanderer"}},
    {"ShortReadsGoOn", [](FaultyFileAccess& f) { f.shortenCall(FileOperation::read, 0, 5, "NAMES"); },
     {"Nova", "Vega", "Rigel"}},
    {"FailsAfterTwoLines",
     [](FaultyFileAccess& f) {
         f.shortenCall(FileOperation::read, 1, 12, "NAMES");  // "Nova\r\nVega\r\n"
         f.failCall(FileOperation::read, 2, "NAMES");
     },
     {"Nova", "Vega", "Wanderer"}},
};

class ListFileFault : public ::testing::TestWithParam<ListFaultCase> {};

TEST_P(ListFileFault, NamesTheRestWandererAndCreatesTheBatch) {
    GameDirectory dir;
    writeLayout(dir, Layout::standard);
    const DataFiles before = readGame(dir);
    RunResult result;
    {
        FaultyFileAccess files(dir.access());
        GetParam().inject(files);
        result = runOperation(dir, kCreateBatch, dir.files().through(files));
    }
    EXPECT_TRUE(anyScreenShows(result, "3 planets created."));
    EXPECT_FALSE(toldOfFailure(result));
    const std::array<std::size_t, 3> slots = {1, 5, 6};
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const PlanetRecord planet = planetAt(result.files.planets, slots[i]);
        EXPECT_TRUE(carriesMarkerAlone(planet)) << "slot " << slots[i];
        EXPECT_EQ(planet.name(), GetParam().names[i]) << "slot " << slots[i];
    }
    EXPECT_EQ(result.files.planets.size(), before.planets.size());
    EXPECT_EQ(result.files.regen->size(), before.regen->size());
}

INSTANTIATE_TEST_SUITE_P(CreateBatch, ListFileFault, ::testing::ValuesIn(kListFaultCases),
                         [](const ::testing::TestParamInfo<ListFaultCase>& info) { return info.param.name; });

// ------------------------------------------------- files that cannot be used

// The file access of a directory that cannot be changed: no entry can be
// created, renamed or removed; existing files open as usual. With
// `readOnlyFiles`, no file opens for writing either (a read-only file
// system, EROFS).
class LockedDirectoryAccess final : public ForwardingFileAccess {
public:
    LockedDirectoryAccess(FileAccess& next, bool readOnlyFiles)
        : ForwardingFileAccess(next), readOnlyFiles_(readOnlyFiles) {}
    LockedDirectoryAccess(const LockedDirectoryAccess&) = delete;
    LockedDirectoryAccess& operator=(const LockedDirectoryAccess&) = delete;

    FileResult<FileHandle> open(const std::string& path, OpenMode mode) override {
        const bool writing = mode != OpenMode::read;
        if (readOnlyFiles_ && writing) return FileFailure::of(FailureKind::readOnly, path);
        const bool creating = mode == OpenMode::replace || mode == OpenMode::createNew;
        if (creating && !next().statusOf(path)) return refuse(path);
        return next().open(path, mode);
    }
    FileResult<> rename(const std::string&, const std::string& to) override { return refuse(to); }
    FileResult<> link(FileHandle, const std::string& to) override { return refuse(to); }
    FileResult<> renameNew(const std::string&, const std::string& to) override { return refuse(to); }
    FileResult<> remove(const std::string& path) override { return refuse(path); }

private:
    FileFailure refuse(const std::string& name) const {
        return FileFailure::of(readOnlyFiles_ ? FailureKind::readOnly : FailureKind::permission, name);
    }
    bool readOnlyFiles_;
};

enum class Access { usual, lockedDirectory, readOnlyFileSystem };

struct UnusableCase {
    const char* name;
    Layout layout;
    const char* directory;  // a file name made a directory, or nullptr
    Access access;
    const char* told;       // what the operator must be told
    bool onlyReports;       // only the operations that write KESTRUM.RPT are hit
    bool dataWritten;       // the data files are written as without a fault
    // What the operations that only read the planets (the report) tell; ""
    // when they are not hit at all, nullptr when they tell `told`.
    const char* toldByReaders = nullptr;
};

const UnusableCase kUnusableCases[] = {
    {"PlanetFileIsDirectory", Layout::standard, "TWPLAN.DAT", Access::usual, "Cannot open TWPLAN.DAT: Is a directory.",
     false, false},
    {"RegenFileIsDirectory", Layout::standard, "ZORVELIX.DAT", Access::usual,
     "Cannot prepare ZORVELIX.DAT: Is a directory.", false, false, ""},
    {"ReportIsDirectory", Layout::standard, "KESTRUM.RPT", Access::usual, "Cannot write KESTRUM.RPT: Is a directory.",
     true, true},
    {"LockedDirectoryWithoutRegenFile", Layout::regenMissing, nullptr, Access::lockedDirectory,
     "Cannot prepare ZORVELIX.DAT", false, false, ""},
    {"LockedDirectoryRegenCountDiffers", Layout::regenCountDiffers, nullptr, Access::lockedDirectory,
     "Cannot prepare ZORVELIX.DAT", false, false, ""},
    // (The report's temporary file, KESTRUM.<random>.TMP, is what cannot
    // be made.)
    {"LockedDirectoryWithoutReport", Layout::standard, nullptr, Access::lockedDirectory,
     "Cannot write KESTRUM.*.TMP: Permission denied.", true, true},
    {"ReadOnlyFileSystem", Layout::standard, nullptr, Access::readOnlyFileSystem, "TWPLAN.DAT is read-only.", false,
     false, "Cannot write KESTRUM.*.TMP: Read-only file system."},
};

void PrintTo(const UnusableCase& c, std::ostream* out) { *out << c.name; }

class UnusableFile : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableFile, IsReportedAndChangesNothingElse) {
    const UnusableCase& c = GetParam();
    for (const Operation* operation : allOperations()) {
        if (c.onlyReports && !operation->writesReport) continue;
        const char* told = operation->onlyReads && c.toldByReaders != nullptr ? c.toldByReaders : c.told;
        // Reading the planets needs neither ZORVELIX.DAT nor a writable
        // directory.
        if (*told == '\0') continue;
        SCOPED_TRACE(operation->name);
        const Expectation e = expectationFor(*operation, c.layout);
        GameDirectory dir;
        writeLayout(dir, c.layout);
        if (c.directory != nullptr) {
            std::error_code error;
            std::filesystem::remove(dir.at(c.directory), error);
            ASSERT_TRUE(std::filesystem::create_directory(dir.at(c.directory), error)) << error.message();
        }
        const DataFiles before = readGame(dir);
        RunResult result;
        {
            std::optional<LockedDirectoryAccess> locked;
            if (c.access != Access::usual) locked.emplace(dir.access(), c.access == Access::readOnlyFileSystem);
            result = locked ? runOperation(dir, *operation, dir.files().through(*locked)) : runOperation(dir, *operation);
        }

        if (c.dataWritten) {
            EXPECT_TRUE(sameData(result.files, e.reference, false));
        } else {
            EXPECT_EQ(result.files.planets, before.planets);
            EXPECT_EQ(result.files.regen, before.regen);
        }
        EXPECT_EQ(result.files.backup, before.backup);
        if (c.directory != nullptr) {
            std::error_code error;
            EXPECT_TRUE(std::filesystem::is_directory(dir.at(c.directory), error))
                << c.directory << " is no longer a directory";
        } else {
            EXPECT_EQ(result.files.report, before.report);
        }
        EXPECT_EQ(temporaryFilesIn(dir.access()), std::vector<std::string>());

        switch (operation->form) {
        case Operation::Form::interactive:
            EXPECT_TRUE(anyScreenShows(result, told)) << "not told: " << told;
            if (*operation->successText != '\0') {
                EXPECT_FALSE(anyScreenShows(result, operation->successText));
            }
            break;
        case Operation::Form::unattendedMove:
            EXPECT_EQ(result.status, 1);
            EXPECT_FALSE(result.problems.empty());
            break;
        case Operation::Form::silentReport:
            EXPECT_EQ(result.status, 0);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, UnusableFile, ::testing::ValuesIn(kUnusableCases),
                         [](const ::testing::TestParamInfo<UnusableCase>& info) { return info.param.name; });

}  // namespace
