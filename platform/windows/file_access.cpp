#include "platform/windows/file_access.h"

#include <cerrno>

namespace orbitrant {

WindowsFileAccess::WindowsFileAccess(const std::string& directory) : directory_(directory) {}
WindowsFileAccess::~WindowsFileAccess() = default;

FileHandle WindowsFileAccess::open(const std::string&, OpenMode) {
    errno = ENOSYS;
    return kNoFile;
}
int WindowsFileAccess::close(FileHandle) { return 0; }
std::optional<FileStatus> WindowsFileAccess::status(FileHandle) {
    errno = ENOSYS;
    return std::nullopt;
}
std::optional<FileStatus> WindowsFileAccess::statusOf(const std::string&) {
    errno = ENOSYS;
    return std::nullopt;
}
std::int64_t WindowsFileAccess::readAt(FileHandle, void*, std::size_t, std::int64_t) { return -1; }
std::int64_t WindowsFileAccess::writeAt(FileHandle, const void*, std::size_t, std::int64_t) { return -1; }
std::int64_t WindowsFileAccess::read(FileHandle, void*, std::size_t) { return -1; }
std::size_t WindowsFileAccess::writeRecords(FileHandle, std::span<const RecordWrite>) { return 0; }
int WindowsFileAccess::sync(FileHandle) { return -1; }
int WindowsFileAccess::syncDirectory() { return 0; }
int WindowsFileAccess::rename(const std::string&, const std::string&) { return -1; }
int WindowsFileAccess::link(const std::string&, const std::string&) { return -1; }
int WindowsFileAccess::remove(const std::string&) { return -1; }
int WindowsFileAccess::copyOwnership(FileHandle, const FileStatus&) { return 0; }
int WindowsFileAccess::tryLock(FileHandle, LockKind, ByteRange) { return -1; }
int WindowsFileAccess::unlock(FileHandle, ByteRange) { return -1; }
std::vector<std::string> WindowsFileAccess::listDirectory(const std::string&) { return {}; }
std::optional<std::string> WindowsFileAccess::followLinks(const std::string& name) { return name; }

}  // namespace orbitrant
