#include "store/file_replace.h"

#include <cerrno>

#include "store/new_file.h"

namespace orbitrant {

namespace {

// The error of a call that reported none: an I/O error.
int codeOrIo(int code) { return code != 0 ? code : EIO; }

}  // namespace

std::optional<FileFailure> replaceFile(FileAccess& files, const TemporaryName& temporary,
                                       const std::string& finalName, const std::function<bool(FileHandle)>& fill,
                                       const FileStatus& like) {
    errno = 0;
    const std::optional<NewFile> made = createNewFile(files, temporary.folder, temporary.prefix, temporary.suffix);
    if (!made) return FileFailure{newFileForm(temporary.folder, temporary.prefix, temporary.suffix), codeOrIo(errno)};
    files.copyOwnership(made->handle, like);
    errno = 0;
    bool done = fill(made->handle);
    done = done && files.sync(made->handle) == 0;
    int code = errno;
    if (files.close(made->handle) != 0 && done) {
        done = false;
        code = errno;
    }
    std::optional<FileFailure> failure;
    if (!done) {
        failure = FileFailure{made->name, codeOrIo(code)};
    } else if (files.rename(made->name, finalName) != 0) {
        failure = FileFailure{finalName, codeOrIo(errno)};
    }
    if (failure) {
        files.remove(made->name);
        return failure;
    }
    // The rename is done; a failed directory sync only weakens its
    // durability against a power cut, which the operator cannot mend.
    files.syncDirectory();
    return std::nullopt;
}

}  // namespace orbitrant
