#include "support/faulty_file_access.h"

#include <algorithm>

namespace orbitrant {

FaultyFileAccess::FaultyFileAccess(FileAccess& next) : ForwardingFileAccess(next) {}

void FaultyFileAccess::failCall(FileOperation operation, int nth, const std::string& nameContains, int error) {
    faults_.push_back(Fault{operation, nth, nameContains, false, error, 0});
}

void FaultyFileAccess::shortenCall(FileOperation operation, int nth, std::size_t bytes,
                                   const std::string& nameContains) {
    faults_.push_back(Fault{operation, nth, nameContains, true, EIO, bytes});
}

void FaultyFileAccess::clearFaults() {
    faults_.clear();
}

int FaultyFileAccess::calls(FileOperation operation, const std::string& nameContains) const {
    return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const Call& call) {
        return call.operation == operation && call.name.find(nameContains) != std::string::npos;
    }));
}

std::size_t FaultyFileAccess::bytesWritten(const std::string& nameContains) const {
    std::size_t total = 0;
    for (const Call& call : log_) {
        if ((call.operation == FileOperation::writeAt || call.operation == FileOperation::writeRecords) &&
            call.name.find(nameContains) != std::string::npos) {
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

const FaultyFileAccess::Fault* FaultyFileAccess::check(FileOperation operation, const std::string& name,
                                                       const std::string& otherName) {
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
        ++fault.seen;
        if (found == nullptr && (fault.nth == 0 || fault.nth == fault.seen)) {
            found = &fault;
        }
    }
    return found;
}

std::int64_t FaultyFileAccess::allowed(const Fault* fault, std::size_t count) {
    if (fault == nullptr) return static_cast<std::int64_t>(count);
    if (!fault->shorten) {
        errno = fault->error;
        return -1;
    }
    return static_cast<std::int64_t>(std::min(count, fault->bytes));
}

std::string FaultyFileAccess::nameOf(FileHandle fd) const {
    const auto at = names_.find(fd);
    return at == names_.end() ? std::string() : at->second;
}

FileHandle FaultyFileAccess::open(const std::string& path, OpenMode mode) {
    if (const Fault* fault = check(FileOperation::open, path)) {
        errno = fault->error;
        return -1;
    }
    const FileHandle fd = next().open(path, mode);
    if (fd != kNoFile) {
        names_[fd] = path;
    }
    return fd;
}

int FaultyFileAccess::close(FileHandle fd) {
    const std::string name = nameOf(fd);
    names_.erase(fd);
    const int result = next().close(fd);  // the descriptor is released either way
    if (const Fault* fault = check(FileOperation::close, name)) {
        errno = fault->error;
        return -1;
    }
    return result;
}

std::optional<FileStatus> FaultyFileAccess::status(FileHandle fd) {
    if (const Fault* fault = check(FileOperation::status, nameOf(fd))) {
        errno = fault->error;
        return std::nullopt;
    }
    return next().status(fd);
}

std::optional<FileStatus> FaultyFileAccess::statusOf(const std::string& path) {
    if (const Fault* fault = check(FileOperation::status, path)) {
        errno = fault->error;
        return std::nullopt;
    }
    return next().statusOf(path);
}

std::int64_t FaultyFileAccess::readAt(FileHandle fd, void* buffer, std::size_t count, std::int64_t offset) {
    const std::int64_t allowedCount = allowed(check(FileOperation::readAt, nameOf(fd)), count);
    if (allowedCount <= 0) return allowedCount;
    return next().readAt(fd, buffer, static_cast<std::size_t>(allowedCount), offset);
}

std::int64_t FaultyFileAccess::writeAt(FileHandle fd, const void* buffer, std::size_t count, std::int64_t offset) {
    const std::int64_t allowedCount = allowed(check(FileOperation::writeAt, nameOf(fd)), count);
    if (allowedCount <= 0) return allowedCount;
    Call& call = log_.back();
    const std::int64_t moved = next().writeAt(fd, buffer, static_cast<std::size_t>(allowedCount), offset);
    if (moved > 0) {
        call.written = static_cast<std::size_t>(moved);
    }
    return moved;
}

std::int64_t FaultyFileAccess::read(FileHandle fd, void* buffer, std::size_t count) {
    const std::int64_t allowedCount = allowed(check(FileOperation::read, nameOf(fd)), count);
    if (allowedCount <= 0) return allowedCount;
    return next().read(fd, buffer, static_cast<std::size_t>(allowedCount));
}

std::size_t FaultyFileAccess::writeRecords(FileHandle fd, std::span<const RecordWrite> records) {
    const Fault* fault = check(FileOperation::writeRecords, nameOf(fd));
    std::size_t wanted = records.size();
    if (fault != nullptr) {
        // A short write takes the records that fit in the bytes allowed.
        std::size_t fit = 0;
        std::size_t bytes = 0;
        while (fault->shorten && fit < records.size() && bytes + records[fit].length <= fault->bytes) {
            bytes += records[fit].length;
            ++fit;
        }
        wanted = fit;
    }
    Call& call = log_.back();
    const std::size_t written = next().writeRecords(fd, records.first(wanted));
    for (std::size_t i = 0; i < written; ++i) call.written += records[i].length;
    if (fault != nullptr && written == wanted) errno = fault->error;
    return written;
}

int FaultyFileAccess::sync(FileHandle fd) {
    if (const Fault* fault = check(FileOperation::sync, nameOf(fd))) {
        errno = fault->error;
        return -1;
    }
    return next().sync(fd);
}

CallResult FaultyFileAccess::syncData(FileHandle fd) {
    if (const Fault* fault = check(FileOperation::syncData, nameOf(fd))) return CallResult{fault->error};
    return next().syncData(fd);
}

int FaultyFileAccess::rename(const std::string& from, const std::string& to) {
    if (const Fault* fault = check(FileOperation::rename, from, to)) {
        errno = fault->error;
        return -1;
    }
    return next().rename(from, to);
}

int FaultyFileAccess::link(FileHandle fd, const std::string& to) {
    if (const Fault* fault = check(FileOperation::link, nameOf(fd), to)) {
        errno = fault->error;
        return -1;
    }
    return next().link(fd, to);
}

CallResult FaultyFileAccess::renameNew(const std::string& from, const std::string& to) {
    if (const Fault* fault = check(FileOperation::renameNew, from, to)) return CallResult{fault->error};
    const CallResult renamed = next().renameNew(from, to);
    if (renamed.done()) {
        for (auto& [fd, name] : names_) {
            if (name == from) name = to;
        }
    }
    return renamed;
}

int FaultyFileAccess::remove(const std::string& path) {
    if (const Fault* fault = check(FileOperation::remove, path)) {
        errno = fault->error;
        return -1;
    }
    return next().remove(path);
}

int FaultyFileAccess::tryLock(FileHandle fd, LockKind kind, ByteRange range) {
    if (const Fault* fault = check(FileOperation::lock, nameOf(fd))) {
        errno = fault->error;
        return -1;
    }
    return next().tryLock(fd, kind, range);
}

std::vector<std::string> FaultyFileAccess::listDirectory(const std::string& folder) {
    if (check(FileOperation::listDirectory, folder) != nullptr) {
        return {};
    }
    return next().listDirectory(folder);
}

}  // namespace orbitrant
