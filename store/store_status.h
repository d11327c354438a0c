#pragma once
// What became of a store operation: done, or a failure that carries what the
// store knows of it; the operator's texts for them are in
// rules/status_texts.h.

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "platform/expected.h"
#include "platform/file_failure.h"

namespace orbitrant {

enum class StoreStatus {
    done,
    planetFileMissing,     // TWPLAN.DAT does not exist
    planetFileUnreadable,  // TWPLAN.DAT cannot be opened or read, or is no regular file
    planetFileReadOnly,    // TWPLAN.DAT is a read-only file or on a read-only file system: nothing can be changed
    planetFileNotWritable, // TWPLAN.DAT may be read, but the system refuses to let it be written (no permission)
    regenFileNotReady,     // ZORVELIX.DAT could not be created, rebuilt, opened or read
    busy,                  // the lock on TWPLAN.DAT was not had in time: try again later
    lockFailed,            // TWPLAN.DAT cannot be locked (the file system does not lock)
    slotGone,              // the slot is no longer in TWPLAN.DAT (the file was shortened)
    readFailed,            // a read of TWPLAN.DAT or ZORVELIX.DAT failed
    writeFailed,           // a write to TWPLAN.DAT or ZORVELIX.DAT failed
    planetFileReplaced,    // TWPLAN.DAT's name led to another file after the writes
};

// A store operation that failed, made where it failed: what became of it,
// and what the texts that tell of it need.
struct StoreFailure {
    StoreStatus status = StoreStatus::readFailed;  // never done
    std::string planetFile = "TWPLAN.DAT";  // the planet file's name as found in the directory
    // The call on a file that failed, when one did: the file it names and
    // the system's reason are told.
    std::optional<FileFailure> cause;
    std::chrono::milliseconds lockWait{0};  // how long a lock was waited for
    bool nothingWritten = false;            // the failure came before any record was written
};

// A value (done, for StoreResult<>), or the failure.
template <typename T = void>
class [[nodiscard]] StoreResult : public Expected<T, StoreFailure> {
public:
    using Expected<T, StoreFailure>::Expected;

    // done, or the failure's status.
    StoreStatus status() const { return this->ok() ? StoreStatus::done : this->failure().status; }
};

}  // namespace orbitrant
