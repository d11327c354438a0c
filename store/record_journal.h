#pragma once
// The journal of record writes that a kill could cut in two.
//
// The kernel copies a write into the page cache page by page and stops
// between two pages when the process is killed, so the bytes of a record
// write that crosses a page boundary can be left half old, half new (where
// the records are copied in a way that a kill can stop inside a page, any
// record write: FileAccess::recordWriteCuts). Before such writes are made, their bytes before and after are written to a
// journal beside the data files (ORBITRANT.<random>.JNL) and synced; after
// them the data files are synced, the journal is marked done and removed. A
// journal that a killed run left behind is read by the next run, which
// completes every record that the file holds exactly cut in two (its first
// bytes new, the rest old) and leaves every other record as it finds it:
// wholly old, wholly new, or changed by the game since. A journal marked
// done repairs nothing.
//
// The journal is made under a name of its own, locked, and only then given
// its journal's name, so that no other run ever sees it unlocked while its
// writer lives. Its blocks name the data files by their names, sizes and
// file numbers (inodes, file indexes), which survive a disk that comes back
// under another device number and are the same for the Linux and the
// Windows build; entries for a file that has been replaced since are passed
// over. The bytes are laid out in store/journal_format.h.
//
// A journal is trusted only when it is a regular file that the account the
// program works as made and that no one else may write. One that is not,
// that cannot be read, or that is damaged is never used and never removed:
// the start says which and why, and leaves it for the operator.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_access.h"
#include "store/journal_format.h"

namespace orbitrant {

// The data files that journalled writes go to, as the store holds them.
struct JournalFiles {
    FileHandle planetFd = kNoFile;
    std::string planetName;
    FileHandle regenFd = kNoFile;
    std::string regenName;
};

// What a repair did.
struct RepairTally {
    int completed = 0;  // records made wholly new
    int putBack = 0;    // records made wholly old again
    // Why the repair is not finished: a record could not be repaired, or a
    // data file could not be synced after the repair (the failure names the
    // data file). The journal then stays for the next run.
    std::optional<FileFailure> unfinished;
};

enum class RepairWay {
    complete,  // after a kill: the run meant the new bytes
    putBack,   // after a failed write in this run: the operation did not happen
};

// Repairs each entry whose record the file holds cut in two: a run of its new
// bytes followed by its old ones, neither wholly. Anything else is left.
RepairTally repairEntries(FileAccess& access, const std::vector<JournalEntry>& entries, const JournalFiles& files,
                          RepairWay way);

class RecordJournal {
public:
    // A journal in the directory of `access`.
    explicit RecordJournal(FileAccess& access) : access_(access) {}
    ~RecordJournal();
    RecordJournal(const RecordJournal&) = delete;
    RecordJournal& operator=(const RecordJournal&) = delete;

    // Whether a write of `length` bytes at `offset` crosses a page boundary
    // of the file, where a kill can cut it.
    static bool canTear(std::int64_t offset, std::size_t length);

    // Notes a write that is about to be made, if it can tear: where it
    // crosses a page, or anywhere when the access's record writes can be cut
    // at any byte.
    void add(JournalTarget target, std::int64_t offset, const std::uint8_t* before, const std::uint8_t* after,
             std::size_t length);
    bool hasUncommitted() const { return committed_ < entries_.size(); }
    // Writes the entries noted since the last commit to the journal and
    // syncs it, making the journal at the first. Done, or the failure (of
    // the journal's file, named "ORBITRANT.*.JNL (record journal)" since it
    // is removed; or of a data file), and no record may be written.
    FileResult<> commit(const JournalFiles& files);
    // Once the records are written: starts writing the data files that the
    // journal covers to the disk, so that finish() waits less for them.
    void startSync(const JournalFiles& files);
    // After the writes, or after a failure: puts back every record that a
    // failed write left cut in two, then syncs the data files that the
    // journal covered, marks the journal done and removes it. What was put
    // back; a record that could not be put back or a data file that could
    // not be synced leaves the tally unfinished, and the journal then stays
    // for the next run.
    RepairTally finish(bool writesFailed, const JournalFiles& files);

    // The journal's file name once it is made (empty before).
    const std::string& name() const { return name_; }

private:
    FileResult<> create();
    FileResult<> syncWrittenFiles(const JournalFiles& files);
    void markDoneAndRemove();
    void close();

    FileAccess& access_;
    std::vector<JournalEntry> entries_;
    std::size_t committed_ = 0;
    bool planetCovered_ = false;    // the committed entries reach the planet file
    bool regenCovered_ = false;     // ... and the settings file
    FileHandle fd_ = kNoFile;
    std::string name_;
    std::int64_t length_ = 0;  // what the file holds
};

// Whether `name` stands for a journal: ORBITRANT.<something>.JNL, in any
// letter case. Whatever stands under such a name is looked at, never
// followed, written or removed unless it is a journal that may be trusted.
bool isJournalName(std::string_view name);

// The entries under a journal's name that no run at work holds: those that
// runs no longer alive left behind, and those that will not be used (whose
// repair says why).
std::vector<std::string> journalsLeft(FileAccess& access);

// Why a journal left behind is not used: it stays where it is.
enum class JournalRefusal {
    symbolicLink,      // a link stands under the name
    notRegular,        // a directory, a FIFO, a device
    otherOwner,        // another account made it
    writableByOthers,  // others may write it
    unreadable,        // it could not be opened, locked or read
    damaged,           // a checksum, a magic or a length is wrong
    earlierVersion,    // an earlier version of the program wrote it
};

struct LeftoverRepair {
    RepairTally tally;
    std::optional<JournalRefusal> refusal;
    // Why an `unreadable` journal could not be opened, locked or read.
    std::optional<FileFailure> unreadable;
};

// Repairs what the journal `name` that a killed run left holds, then syncs
// the data files, marks the journal done and removes it. One that must not
// be used is left, and the refusal says why; one that a live run holds, or
// that is gone, is left without a word.
LeftoverRepair repairLeftoverJournal(FileAccess& access, const std::string& name, const JournalFiles& files);

}  // namespace orbitrant
