#pragma once
// ZORVELIX.DAT, kept in line with TWPLAN.DAT: one 30-byte settings record per
// planet slot, record 0 the defaults. When the number of planet slots
// changes, the file is rebuilt with a copy of its record 0 in every slot and
// the file before is kept as ZORVELIX.BAK. A ZORVELIX.DAT that is a symbolic
// link is rebuilt where the link leads, and its backup kept beside it there.
//
// The descriptor always refers to the file that stands under the name when
// check() was last called: a file replaced by another run is opened anew.
// A rebuild closes it before it replaces the file, as a file that a handle
// keeps open cannot be replaced everywhere.
// Rebuilding is left to a caller that holds the whole-file lock on
// TWPLAN.DAT.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_access.h"

namespace orbitrant {

// The settings file's name, in the letter case the program makes it in.
inline constexpr const char* kRegenFileName = "ZORVELIX.DAT";

class RegenFile {
public:
    // The file in the directory of `files`.
    explicit RegenFile(FileAccess& files) : files_(files) {}
    ~RegenFile();
    RegenFile(const RegenFile&) = delete;
    RegenFile& operator=(const RegenFile&) = delete;

    enum class State {
        inLine,        // open, with a record for each of the planet slots
        needsRebuild,  // missing, or holding another number of records
    };
    // Opens the file under the name (again, when it was replaced) and tells
    // whether it serves `planetSlots` slots; the failure when it cannot be
    // opened or is no regular file. A planet file without a whole record
    // never calls for a rebuild.
    FileResult<State> check(std::int32_t planetSlots);
    // Makes the file hold `planetSlots` records, and opens it: then what
    // check() tells of it (in line, unless another program replaced it
    // meanwhile), or the failure of the call that kept it from that. A new
    // file takes the owner and permissions of `planetFile`.
    FileResult<State> rebuild(std::int32_t planetSlots, const FileStatus& planetFile);

    FileHandle fd() const { return fd_; }
    // The name the file stands under (ZORVELIX.DAT in some letter case).
    std::string name() const { return name_.empty() ? std::string(kRegenFileName) : name_; }
    // How many settings records the file held that the last rebuild
    // replaced (kept in ZORVELIX.BAK), once; nothing when no rebuild replaced
    // settings since (a new file, or an empty one, holds none).
    std::optional<std::int64_t> takeReplacedRecords();

private:
    void close();
    // `path`: the file replaced; `folder`: where it lies ('' for here).
    FileResult<> setAsideAsBackup(const std::string& path, const std::string& folder);
    // ZORVELIX.BAK made a copy of the open file, through `tempName`.
    FileResult<> copyAsBackup(const std::string& tempName, const std::string& backupName);
    bool holdsOnlyItsDefaults();

    FileAccess& files_;
    std::string name_;  // ZORVELIX.DAT as found in the directory
    FileHandle fd_ = kNoFile;
    std::optional<std::int64_t> replacedRecords_;
};

}  // namespace orbitrant
