#pragma once
// The game directory that -C names, opened once by main.

#include <string>
#include <vector>

#include "platform/game_directory.h"

namespace orbitrant {

// The game directory: each of `directories` entered in turn, each relative
// to the one before, from the current directory (which stays as it is), with
// the rules of chdir(2). Its descriptor (the current directory's when none
// is given), or the first that cannot be entered.
DirectoryResult<int> enterDirectories(const std::vector<std::string>& directories);

}  // namespace orbitrant
