#pragma once
// The game directory that -C names, as each system's entry point enters it
// (platform/posix/game_directory.h, platform/windows/game_directory.h): what
// it answers when a directory on the way cannot be entered.

#include "platform/file_failure.h"

namespace orbitrant {

struct DirectoryFailure {
    // The directory the program was started in could not be taken itself;
    // otherwise `failure` names the directory of -C that could not be
    // entered, as it was given.
    bool current = false;
    FileFailure failure;
};

template <typename T>
using DirectoryResult = Expected<T, DirectoryFailure>;

}  // namespace orbitrant
