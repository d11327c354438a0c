#pragma once
// A new file of the program's own in the game directory (a temporary file, a
// journal), made where another account may have put files of its own: it is
// created new and exclusive, never through a symbolic link, under a name with
// a random part that no other program can foresee, and made again under
// another such name when one of that name exists already. Nothing that stands
// under a name of that form is opened, followed or replaced by the creation.

#include <string>
#include <string_view>
#include <vector>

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

// Gives the open file `file` a second name of that form in `folder`, made
// again under another such name when one of that name exists already: the
// name, or why it cannot be given (FailureKind::notSupported where the file
// system gives no second names).
FileResult<std::string> linkUnderNewName(FileAccess& files, FileHandle file, const std::string& folder,
                                         std::string_view prefix, std::string_view suffix);

// Whether `name` (without a folder) has the form that createNewFile() gives
// with `prefix` and `suffix`.
bool isNewFileName(std::string_view name, std::string_view prefix, std::string_view suffix);

// The form of those names, as a line names one that could not be made
// ("settings/ZORVELIX.*.TMP").
std::string newFileForm(const std::string& folder, std::string_view prefix, std::string_view suffix);

// Removes from the game directory what killed runs left under names of the
// form: regular files (never a link, a FIFO or a directory) that the account
// the program works as made. Anything else under such a name is left as it
// is. `names`: the game directory's, listed once for every form that a
// caller looks for. The caller holds what keeps every live run from such
// files meanwhile (the exclusive lock on the whole planet file, which every
// run that makes them holds while they exist).
void removeLeftNewFiles(FileAccess& files, const std::vector<std::string>& names, std::string_view prefix,
                        std::string_view suffix);

}  // namespace orbitrant
