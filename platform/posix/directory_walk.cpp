#include "platform/posix/directory_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <utility>

#include "platform/posix/file_access.h"
#include "platform/posix/system_failure.h"

namespace orbitrant {

namespace {

// As many links as the kernel follows in one name before it says ELOOP.
constexpr int kMostLinks = 40;

// A directory the walk stands in: its descriptor (owned), whose it is, and
// its name as the walk came to it.
class Place {
public:
    Place() = default;
    Place(int fd, std::uint32_t owner, std::string shown) : fd_(fd), owner_(owner), shown_(std::move(shown)) {}
    ~Place() {
        if (fd_ >= 0) ::close(fd_);
    }
    Place(Place&& other) noexcept { *this = std::move(other); }
    Place& operator=(Place&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
            owner_ = other.owner_;
            shown_ = std::move(other.shown_);
        }
        return *this;
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    int fd() const { return fd_; }
    std::uint32_t owner() const { return owner_; }
    const std::string& shown() const { return shown_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
    std::uint32_t owner_ = 0;
    std::string shown_;
};

// The names of `path`, without empty ones and ".".
std::deque<std::string> namesOf(const std::string& path) {
    std::deque<std::string> names;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const std::size_t slash = path.find('/', begin);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        std::string name = path.substr(begin, end - begin);
        if (!name.empty() && name != ".") names.push_back(std::move(name));
        begin = end + 1;
    }
    return names;
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The directory of descriptor `fd` (taken over) as a place named `shown`;
// the failure, named `failedName`, when it is no directory.
Expected<Place, FileFailure> placeOf(int fd, std::string shown, const std::string& failedName) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const FileFailure failure = lastFailure(failedName);
        ::close(fd);
        return failure;
    }
    if (!S_ISDIR(info.st_mode)) {
        ::close(fd);
        return failureOfErrno(ENOTDIR, failedName);
    }
    return Place(fd, static_cast<std::uint32_t>(info.st_uid), std::move(shown));
}

Expected<Place, FileFailure> rootPlace(const std::string& failedName) {
    const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return lastFailure(failedName);
    return placeOf(fd, "/", failedName);
}

// The target of the symbolic link of descriptor `link` (an O_PATH one).
Expected<std::string, FileFailure> linkTarget(int link, const std::string& failedName) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(link, "", target.data(), target.size());
        if (length < 0) return lastFailure(failedName);
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        if (target.size() >= 65536) return failureOfErrno(ENAMETOOLONG, failedName);
        target.resize(target.size() * 2);
    }
}

// Where the walk of one name stopped.
struct StepStopped {
    std::optional<FileFailure> failure;
    std::optional<UnsafeStep> unsafe;
};

StepStopped unsafeOut(const Place& from, std::uint32_t toUser) {
    return StepStopped{std::nullopt, UnsafeStep{from.shown(), from.owner(), toUser}};
}

// Walks the directory `name`, relative to `from` (or from / when it is
// absolute), a name at a time: the directory reached, or why not (a
// failure named `name`, or an unsafe step).
Expected<Place, StepStopped> walkOne(Place from, const std::string& name) {
    // An empty name is no directory, as chdir(2) says.
    if (name.empty()) return StepStopped{failureOfErrno(ENOENT, name), std::nullopt};
    Place at = std::move(from);
    if (name.front() == '/') {
        // A name given as absolute starts at / whatever the directory before.
        Expected<Place, FileFailure> top = rootPlace(name);
        if (!top) return StepStopped{top.failure(), std::nullopt};
        at = std::move(*top);
    }
    std::deque<std::string> names = namesOf(name);
    int links = 0;
    while (!names.empty()) {
        const std::string next = std::move(names.front());
        names.pop_front();
        const int fd = ::openat(at.fd(), next.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return StepStopped{lastFailure(name), std::nullopt};
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            const FileFailure failure = lastFailure(name);
            ::close(fd);
            return StepStopped{failure, std::nullopt};
        }
        if (S_ISLNK(info.st_mode)) {
            const Expected<std::string, FileFailure> target = linkTarget(fd, name);
            ::close(fd);
            if (!target) return StepStopped{target.failure(), std::nullopt};
            if (++links > kMostLinks) return StepStopped{failureOfErrno(ELOOP, name), std::nullopt};
            if (target->empty()) return StepStopped{failureOfErrno(ENOENT, name), std::nullopt};
            std::deque<std::string> ahead = namesOf(*target);
            names.insert(names.begin(), ahead.begin(), ahead.end());
            if (target->front() == '/') {
                // The link leads on from /: a step out of its directory.
                Expected<Place, FileFailure> top = rootPlace(name);
                if (!top) return StepStopped{top.failure(), std::nullopt};
                if (!isSafeStep(at.owner(), top->owner())) return unsafeOut(at, top->owner());
                at = std::move(*top);
            }
            continue;
        }
        Expected<Place, FileFailure> entered = placeOf(fd, joined(at.shown(), next), name);
        if (!entered) return StepStopped{entered.failure(), std::nullopt};
        if (!isSafeStep(at.owner(), entered->owner())) return unsafeOut(at, entered->owner());
        at = std::move(*entered);
    }
    return at;
}

}  // namespace

bool isSafeStep(std::uint32_t fromUser, std::uint32_t toUser) { return fromUser == 0 || fromUser == toUser; }

std::string unsafeStepLine(const UnsafeStep& step, const std::string& directoryName, const std::string& fromName,
                           const std::string& toName, bool toAnAccount) {
    std::string line = "orbitrant: " + directoryName + ": the way there leaves " + step.folder + ", a directory of " +
                       fromName + "'s, for one of " + toName + "'s; " + fromName +
                       " could change where it leads, so root does not take it: make " + step.folder +
                       " root's, or give -C a way through root's directories";
    // Running as the account whose directory it is would need no such way,
    // where there is an account to run as.
    if (toAnAccount && step.toUser != 0) line += ", or run Orbitrant as " + toName;
    return line + "; nothing was done";
}

Expected<int, WalkStopped> walkToDirectories(const std::vector<std::string>& directories,
                                             const std::string& currentName) {
    // The current directory as it is, as the program would find it without -C.
    const int current = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (current < 0) return WalkStopped{DirectoryFailure{true, lastFailure(".")}, std::nullopt};
    Expected<Place, FileFailure> start = placeOf(current, currentName, ".");
    if (!start) return WalkStopped{DirectoryFailure{true, start.failure()}, std::nullopt};
    Place at = std::move(*start);
    for (std::size_t i = 0; i < directories.size(); ++i) {
        Expected<Place, StepStopped> walked = walkOne(std::move(at), directories[i]);
        if (!walked) {
            const StepStopped& stopped = walked.failure();
            if (stopped.unsafe) return WalkStopped{std::nullopt, stopped.unsafe};
            return WalkStopped{DirectoryFailure{false, *stopped.failure}, std::nullopt};
        }
        at = std::move(*walked);
        // Each directory before the last is entered as the running account;
        // the last one's right to be searched is left to the caller.
        if (i + 1 < directories.size()) {
            if (const FileResult<> searchable = checkSearchable(at.fd(), directories[i]); !searchable) {
                return WalkStopped{DirectoryFailure{false, searchable.failure()}, std::nullopt};
            }
        }
    }
    return at.release();
}

}  // namespace orbitrant
