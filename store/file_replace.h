#pragma once
// Replacing a file of the game directory whole: the new contents go to a
// temporary file beside it, which is made durable and then renamed over the
// old name, and the directory is made durable after the rename. A reader, a
// crash or a full disk finds the old file or the new one, never a part.
//
// The temporary file is made new and exclusive under a name with a random
// part (store/new_file.h), never through a link and never over what stands
// under a name already, so that nothing another account put in the
// directory is opened, followed or replaced; its owner, group and
// permissions are set on the open file, never through a name.

#include <functional>
#include <string>
#include <string_view>

#include "platform/file_access.h"

namespace orbitrant {

// Where a temporary file goes and the form of its name: `folder` (empty for
// the game directory, else ending in '/'), then `prefix`, 16 random
// hexadecimal digits and `suffix`.
struct TemporaryName {
    std::string folder;
    std::string_view prefix;
    std::string_view suffix;
};

// Writes the new file through `fill` (given the temporary file's handle; the
// failure of a write) into a temporary file of the form `temporary`, then
// renames it to `finalName`. On any failure the temporary file is removed,
// `finalName` is left as it was, and the first call that failed is answered,
// naming the file it failed on: the temporary file (its form when it could
// not be made) or, for the rename, `finalName`. The new file takes the owner,
// group and read and write permissions of `like` (the game's planet file),
// as far as the running user may give them, so that a run as root leaves no
// file that the game's user cannot write.
FileResult<> replaceFile(FileAccess& files, const TemporaryName& temporary, const std::string& finalName,
                         const std::function<FileResult<>(FileHandle)>& fill, const FileStatus& like);

}  // namespace orbitrant
