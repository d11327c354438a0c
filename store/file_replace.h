#pragma once
// Replacing a file of the game directory whole: the new contents go to a
// temporary file beside it, which is made durable and then renamed over the
// old name, and the directory is made durable after the rename. A reader, a
// crash or a full disk finds the old file or the new one, never a part.

#include <functional>
#include <string>

#include "platform/file_access.h"

namespace orbitrant {

enum class TemporaryName {
    ours,    // the temporary file's name is this program's alone: an old file under it is replaced
    shared,  // other runs may use the name at the same time: created only if no file of that name exists
};

// Writes the new file through `fill` (given the temporary file's handle; the
// failure of a write) under `tempName`, then renames it to `finalName`. On
// any failure the temporary file is removed, `finalName` is left as it was,
// and the first call that failed is answered. The new file takes the owner, group and permissions of
// `like` (the game's planet file), as far as the running user may give
// them, so that a run as root leaves no file that the game's user cannot
// write.
FileResult<> replaceFile(FileAccess& files, const std::string& tempName, const std::string& finalName,
                         const std::function<FileResult<>(FileHandle)>& fill, const FileStatus& like,
                         TemporaryName temporary = TemporaryName::ours);

}  // namespace orbitrant
