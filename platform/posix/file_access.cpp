#include "platform/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/record_writes.h"

namespace orbitrant {

bool FileStatus::isRegular() const { return S_ISREG(mode); }

namespace {

FileStatus fromStat(const struct stat& info) {
    FileStatus status;
    status.device = info.st_dev;
    status.inode = info.st_ino;
    status.size = info.st_size;
    status.mode = info.st_mode;
    status.owner = info.st_uid;
    status.group = info.st_gid;
    return status;
}

struct flock lockRequest(short type, ByteRange range) {
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = range.start;
    request.l_len = range.length;
    request.l_pid = 0;  // open-file-description locks require 0
    return request;
}

class PosixFileAccess final : public FileAccess {
public:
    int open(const std::string& path, int flags, mode_t mode) override {
        int fd;
        do {
            fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        return fd;
    }

    int close(int fd) override { return ::close(fd); }

    std::optional<FileStatus> status(int fd) override {
        struct stat info {};
        if (::fstat(fd, &info) != 0) return std::nullopt;
        return fromStat(info);
    }

    std::optional<FileStatus> statusOf(const std::string& path) override {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return std::nullopt;
        return fromStat(info);
    }

    ssize_t readAt(int fd, void* buffer, std::size_t count, off_t offset) override {
        return ::pread(fd, buffer, count, offset);
    }

    ssize_t writeAt(int fd, const void* buffer, std::size_t count, off_t offset) override {
        return ::pwrite(fd, buffer, count, offset);
    }

    ssize_t read(int fd, void* buffer, std::size_t count) override { return ::read(fd, buffer, count); }

    std::size_t writeRecords(int fd, std::span<const RecordWrite> records) override {
        return writeRecordsInPlace(fd, records);
    }

    int sync(int fd) override { return ::fsync(fd); }

    int syncDirectory() override {
        const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return -1;
        const int result = ::fsync(fd);
        ::close(fd);
        return result;
    }

    int rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str());
    }

    int link(const std::string& from, const std::string& to) override { return ::link(from.c_str(), to.c_str()); }

    int remove(const std::string& path) override { return ::unlink(path.c_str()); }

    int changeOwner(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }

    int changeMode(int fd, mode_t mode) override { return ::fchmod(fd, mode); }

    int tryLock(int fd, LockKind kind, ByteRange range) override {
        struct flock request = lockRequest(kind == LockKind::shared ? F_RDLCK : F_WRLCK, range);
        int result;
        do {
            result = ::fcntl(fd, F_OFD_SETLK, &request);
        } while (result < 0 && errno == EINTR);
        if (result < 0 && errno == EACCES) errno = EAGAIN;  // both mean "held by another"
        return result;
    }

    int unlock(int fd, ByteRange range) override {
        struct flock request = lockRequest(F_UNLCK, range);
        return ::fcntl(fd, F_OFD_SETLK, &request);
    }

    std::vector<std::string> listDirectory() override {
        std::vector<std::string> names;
        DIR* directory = ::opendir(".");
        if (directory == nullptr) {
            return names;
        }
        while (const dirent* entry = ::readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(directory);
        return names;
    }
};

FileAccess* current = nullptr;

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

FileAccess& posixFileAccess() {
    static PosixFileAccess access;
    return access;
}

FileAccess& fileAccess() {
    return current != nullptr ? *current : posixFileAccess();
}

void setFileAccess(FileAccess* access) {
    current = access;
}

std::string resolveFileName(std::string_view upperName) {
    std::vector<std::string> names = fileAccess().listDirectory();
    if (std::find(names.begin(), names.end(), upperName) != names.end()) {
        return std::string(upperName);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (sameIgnoringCase(name, upperName)) {
            return name;
        }
    }
    return std::string(upperName);
}

int openRegularFile(const std::string& path, int flags) {
    FileAccess& files = fileAccess();
    // O_NONBLOCK: a FIFO without a writer or a device must not hold the
    // open; anything but a regular file is refused before it is used.
    const int fd = files.open(path, flags | O_NONBLOCK | O_NOCTTY, 0);
    if (fd < 0) {
        return -1;
    }
    const std::optional<FileStatus> status = files.status(fd);
    if (!status || !status->isRegular()) {
        const int error = !status ? errno : S_ISDIR(status->mode) ? EISDIR : EINVAL;
        files.close(fd);
        errno = error;
        return -1;
    }
    // Regular files ignore O_NONBLOCK; it is cleared all the same, so that
    // the descriptor behaves as any other.
    const int current = ::fcntl(fd, F_GETFL);
    if (current >= 0) ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
    return fd;
}

namespace {

// Moves `count` bytes at `offset` with `transfer` (pread or pwrite through
// the file access in force), continuing after short transfers and
// interruptions; true when all were moved.
template <typename Byte, typename Transfer>
bool transferFully(Byte* at, std::size_t count, off_t offset, Transfer transfer) {
    while (count > 0) {
        const ssize_t moved = transfer(at, count, offset);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved <= 0) {
            return false;
        }
        at += moved;
        count -= static_cast<std::size_t>(moved);
        offset += moved;
    }
    return true;
}

}  // namespace

bool readFully(int fd, void* buffer, std::size_t count, off_t offset) {
    return transferFully(static_cast<std::uint8_t*>(buffer), count, offset,
                         [fd](void* at, std::size_t left, off_t from) { return fileAccess().readAt(fd, at, left, from); });
}

bool writeFully(int fd, const void* buffer, std::size_t count, off_t offset) {
    return transferFully(static_cast<const std::uint8_t*>(buffer), count, offset,
                         [fd](const void* at, std::size_t left, off_t from) {
                             return fileAccess().writeAt(fd, at, left, from);
                         });
}

SignalHold::SignalHold() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
        sigaddset(&blocked, signal);
    }
    held_ = ::sigprocmask(SIG_BLOCK, &blocked, &saved_) == 0;
}

SignalHold::~SignalHold() {
    if (held_) {
        ::sigprocmask(SIG_SETMASK, &saved_, nullptr);
    }
}

}  // namespace orbitrant
