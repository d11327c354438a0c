#pragma once
// A new file of the program's own in the game directory (a temporary file, a
// journal), made where another account may have put files of its own: it is
// created new and exclusive, never through a symbolic link, under a name with
// a random part that no other program can foresee, and made again under
// another such name when one of that name exists already. Nothing that stands
// under a name of that form is opened, followed or replaced by the creation.

#include <string>
#include <string_view>

#include "platform/file_access.h"

namespace orbitrant {

struct NewFile {
    FileHandle handle = kNoFile;
    std::string name;  // as it was created, the folder included
};

// Creates `folder` + `prefix` + 16 hexadecimal digits + `suffix` (`folder`
// empty, for the game directory, or ending in '/'), open for reading and
// writing, readable and writable by the running user alone. The file, or
// why it cannot be made (FailureKind::exists when name after name was
// taken).
FileResult<NewFile> createNewFile(FileAccess& files, const std::string& folder, std::string_view prefix,
                                  std::string_view suffix);

// Whether `name` (without a folder) has the form that createNewFile() gives
// with `prefix` and `suffix`.
bool isNewFileName(std::string_view name, std::string_view prefix, std::string_view suffix);

}  // namespace orbitrant
