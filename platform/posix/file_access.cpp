#include "platform/posix/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace orbitrant {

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

int openDirectory(int from, const std::string& name, SearchCheck check) {
    // An empty name is no directory, as chdir(2) says.
    if (name.empty()) {
        errno = ENOENT;
        return -1;
    }
    const int fd = ::openat(from, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (check == SearchCheck::now && checkSearchable(fd) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int checkSearchable(int directory) {
    // Entering a directory needs the right to search it.
    return ::faccessat(directory, ".", X_OK, AT_EACCESS);
}

PosixFileAccess::PosixFileAccess(int directory, RecordCopy copy)
    : directory_(directory == kCurrentDirectory ? openDirectory(kCurrentDirectory, ".") : directory), copy_(copy) {}

PosixFileAccess::~PosixFileAccess() {
    if (directory_ >= 0) ::close(directory_);
}

FileHandle PosixFileAccess::open(const std::string& name, OpenMode mode) {
    int fd;
    do {
        fd = ::openat(directory_, name.c_str(), openFlags(mode) | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 && (openFlags(mode) & O_NONBLOCK) != 0) {
        // O_NONBLOCK kept a FIFO without a writer or a device from holding
        // the open; it is cleared, so that the descriptor behaves as any other.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

int PosixFileAccess::close(FileHandle file) { return ::close(file); }

std::optional<FileStatus> PosixFileAccess::status(FileHandle file) {
    struct stat info {};
    if (::fstat(file, &info) != 0) return std::nullopt;
    return fromStat(info);
}

std::optional<FileStatus> PosixFileAccess::statusOf(const std::string& name) {
    struct stat info {};
    if (::fstatat(directory_, name.c_str(), &info, 0) != 0) return std::nullopt;
    return fromStat(info);
}

std::optional<FileStatus> PosixFileAccess::statusOfEntry(const std::string& name) {
    struct stat info {};
    if (::fstatat(directory_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return fromStat(info);
}

std::int64_t PosixFileAccess::readAt(FileHandle file, void* buffer, std::size_t count, std::int64_t offset) {
    return ::pread(file, buffer, count, static_cast<off_t>(offset));
}

std::int64_t PosixFileAccess::writeAt(FileHandle file, const void* buffer, std::size_t count, std::int64_t offset) {
    return ::pwrite(file, buffer, count, static_cast<off_t>(offset));
}

std::int64_t PosixFileAccess::read(FileHandle file, void* buffer, std::size_t count) {
    return ::read(file, buffer, count);
}

std::size_t PosixFileAccess::writeRecords(FileHandle file, std::span<const RecordWrite> records) {
    return writeRecordsInPlace(file, records, copy_);
}

int PosixFileAccess::sync(FileHandle file) { return ::fsync(file); }

CallResult PosixFileAccess::syncData(FileHandle file) {
    int result;
    do {
        result = ::fdatasync(file);
    } while (result != 0 && errno == EINTR);
    return CallResult{result == 0 ? 0 : errno};
}

int PosixFileAccess::syncDirectory() {
    const int fd = readableDirectory(directory_, "");
    if (fd < 0) return -1;
    const int result = ::fsync(fd);
    ::close(fd);
    return result;
}

int PosixFileAccess::rename(const std::string& from, const std::string& to) {
    return ::renameat(directory_, from.c_str(), directory_, to.c_str());
}

int PosixFileAccess::link(FileHandle file, const std::string& to) {
    // The descriptor's entry in /proc, followed to the file itself: no name
    // in the game directory is looked up again. (linkat with AT_EMPTY_PATH
    // would need CAP_DAC_READ_SEARCH.) Without /proc: ENOENT.
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    return ::linkat(AT_FDCWD, self.c_str(), directory_, to.c_str(), AT_SYMLINK_FOLLOW);
}

CallResult PosixFileAccess::renameNew(const std::string& from, const std::string& to) {
    if (::renameat2(directory_, from.c_str(), directory_, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return CallResult{errno};
    // A file system that cannot rename without replacing: a second name,
    // which is never given over an existing entry, then the first one gone.
    if (::linkat(directory_, from.c_str(), directory_, to.c_str(), 0) != 0) return CallResult{errno};
    if (::unlinkat(directory_, from.c_str(), 0) != 0) return CallResult{errno};
    return {};
}

int PosixFileAccess::remove(const std::string& name) { return ::unlinkat(directory_, name.c_str(), 0); }

int PosixFileAccess::copyOwnership(FileHandle file, const FileStatus& like) {
    const auto owner = static_cast<uid_t>(like.ownership.owner);
    const auto group = static_cast<gid_t>(like.ownership.group);
    if (::fchown(file, owner, group) != 0 && ::fchown(file, static_cast<uid_t>(-1), group) != 0) {
        // Neither: the file stays the running user's, in the user's group.
    }
    // Read and write bits only: a data file is never run, and a set-user-ID,
    // set-group-ID or sticky bit on the planet file (a link to a program,
    // say) must not reach a file this program made.
    return ::fchmod(file, static_cast<mode_t>(like.ownership.permissions & 0666));
}

FileTrust PosixFileAccess::trustOf(const FileStatus& file) {
    if (file.ownership.owner != static_cast<std::uint64_t>(::geteuid())) return FileTrust::otherOwner;
    if ((file.ownership.permissions & (S_IWGRP | S_IWOTH)) != 0) return FileTrust::writableByOthers;
    return FileTrust::own;
}

int PosixFileAccess::tryLock(FileHandle file, LockKind kind, ByteRange range) {
    struct flock request = lockRequest(kind == LockKind::shared ? F_RDLCK : F_WRLCK, range);
    int result;
    do {
        result = ::fcntl(file, F_OFD_SETLK, &request);
    } while (result < 0 && errno == EINTR);
    if (result < 0 && errno == EACCES) errno = EAGAIN;  // both mean "held by another"
    return result;
}

int PosixFileAccess::unlock(FileHandle file, ByteRange range) {
    struct flock request = lockRequest(F_UNLCK, range);
    return ::fcntl(file, F_OFD_SETLK, &request);
}

std::vector<std::string> PosixFileAccess::listDirectory(const std::string& folder) {
    std::vector<std::string> names;
    const int fd = readableDirectory(directory_, folder);
    if (fd < 0) return names;
    DIR* directory = ::fdopendir(fd);
    if (directory == nullptr) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(directory);
    return names;
}

std::optional<std::string> PosixFileAccess::followLinks(const std::string& name) {
    // Each link is read in turn; a relative target lies beside the link.
    constexpr int kMostLinks = 40;  // as the kernel follows at most
    std::string path = name;
    for (int links = 0; links < kMostLinks; ++links) {
        struct stat entry {};
        if (::fstatat(directory_, path.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (links == 0) return name;  // no such entry: a new file goes under the name
            return std::nullopt;          // a link that leads nowhere
        }
        if (!S_ISLNK(entry.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(directory_, path.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) {
            if (length > 0) errno = ENAMETOOLONG;
            return std::nullopt;
        }
        std::string next(target, static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        if (next.front() != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
        path = std::move(next);
    }
    errno = ELOOP;
    return std::nullopt;
}

}  // namespace orbitrant
