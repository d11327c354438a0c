/*
 * Sits between a caller and another file access, logs the calls it overrides and lets a chosen
 * fault replace or cut one. Each override asks check for a fault, which also appends the call to
 * log_; without a fault the call goes on to next(). Handles carry no name of their own, so open
 * enters them in names_, renameNew updates them there and close takes them out. The counts and
 * byte totals are worked out from log_ when asked for, not kept separately.
 */
#include "support/faulty_file_access.h"

#include <algorithm>

namespace orbitrant {

FaultyFileAccess::FaultyFileAccess(FileAccess& next) : ForwardingFileAccess(next) {}

// Faults add up and do not replace one another. Each starts with seen at 0, so `nth` counts from
// here on: a fault with nth 1 set after two renames hits the third.
void FaultyFileAccess::failCall(FileOperation operation, int nth, const std::string& nameContains,
                                FailureKind kind, int code) {
    faults_.push_back(Fault{operation, nth, nameContains, false, kind, 0, code});
}

void FaultyFileAccess::shortenCall(FileOperation operation, int nth, std::size_t bytes,
                                   const std::string& nameContains) {
    // readAt, writeAt and read leave the kind unused, since they return a smaller count;
    // writeRecords reports it after its short write.
    faults_.push_back(Fault{operation, nth, nameContains, true, FailureKind::io, bytes});
}

void FaultyFileAccess::clearFaults() {
    // The seen counters go with their faults, so a fault set again counts from 1. names_ stays,
    // which keeps the names of open handles known.
    faults_.clear();
}

int FaultyFileAccess::calls(FileOperation operation, const std::string& nameContains) const {
    return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const Call& call) {
        // A call with two names is logged as one joined text, so it counts when either name
        // matches. Calls stopped by a fault count too.
        return call.operation == operation && call.name.find(nameContains) != std::string::npos;
    }));
}

std::size_t FaultyFileAccess::bytesWritten(const std::string& nameContains) const {
    std::size_t total = 0;
    for (const Call& call : log_) {
        if ((call.operation == FileOperation::writeAt || call.operation == FileOperation::writeRecords) &&
            call.name.find(nameContains) != std::string::npos) {
            // written stays 0 for a call that failed or moved nothing, so the sum holds just the
            // bytes that next() reported as written.
            total += call.written;
        }
    }
    return total;
}

std::vector<FaultyFileAccess::LoggedCall> FaultyFileAccess::callLog() const {
    std::vector<LoggedCall> calls;
    for (const Call& call : log_) calls.push_back(LoggedCall{call.operation, call.name});
    return calls;
}

// The pointer returned leads into faults_, so it must be used before a fault is added or cleared.
const FaultyFileAccess::Fault* FaultyFileAccess::check(FileOperation operation, const std::string& name,
                                                       const std::string& otherName) {
    // Logged before the faults are looked at, so that an injected failure still shows in the log,
    // and so that the write methods find their own entry at the back.
    log_.push_back(Call{operation, otherName.empty() ? name : name + "\n" + otherName, 0});
    const Fault* found = nullptr;
    for (Fault& fault : faults_) {
        if (fault.operation != operation) {
            continue;
        }
        const bool matches = name.find(fault.nameContains) != std::string::npos ||
                             (!otherName.empty() && otherName.find(fault.nameContains) != std::string::npos);
        if (!matches) {
            continue;
        }
        // The loop goes on after a fault is found, so that later faults count this call as well.
        // With nth 1 and nth 2 set on sync, the first two syncs fail; stopping early would delay
        // the second fault to the third sync.
        ++fault.seen;
        // When several faults are due at once, the one added first wins.
        if (found == nullptr && (fault.nth == 0 || fault.nth == fault.seen)) {
            found = &fault;
        }
    }
    return found;
}

FileFailure FaultyFileAccess::injected(const Fault& fault, const std::string& name) {
    return FileFailure{fault.kind, fault.code, name};
}

// With a count of 64, no fault gives 64, a shortening to 10 gives 10, and a failing fault gives
// the failure. A limit above the count changes nothing.
FileResult<std::size_t> FaultyFileAccess::allowed(const Fault* fault, std::size_t count, const std::string& name) {
    if (fault == nullptr) return count;
    if (!fault->shorten) return injected(*fault, name);
    return std::min(count, fault->bytes);
}

std::string FaultyFileAccess::loggedName(FileHandle fd) const {
    const auto at = names_.find(fd);
    // A handle that was not opened through here has an empty name, which matches just the faults
    // set with an empty text.
    return at == names_.end() ? std::string() : at->second;
}

FileResult<FileHandle> FaultyFileAccess::open(const std::string& path, OpenMode mode) {
    if (const Fault* fault = check(FileOperation::open, path)) return injected(*fault, path);
    const FileResult<FileHandle> fd = next().open(path, mode);
    // Entered after success only; a handle value that comes back after a close takes its new path.
    if (fd) names_[*fd] = path;
    return fd;
}

FileResult<> FaultyFileAccess::close(FileHandle fd) {
    // Fetched before the erase, because check needs the name after the handle is closed.
    const std::string name = loggedName(fd);
    names_.erase(fd);
    const FileResult<> result = next().close(fd);  // the descriptor is released either way
    // The injected failure hides the real result, but the close has taken place: the caller must
    // not close the handle again.
    if (const Fault* fault = check(FileOperation::close, name)) return injected(*fault, name);
    return result;
}

FileResult<FileStatus> FaultyFileAccess::status(FileHandle fd) {
    if (const Fault* fault = check(FileOperation::status, loggedName(fd))) return injected(*fault, nameOf(fd));
    return next().status(fd);
}

FileResult<FileStatus> FaultyFileAccess::statusOf(const std::string& path) {
    // Shares FileOperation::status with the handle form, so `nth` and calls() count both together.
    if (const Fault* fault = check(FileOperation::status, path)) return injected(*fault, path);
    return next().statusOf(path);
}

FileResult<std::size_t> FaultyFileAccess::readAt(FileHandle fd, void* buffer, std::size_t count, std::int64_t offset) {
    const FileResult<std::size_t> allowedCount = allowed(check(FileOperation::readAt, loggedName(fd)), count, nameOf(fd));
    // A count of 0 is returned as a success of no bytes without asking next(), whether the fault
    // or the caller made it 0.
    if (!allowedCount || *allowedCount == 0) return allowedCount;
    return next().readAt(fd, buffer, *allowedCount, offset);
}

FileResult<std::size_t> FaultyFileAccess::writeAt(FileHandle fd, const void* buffer, std::size_t count,
                                                  std::int64_t offset) {
    const FileResult<std::size_t> allowedCount =
        allowed(check(FileOperation::writeAt, loggedName(fd)), count, nameOf(fd));
    if (!allowedCount || *allowedCount == 0) return allowedCount;
    // check has just appended this call, so it is the last entry; the reference holds as long as
    // nothing is logged before the write returns.
    Call& call = log_.back();
    const FileResult<std::size_t> moved = next().writeAt(fd, buffer, *allowedCount, offset);
    if (moved) call.written = *moved;
    return moved;
}

FileResult<std::size_t> FaultyFileAccess::read(FileHandle fd, void* buffer, std::size_t count) {
    const FileResult<std::size_t> allowedCount = allowed(check(FileOperation::read, loggedName(fd)), count, nameOf(fd));
    if (!allowedCount || *allowedCount == 0) return allowedCount;
    return next().read(fd, buffer, *allowedCount);
}

RecordsWritten FaultyFileAccess::writeRecords(FileHandle fd, std::span<const RecordWrite> records) {
    const Fault* fault = check(FileOperation::writeRecords, loggedName(fd));
    std::size_t wanted = records.size();
    if (fault != nullptr) {
        // A short write takes the records that fit in the bytes allowed.
        std::size_t fit = 0;
        std::size_t bytes = 0;
        // With three records of 100 bytes and 250 allowed, two fit and the third is left out
        // whole. A fault that does not shorten skips the loop, so no record is written.
        while (fault->shorten && fit < records.size() && bytes + records[fit].length <= fault->bytes) {
            bytes += records[fit].length;
            ++fit;
        }
        wanted = fit;
    }
    Call& call = log_.back();
    RecordsWritten written = next().writeRecords(fd, records.first(wanted));
    // Adds the lengths of the records that next() counted, which may be fewer than it was given.
    for (std::size_t i = 0; i < written.count; ++i) call.written += records[i].length;
    // A failure from next() itself is kept. Otherwise the fault is reported even when all the
    // records fitted.
    if (fault != nullptr && written.done()) written.failure = injected(*fault, nameOf(fd));
    return written;
}

FileResult<> FaultyFileAccess::sync(FileHandle fd) {
    if (const Fault* fault = check(FileOperation::sync, loggedName(fd))) return injected(*fault, nameOf(fd));
    return next().sync(fd);
}

FileResult<> FaultyFileAccess::syncData(FileHandle fd) {
    if (const Fault* fault = check(FileOperation::syncData, loggedName(fd))) return injected(*fault, nameOf(fd));
    return next().syncData(fd);
}

FileResult<> FaultyFileAccess::startSync(FileHandle fd) {
    if (const Fault* fault = check(FileOperation::startSync, loggedName(fd))) return injected(*fault, nameOf(fd));
    return next().startSync(fd);
}

FileResult<> FaultyFileAccess::rename(const std::string& from, const std::string& to) {
    if (const Fault* fault = check(FileOperation::rename, from, to)) return injected(*fault, to);
    return next().rename(from, to);
}

FileResult<> FaultyFileAccess::link(FileHandle fd, const std::string& to) {
    if (const Fault* fault = check(FileOperation::link, nameOf(fd), to)) return injected(*fault, to);
    return next().link(fd, to);
}

FileResult<> FaultyFileAccess::renameNew(const std::string& from, const std::string& to) {
    if (const Fault* fault = check(FileOperation::renameNew, from, to)) return injected(*fault, to);
    const FileResult<> renamed = next().renameNew(from, to);
    if (renamed) {
        // Handles open on the old name go on under the new one, so later faults and counts by
        // handle must match the new name. A failed rename leaves them alone.
        for (auto& [fd, name] : names_) {
            if (name == from) name = to;
        }
    }
    return renamed;
}

FileResult<> FaultyFileAccess::remove(const std::string& path) {
    if (const Fault* fault = check(FileOperation::remove, path)) return injected(*fault, path);
    return next().remove(path);
}

FileResult<> FaultyFileAccess::tryLock(FileHandle fd, LockKind kind, ByteRange range) {
    if (const Fault* fault = check(FileOperation::lock, loggedName(fd))) return injected(*fault, nameOf(fd));
    return next().tryLock(fd, kind, range);
}

FileResult<std::vector<std::string>> FaultyFileAccess::listDirectory(const std::string& folder) {
    if (const Fault* fault = check(FileOperation::listDirectory, folder)) {
        // An empty folder is reported as ".", while the log and the fault matching see the empty
        // text.
        return injected(*fault, folder.empty() ? std::string(".") : folder);
    }
    return next().listDirectory(folder);
}

}  // namespace orbitrant
