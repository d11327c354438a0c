#pragma once
// ZORVELIX.DAT, kept in line with TWPLAN.DAT: one 30-byte settings record per
// planet slot, record 0 the defaults. When the number of planet slots
// changes, the file is rebuilt: every record whose slot exists in both the
// old and the new count is kept (record 0 among them), and each new slot
// takes a copy of record 0; the file before is kept as ZORVELIX.BAK. A
// ZORVELIX.DAT that is a symbolic link is rebuilt where the link leads, and
// its backup kept beside it there. The temporary files of a rebuild
// (ZORVELIX.<random>.TMP, and ZORVELIX.<random>.BTM, the backup's second
// name before it is renamed) are made new under names that no other program
// can foresee (store/new_file.h).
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
#include <vector>

#include "platform/file_access.h"

namespace orbitrant {

// The settings file's name, in the letter case the program makes it in.
inline constexpr const char* kRegenFileName = "ZORVELIX.DAT";

// What a rebuild did with the settings it found.
struct RegenRebuilt {
    std::int64_t oldRecords = 0;  // the records the old file held (1 or more)
    std::int32_t newRecords = 0;  // the planet slots the new one serves
    // ZORVELIX.BAK is the old file; when not, it was left as it was, since
    // the old file held nothing but copies of its record 0.
    bool backupIsTheOldFile = true;
    // Where ZORVELIX.BAK lies: empty for the game directory; the folder of
    // the file a symbolic link ZORVELIX.DAT leads to, with its slash.
    std::string backupFolder;
};

// The notice of a rebuild, for the menu and the nightly log: "Planet slots
// changed from 200 to 250: the settings of slots 1 to 199 were kept, new
// slots take the defaults; the old file is in ZORVELIX.BAK." (the BAK's
// folder named where it is not the game directory)
std::string rebuildNotice(const RegenRebuilt& rebuilt);

// Removes what killed rebuilds left in the game directory (their temporary
// files, as store/new_file.h's removeLeftNewFiles() says), of its `names`.
// Under the exclusive lock of the whole planet file.
void removeLeftRebuildFiles(FileAccess& files, const std::vector<std::string>& names);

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
    // meanwhile), or the failure of the call that kept it from that, naming
    // the file it failed on (a temporary file, ZORVELIX.BAK, or the settings
    // file itself). A new file takes the owner and read and write
    // permissions of `planetFile`.
    FileResult<State> rebuild(std::int32_t planetSlots, const FileStatus& planetFile);

    FileHandle fd() const { return fd_; }
    // The name the file stands under (ZORVELIX.DAT in some letter case).
    std::string name() const { return name_.empty() ? std::string(kRegenFileName) : name_; }
    // What the last rebuild did with the settings it found, once; nothing
    // when no rebuild replaced settings since (a new file, or an empty one,
    // holds none).
    std::optional<RegenRebuilt> takeRebuilt();

private:
    void close();
    // The open file set aside as ZORVELIX.BAK in `folder` ('' for here);
    // `backupIsTheOldFile` false when the backup there was kept instead.
    FileResult<> setAsideAsBackup(const std::string& folder, const FileStatus& planetFile, bool& backupIsTheOldFile);
    // ZORVELIX.BAK made a copy of the open file.
    FileResult<> copyAsBackup(const std::string& folder, const std::string& backupName, const FileStatus& planetFile);
    bool holdsOnlyItsDefaults();

    FileAccess& files_;
    std::string name_;  // ZORVELIX.DAT as found in the directory
    FileHandle fd_ = kNoFile;
    std::optional<RegenRebuilt> rebuilt_;
};

}  // namespace orbitrant
