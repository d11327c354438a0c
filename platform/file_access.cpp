#include "platform/file_access.h"

#include <algorithm>
#include <cerrno>

#include "platform/ascii.h"

namespace orbitrant {

namespace {

// Moves `count` bytes at `offset` with `transfer`, continuing after short
// transfers and interruptions; true when all were moved.
template <typename Byte, typename Transfer>
bool transferFully(Byte* at, std::size_t count, std::int64_t offset, Transfer transfer) {
    while (count > 0) {
        const std::int64_t moved = transfer(at, count, offset);
        if (moved < 0 && errno == EINTR) continue;
        if (moved <= 0) return false;
        at += moved;
        count -= static_cast<std::size_t>(moved);
        offset += moved;
    }
    return true;
}

}  // namespace

std::string resolveFileName(FileAccess& files, std::string_view upperName) {
    std::vector<std::string> names = files.listDirectory("");
    if (std::find(names.begin(), names.end(), upperName) != names.end()) return std::string(upperName);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (equalIgnoringAsciiCase(name, upperName)) return name;
    }
    return std::string(upperName);
}

FileHandle openRegularFile(FileAccess& files, const std::string& name, OpenMode mode) {
    const FileHandle file = files.open(name, mode);
    if (file == kNoFile) return kNoFile;
    const std::optional<FileStatus> status = files.status(file);
    if (!status || !status->isRegular()) {
        const int error = !status ? errno : status->kind == FileKind::directory ? EISDIR : EINVAL;
        files.close(file);
        errno = error;
        return kNoFile;
    }
    return file;
}

bool readFully(FileAccess& files, FileHandle file, void* buffer, std::size_t count, std::int64_t offset) {
    return transferFully(static_cast<std::uint8_t*>(buffer), count, offset,
                         [&](void* at, std::size_t left, std::int64_t from) { return files.readAt(file, at, left, from); });
}

bool writeFully(FileAccess& files, FileHandle file, const void* buffer, std::size_t count, std::int64_t offset) {
    return transferFully(static_cast<const std::uint8_t*>(buffer), count, offset,
                         [&](const void* at, std::size_t left, std::int64_t from) {
                             return files.writeAt(file, at, left, from);
                         });
}

}  // namespace orbitrant
