#include "platform/posix/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/posix/system_failure.h"

namespace orbitrant {

// The constant is passed to openat as it is, so it has to equal the system's own marker for the
// working directory.
static_assert(kCurrentDirectory == AT_FDCWD);

namespace {

FileStatus fromStat(const struct stat& info) {
    FileStatus status;
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
    status.size = static_cast<std::int64_t>(info.st_size);
    status.kind = S_ISREG(info.st_mode)   ? FileKind::regular
                  : S_ISDIR(info.st_mode) ? FileKind::directory
                  : S_ISLNK(info.st_mode) ? FileKind::symbolicLink
                                          : FileKind::other;
    status.ownership.owner = info.st_uid;
    status.ownership.group = info.st_gid;
    status.ownership.permissions = info.st_mode & 07777;
    status.readOnly = (info.st_mode & 0222) == 0;
    return status;
}

struct flock lockRequest(short type, ByteRange range) {
    struct flock request {};
    request.l_type = type;
    // Offsets count from the start of the file, not from its current position; a length of 0
    // reaches to the end however far the file grows.
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(range.start);
    request.l_len = static_cast<off_t>(range.length);
    request.l_pid = 0;  // open-file-description locks require 0
    return request;
}

int openFlags(OpenMode mode) {
    switch (mode) {
        case OpenMode::read: return O_RDONLY | O_NONBLOCK | O_NOCTTY;
        case OpenMode::readWrite: return O_RDWR | O_NONBLOCK | O_NOCTTY;
        case OpenMode::replace: return O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
        case OpenMode::createNew: return O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_EXCL;
        case OpenMode::readWriteEntry: return O_RDWR | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
    }
    return O_RDONLY;
}

// `folder` (empty: the directory itself) as a descriptor that can be read
// and synced (the one held may only allow lookups).
int readableDirectory(int directory, const std::string& folder) {
    return ::openat(directory, folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

FileResult<int> openDirectory(int from, const std::string& name, SearchCheck check) {
    // An empty name is no directory, as chdir(2) says.
    if (name.empty()) return FileFailure{FailureKind::notFound, ENOENT, name};
    const int fd = ::openat(from, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return lastFailure(name);
    if (check == SearchCheck::now) {
        if (FileResult<> searchable = checkSearchable(fd, name); !searchable) {
            ::close(fd);
            return std::move(searchable).failure();
        }
    }
    return fd;
}

FileResult<> checkSearchable(int directory, const std::string& name) {
    // Entering a directory needs the right to search it.
    if (::faccessat(directory, ".", X_OK, AT_EACCESS) != 0) return lastFailure(name);
    return {};
}

PosixFileAccess::PosixFileAccess(int directory, RecordCopy copy)
    : directory_(directory == kCurrentDirectory ? openDirectory(kCurrentDirectory, ".").valueOr(-1) : directory),
      copy_(availableRecordCopy(copy)) {}

PosixFileAccess::~PosixFileAccess() {
    if (directory_ >= 0) ::close(directory_);
}

FileFailure PosixFileAccess::failureOn(FileHandle file, int error) const { return failureOfErrno(error, nameOf(file)); }

void PosixFileAccess::renamed(const std::string& from, const std::string& to) {
    for (auto& [file, name] : names_) {
        if (name == from) name = to;
    }
}

std::string PosixFileAccess::nameOf(FileHandle file) const {
    const auto found = names_.find(file);
    return found == names_.end() ? std::string() : found->second;
}

FileResult<FileHandle> PosixFileAccess::open(const std::string& name, OpenMode mode) {
    int fd;
    do {
        fd = ::openat(directory_, name.c_str(), openFlags(mode) | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return lastFailure(name);
    if ((openFlags(mode) & O_NONBLOCK) != 0) {
        // O_NONBLOCK kept a FIFO without a writer or a device from holding
        // the open; it is cleared, so that the descriptor behaves as any other.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    names_[fd] = name;
    return fd;
}

FileResult<> PosixFileAccess::close(FileHandle file) {
    // The descriptor is gone whatever close(2) answers.
    std::optional<FileFailure> failed;
    if (::close(file) != 0) failed = failureOn(file, errno);
    names_.erase(file);
    if (failed) return *failed;
    return {};
}

FileResult<FileStatus> PosixFileAccess::status(FileHandle file) {
    struct stat info {};
    if (::fstat(file, &info) != 0) return failureOn(file, errno);
    return fromStat(info);
}

FileResult<FileStatus> PosixFileAccess::statusOf(const std::string& name) {
    struct stat info {};
    if (::fstatat(directory_, name.c_str(), &info, 0) != 0) return lastFailure(name);
    return fromStat(info);
}

FileResult<FileStatus> PosixFileAccess::statusOfEntry(const std::string& name) {
    struct stat info {};
    if (::fstatat(directory_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return lastFailure(name);
    return fromStat(info);
}

FileResult<std::size_t> PosixFileAccess::readAt(FileHandle file, void* buffer, std::size_t count,
                                                std::int64_t offset) {
    const ssize_t moved = ::pread(file, buffer, count, static_cast<off_t>(offset));
    if (moved < 0) return failureOn(file, errno);
    return static_cast<std::size_t>(moved);
}

FileResult<std::size_t> PosixFileAccess::writeAt(FileHandle file, const void* buffer, std::size_t count,
                                                 std::int64_t offset) {
    const ssize_t moved = ::pwrite(file, buffer, count, static_cast<off_t>(offset));
    if (moved < 0) return failureOn(file, errno);
    return static_cast<std::size_t>(moved);
}

FileResult<std::size_t> PosixFileAccess::read(FileHandle file, void* buffer, std::size_t count) {
    const ssize_t moved = ::read(file, buffer, count);
    if (moved < 0) return failureOn(file, errno);
    return static_cast<std::size_t>(moved);
}

RecordsWritten PosixFileAccess::writeRecords(FileHandle file, std::span<const RecordWrite> records) {
    return writeRecordsInPlace(file, nameOf(file), records, copy_);
}

RecordWriteCuts PosixFileAccess::recordWriteCuts() const {
    return copy_ == RecordCopy::processMemory ? RecordWriteCuts::atPageBoundaries : RecordWriteCuts::anywhere;
}

FileResult<> PosixFileAccess::sync(FileHandle file) {
    if (::fsync(file) != 0) return failureOn(file, errno);
    return {};
}

FileResult<> PosixFileAccess::syncData(FileHandle file) {
    int result;
    do {
        result = ::fdatasync(file);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return failureOn(file, errno);
    return {};
}

FileResult<> PosixFileAccess::startSync(FileHandle file) {
    // The whole file's dirty pages are handed to the disk; none is waited for.
    if (::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE) != 0) return failureOn(file, errno);
    return {};
}

FileResult<> PosixFileAccess::syncDirectory() {
    const int fd = readableDirectory(directory_, "");
    if (fd < 0) return lastFailure(".");
    if (::fsync(fd) != 0) {
        FileFailure failure = lastFailure(".");
        ::close(fd);
        return failure;
    }
    ::close(fd);
    return {};
}

FileResult<> PosixFileAccess::rename(const std::string& from, const std::string& to) {
    if (::renameat(directory_, from.c_str(), directory_, to.c_str()) != 0) return lastFailure(to);
    renamed(from, to);
    return {};
}

FileResult<> PosixFileAccess::link(FileHandle file, const std::string& to) {
    // The descriptor's entry in /proc, followed to the file itself: no name
    // in the game directory is looked up again. (linkat with AT_EMPTY_PATH
    // would need CAP_DAC_READ_SEARCH.)
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    if (::linkat(AT_FDCWD, self.c_str(), directory_, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    // No second name here: a file system without them answers EPERM (Linux)
    // or ENOTSUP, a system without /proc ENOENT, a file that may not have
    // more EMLINK.
    if (errno == EPERM || errno == ENOENT || errno == EMLINK || errno == EXDEV) {
        return FileFailure{FailureKind::notSupported, errno, to};
    }
    return lastFailure(to);
}

FileResult<> PosixFileAccess::renameNew(const std::string& from, const std::string& to) {
    if (::renameat2(directory_, from.c_str(), directory_, to.c_str(), RENAME_NOREPLACE) == 0) {
        renamed(from, to);
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS) return lastFailure(to);
    // A file system that cannot rename without replacing: a second name,
    // which is never given over an existing entry, then the first one gone.
    if (::linkat(directory_, from.c_str(), directory_, to.c_str(), 0) != 0) return lastFailure(to);
    renamed(from, to);
    if (::unlinkat(directory_, from.c_str(), 0) != 0) return lastFailure(from);
    return {};
}

FileResult<> PosixFileAccess::remove(const std::string& name) {
    if (::unlinkat(directory_, name.c_str(), 0) != 0) return lastFailure(name);
    return {};
}

FileResult<> PosixFileAccess::copyOwnership(FileHandle file, const FileStatus& like) {
    const auto owner = static_cast<uid_t>(like.ownership.owner);
    const auto group = static_cast<gid_t>(like.ownership.group);
    if (::fchown(file, owner, group) != 0 && ::fchown(file, static_cast<uid_t>(-1), group) != 0) {
        // Neither: the file stays the running user's, in the user's group.
    }
    // Read and write bits only: a data file is never run, and a set-user-ID,
    // set-group-ID or sticky bit on the planet file (a link to a program,
    // say) must not reach a file this program made.
    if (::fchmod(file, static_cast<mode_t>(like.ownership.permissions & 0666)) != 0) return failureOn(file, errno);
    return {};
}

FileTrust PosixFileAccess::trustOf(const FileStatus& file) {
    if (file.ownership.owner != static_cast<std::uint64_t>(::geteuid())) return FileTrust::otherOwner;
    if ((file.ownership.permissions & (S_IWGRP | S_IWOTH)) != 0) return FileTrust::writableByOthers;
    return FileTrust::own;
}

FileResult<> PosixFileAccess::tryLock(FileHandle file, LockKind kind, ByteRange range) {
    struct flock request = lockRequest(kind == LockKind::shared ? F_RDLCK : F_WRLCK, range);
    int result;
    do {
        result = ::fcntl(file, F_OFD_SETLK, &request);
    } while (result < 0 && errno == EINTR);
    if (result == 0) return {};
    // Both mean that another holder has a lock in the way.
    if (errno == EAGAIN || errno == EACCES) return FileFailure{FailureKind::heldByAnother, errno, nameOf(file)};
    return failureOn(file, errno);
}

FileResult<> PosixFileAccess::unlock(FileHandle file, ByteRange range) {
    struct flock request = lockRequest(F_UNLCK, range);
    if (::fcntl(file, F_OFD_SETLK, &request) != 0) return failureOn(file, errno);
    return {};
}

FileResult<std::vector<std::string>> PosixFileAccess::listDirectory(const std::string& folder) {
    const std::string shown = folder.empty() ? std::string(".") : folder;
    const int fd = readableDirectory(directory_, folder);
    if (fd < 0) return lastFailure(shown);
    DIR* directory = ::fdopendir(fd);
    if (directory == nullptr) {
        FileFailure failure = lastFailure(shown);
        ::close(fd);
        return failure;
    }
    std::vector<std::string> names;
    std::optional<FileFailure> failed;
    for (;;) {
        errno = 0;  // readdir(3) tells its end from a failure only so
        const dirent* entry = ::readdir(directory);
        if (entry == nullptr) {
            if (errno != 0) failed = lastFailure(shown);
            break;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(directory);
    if (failed) return *failed;
    return names;
}

FileResult<std::string> PosixFileAccess::followLinks(const std::string& name) {
    // Each link is read in turn; a relative target lies beside the link.
    constexpr int kMostLinks = 40;  // as the kernel follows at most
    std::string path = name;
    for (int links = 0; links < kMostLinks; ++links) {
        struct stat entry {};
        if (::fstatat(directory_, path.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            // No such entry: a new file goes under the name, or where the
            // last link leads (the operator's place for the file, which
            // need not exist yet).
            if (errno == ENOENT) return links == 0 ? name : path;
            return lastFailure(name);
        }
        if (!S_ISLNK(entry.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(directory_, path.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) {
            if (length > 0) return FileFailure{FailureKind::nameTooLong, ENAMETOOLONG, name};
            return lastFailure(name);
        }
        std::string next(target, static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        if (next.front() != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
        path = std::move(next);
    }
    return FileFailure{FailureKind::loop, ELOOP, name};
}

}  // namespace orbitrant
