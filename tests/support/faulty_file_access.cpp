#include "support/faulty_file_access.h"

#include <algorithm>

FaultyFileAccess::FaultyFileAccess() : real_(posixFileAccess()) {
    setFileAccess(this);
}

FaultyFileAccess::~FaultyFileAccess() {
    setFileAccess(nullptr);
}

void FaultyFileAccess::failCall(FileOperation operation, int nth, const std::string& nameContains, int error) {
    faults_.push_back(Fault{operation, nth, nameContains, false, error, 0});
}

void FaultyFileAccess::shortenCall(FileOperation operation, int nth, std::size_t bytes,
                                   const std::string& nameContains) {
    faults_.push_back(Fault{operation, nth, nameContains, true, 0, bytes});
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
        if (call.operation == FileOperation::writeAt && call.name.find(nameContains) != std::string::npos) {
            total += call.written;
        }
    }
    return total;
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

std::string FaultyFileAccess::nameOf(int fd) const {
    const auto at = names_.find(fd);
    return at == names_.end() ? std::string() : at->second;
}

int FaultyFileAccess::open(const std::string& path, int flags, mode_t mode) {
    if (const Fault* fault = check(FileOperation::open, path)) {
        errno = fault->error;
        return -1;
    }
    const int fd = real_.open(path, flags, mode);
    if (fd >= 0) {
        names_[fd] = path;
    }
    return fd;
}

int FaultyFileAccess::close(int fd) {
    const std::string name = nameOf(fd);
    names_.erase(fd);
    const int result = real_.close(fd);  // the descriptor is released either way
    if (const Fault* fault = check(FileOperation::close, name)) {
        errno = fault->error;
        return -1;
    }
    return result;
}

off_t FaultyFileAccess::size(int fd) {
    if (const Fault* fault = check(FileOperation::size, nameOf(fd))) {
        errno = fault->error;
        return -1;
    }
    return real_.size(fd);
}

ssize_t FaultyFileAccess::readAt(int fd, void* buffer, std::size_t count, off_t offset) {
    if (const Fault* fault = check(FileOperation::readAt, nameOf(fd))) {
        if (!fault->shorten) {
            errno = fault->error;
            return -1;
        }
        count = std::min(count, fault->bytes);
        if (count == 0) {
            return 0;
        }
    }
    return real_.readAt(fd, buffer, count, offset);
}

ssize_t FaultyFileAccess::writeAt(int fd, const void* buffer, std::size_t count, off_t offset) {
    if (const Fault* fault = check(FileOperation::writeAt, nameOf(fd))) {
        if (!fault->shorten) {
            errno = fault->error;
            return -1;
        }
        count = std::min(count, fault->bytes);
        if (count == 0) {
            return 0;
        }
    }
    const ssize_t moved = real_.writeAt(fd, buffer, count, offset);
    if (moved > 0) {
        log_.back().written = static_cast<std::size_t>(moved);
    }
    return moved;
}

ssize_t FaultyFileAccess::read(int fd, void* buffer, std::size_t count) {
    if (const Fault* fault = check(FileOperation::read, nameOf(fd))) {
        if (!fault->shorten) {
            errno = fault->error;
            return -1;
        }
        count = std::min(count, fault->bytes);
        if (count == 0) {
            return 0;
        }
    }
    return real_.read(fd, buffer, count);
}

int FaultyFileAccess::sync(int fd) {
    if (const Fault* fault = check(FileOperation::sync, nameOf(fd))) {
        errno = fault->error;
        return -1;
    }
    return real_.sync(fd);
}

int FaultyFileAccess::rename(const std::string& from, const std::string& to) {
    if (const Fault* fault = check(FileOperation::rename, from, to)) {
        errno = fault->error;
        return -1;
    }
    return real_.rename(from, to);
}

int FaultyFileAccess::remove(const std::string& path) {
    if (const Fault* fault = check(FileOperation::remove, path)) {
        errno = fault->error;
        return -1;
    }
    return real_.remove(path);
}

std::vector<std::string> FaultyFileAccess::listDirectory() {
    if (check(FileOperation::listDirectory, "") != nullptr) {
        return {};
    }
    return real_.listDirectory();
}

bool FaultyFileAccess::isRegularFile(int fd) {
    return real_.isRegularFile(fd);
}
