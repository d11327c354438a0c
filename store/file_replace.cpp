#include "store/file_replace.h"

#include "store/new_file.h"

namespace orbitrant {

FileResult<> replaceFile(FileAccess& files, const TemporaryName& temporary, const std::string& finalName,
                         const std::function<FileResult<>(FileHandle)>& fill, const FileStatus& like) {
    const FileResult<NewFile> made = createNewFile(files, temporary.folder, temporary.prefix, temporary.suffix);
    if (!made) {
        // No name was made: the form of the names tried is the one said.
        return made.failure().namedAs(newFileForm(temporary.folder, temporary.prefix, temporary.suffix));
    }
    (void)files.copyOwnership(made->handle, like);
    // The first failure is the one said.
    FileResult<> done = fill(made->handle);
    if (done) done = files.sync(made->handle);
    const FileResult<> closed = files.close(made->handle);
    if (done) done = closed;
    if (done) done = files.rename(made->name, finalName);
    if (!done) {
        (void)files.remove(made->name);
        return done;
    }
    // The rename is done; a failed directory sync only weakens its
    // durability against a power cut, which the operator cannot mend.
    (void)files.syncDirectory();
    return {};
}

}  // namespace orbitrant
