/*
 * Puts the data layer's file calls behind one replaceable object whose default is a set of thin
 * POSIX wrappers. resolveFileName(), readFully() and writeFully() look that object up through
 * fileAccess() on each use, so whatever setFileAccess() installed serves them at once. The two
 * transfer loops turn short reads and writes into a plain success or failure. SignalHold stands
 * apart and changes the signal mask directly, whichever access is in force.
 */
#include "data/file_access.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FileAccess::isRegularFile(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

namespace {

class PosixFileAccess final : public FileAccess {
public:
    int open(const std::string& path, int flags, mode_t mode) override {
        int fd;
        // A signal that interrupts the call is not a failure, so the open is tried again.
        do {
            fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        return fd;
    }

    // Not repeated after EINTR: Linux has released the descriptor by then, and its number may
    // already belong to another file.
    int close(int fd) override { return ::close(fd); }

    off_t size(int fd) override {
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            return -1;
        }
        return status.st_size;
    }

    ssize_t readAt(int fd, void* buffer, std::size_t count, off_t offset) override {
        return ::pread(fd, buffer, count, offset);
    }

    ssize_t writeAt(int fd, const void* buffer, std::size_t count, off_t offset) override {
        return ::pwrite(fd, buffer, count, offset);
    }

    ssize_t read(int fd, void* buffer, std::size_t count) override { return ::read(fd, buffer, count); }

    int sync(int fd) override { return ::fsync(fd); }

    int rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str());
    }

    int remove(const std::string& path) override { return ::unlink(path.c_str()); }

    std::vector<std::string> listDirectory() override {
        std::vector<std::string> names;
        DIR* directory = ::opendir(".");
        // An unreadable directory gives an empty list, so resolveFileName() falls back to the
        // upper-case name.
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

// Not owned: nothing here deletes it, so an installed object must outlive its use.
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
    // readdir() promises no order; sorting makes the choice among several spellings repeatable. Of
    // "Twplan.dat" and "twplan.dat" the first wins, since 'T' sorts before 't'.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (sameIgnoringCase(name, upperName)) {
            return name;
        }
    }
    return std::string(upperName);
}

bool readFully(int fd, void* buffer, std::size_t count, off_t offset) {
    auto* at = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t moved = fileAccess().readAt(fd, at, count, offset);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        // Zero means end of file, so a range reaching past it fails instead of looping for ever.
        if (moved <= 0) {
            return false;
        }
        // After 120 of 300 bytes at offset 100, the next call asks for 180 at offset 220.
        at += moved;
        count -= static_cast<std::size_t>(moved);
        offset += moved;
    }
    return true;
}

bool writeFully(int fd, const void* buffer, std::size_t count, off_t offset) {
    const auto* at = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t moved = fileAccess().writeAt(fd, at, count, offset);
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

SignalHold::SignalHold() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
        sigaddset(&blocked, signal);
    }
    held_ = ::sigprocmask(SIG_BLOCK, &blocked, &saved_) == 0;
}

SignalHold::~SignalHold() {
    // Putting the saved mask back, rather than unblocking the five signals, keeps an enclosing
    // hold in force.
    if (held_) {
        ::sigprocmask(SIG_SETMASK, &saved_, nullptr);
    }
}
