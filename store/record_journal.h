#pragma once
// The journal of record writes that a kill could cut in two.
//
// The kernel copies a write into the page cache page by page and stops
// between two pages when the process is killed, so the bytes of a record
// write that crosses a page boundary can be left half old, half new. Before
// such writes are made, their bytes before and after are written to a
// journal beside the data files (ORBITRANT.<pid>.JNL) and synced; after them
// the journal is removed. A journal that a killed run left behind is read by
// the next run, which completes every record that the file holds exactly cut
// in two (its first bytes new, the rest old) and leaves every other record as
// it finds it: wholly old, wholly new, or changed by the game since.
//
// The journal is a sequence of blocks, each with a checksum; a block cut short
// by a kill fails it and is ignored (its records were not yet written). Each
// block names the two data files by device and inode, so that entries for a
// file that has been replaced since are passed over. The run that writes a
// journal holds a lock on it, so another run never mistakes it for a
// leftover.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_access.h"

namespace orbitrant {

// The data file a journalled write goes to.
enum class JournalTarget : std::uint8_t { planetFile = 0, settingsFile = 1 };

// One write: its bytes as on file before it and as it writes them.
struct JournalEntry {
    JournalTarget target = JournalTarget::planetFile;
    std::int64_t offset = 0;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
};

// Where the journalled data files are: their descriptors and what they are.
struct JournalFiles {
    FileHandle planetFd = kNoFile;
    FileHandle settingsFd = kNoFile;
};

// What a repair did.
struct RepairTally {
    int completed = 0;        // records made wholly new
    int putBack = 0;          // records made wholly old again
    bool unresolved = false;  // a record could not be repaired (a write failed)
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

    // Notes a write that is about to be made, if it can tear.
    void add(JournalTarget target, std::int64_t offset, const std::uint8_t* before, const std::uint8_t* after,
             std::size_t length);
    bool hasUncommitted() const { return committed_ < entries_.size(); }
    // Writes the entries noted since the last commit to the journal file and
    // syncs it: 0, or the errno of the failure (nothing may then be written).
    int commit(const JournalFiles& files);
    // After the writes, or after a failure: puts back every record that a
    // failed write left cut in two, then removes the journal when nothing
    // is left to repair. What was put back.
    RepairTally finish(bool writesFailed, const JournalFiles& files);

    // The name of the journal file of this process.
    static std::string fileName();

private:
    void removeFile();

    FileAccess& access_;
    std::vector<JournalEntry> entries_;
    std::size_t committed_ = 0;
    FileHandle fd_ = kNoFile;
    std::int64_t length_ = 0;  // what the file holds
};

// The journals in the directory of `access` that runs no longer alive left
// behind (none of them is locked).
std::vector<std::string> leftoverJournals(FileAccess& access);

// Repairs what the journal `name` holds and removes it when all is done.
RepairTally repairLeftoverJournal(FileAccess& access, const std::string& name, const JournalFiles& files);

}  // namespace orbitrant
