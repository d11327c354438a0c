/*
 * Builds operations that finish or fail as a whole out of single FileAccess calls, which may come
 * up short, be interrupted or open something other than a regular file. Reading and writing share
 * one loop and differ only in the transfer passed in and in the failure that stands for no
 * progress. No state is kept between calls, and a handle returned by openRegularFile is the
 * caller's to close.
 */
#include "platform/file_access.h"

#include <algorithm>

#include "platform/ascii.h"

namespace orbitrant {

namespace {

// Moves `count` bytes at `offset` with `transfer`, continuing after short
// transfers and interruptions; `stopped` is the failure of a transfer that
// moves nothing.
template <typename Byte, typename Transfer>
FileResult<> transferFully(FileAccess& files, FileHandle file, Byte* at, std::size_t count, std::int64_t offset,
                           Transfer transfer, FailureKind stopped) {
    // A count of 0 is done without any transfer. After a failure, the bytes already moved stay
    // moved, so a failed write can leave its first part in the file.
    while (count > 0) {
        const FileResult<std::size_t> moved = transfer(at, count, offset);
        if (!moved) {
            if (moved.failure().is(FailureKind::interrupted)) continue;
            return moved.failure();
        }
        // Without this stop, a transfer that keeps moving nothing would loop forever.
        if (*moved == 0) return FileFailure::of(stopped, files.nameOf(file));
        // With 10 bytes wanted at offset 100 and 4 moved, the next round asks for 6 at offset 104.
        at += *moved;
        count -= *moved;
        offset += static_cast<std::int64_t>(*moved);
    }
    return {};
}

}  // namespace

std::string resolveFileName(FileAccess& files, std::string_view upperName) {
    // A directory that cannot be listed gives the upper-case name.
    std::vector<std::string> names = files.listDirectory("").valueOr({});
    if (std::find(names.begin(), names.end(), upperName) != names.end()) return std::string(upperName);
    // Sorted so that the choice among names differing only in case does not hang on the listing's
    // order: TWPLAN.dat is taken before twplan.dat.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (equalIgnoringAsciiCase(name, upperName)) return name;
    }
    return std::string(upperName);
}

FileResult<FileHandle> openRegularFile(FileAccess& files, const std::string& name, OpenMode mode) {
    const FileResult<FileHandle> file = files.open(name, mode);
    if (!file) return file;
    const FileResult<FileStatus> status = files.status(*file);
    // From here on the handle is not handed out, so it is closed below; the result of that close
    // is dropped to keep the first failure.
    if (status && status->isRegular()) return file;
    // The failure of the status, or the kind that the file is not.
    FileFailure failure = !status ? status.failure()
                                  : FileFailure::of(status->kind == FileKind::directory ? FailureKind::isDirectory
                                                                                        : FailureKind::notRegular,
                                                    name);
    (void)files.close(*file);
    return failure;
}

FileResult<> readFully(FileAccess& files, FileHandle file, void* buffer, std::size_t count, std::int64_t offset) {
    return transferFully(
        files, file, static_cast<std::uint8_t*>(buffer), count, offset,
        [&](void* at, std::size_t left, std::int64_t from) { return files.readAt(file, at, left, from); },
        FailureKind::pastEnd);
}

FileResult<> writeFully(FileAccess& files, FileHandle file, const void* buffer, std::size_t count,
                        std::int64_t offset) {
    return transferFully(
        files, file, static_cast<const std::uint8_t*>(buffer), count, offset,
        [&](const void* at, std::size_t left, std::int64_t from) { return files.writeAt(file, at, left, from); },
        FailureKind::io);
}

}  // namespace orbitrant
