#pragma once
// What became of a store operation, and what the store knows of a failure;
// the operator's texts for them are in rules/status_texts.h.

#include <cassert>
#include <chrono>
#include <string>
#include <utility>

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

// What the store knows of a failure, for the texts that tell of it.
struct FailureDetail {
    std::string planetFile = "TWPLAN.DAT";  // the planet file's name as found in the directory
    std::string file;                      // the file that failed, when known
    std::string reason;                    // the system's reason, when there is one
    std::chrono::milliseconds lockWait{0};  // how long a lock was waited for
    bool nothingWritten = false;           // the failure came before any record was written
};

// A value, or the reason there is none. The values are plain ones that
// have a default.
template <typename T>
class [[nodiscard]] StoreResult {
public:
    StoreResult(T value) : value_(std::move(value)) {}
    StoreResult(StoreStatus failure) : status_(failure) { assert(failure != StoreStatus::done); }

    bool ok() const { return status_ == StoreStatus::done; }
    StoreStatus status() const { return status_; }
    // Only when ok().
    const T& value() const { return value_; }
    T& value() { return value_; }
    const T& operator*() const { return value_; }
    T& operator*() { return value_; }
    const T* operator->() const { return &value_; }
    T* operator->() { return &value_; }

private:
    StoreStatus status_ = StoreStatus::done;
    T value_{};  // a default value while there is none
};

}  // namespace orbitrant
