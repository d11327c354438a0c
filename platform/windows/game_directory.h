#pragma once
// The game directory of a run on Windows: the current directory, then each
// -C directory entered in turn.

#include <string>
#include <vector>

#include "platform/game_directory.h"

namespace orbitrant {

// The absolute name (UTF-8) of the directory that `directories` lead to from
// the current one, each relative to the one before; or the first of them
// that cannot be entered.
DirectoryResult<std::string> enterDirectories(const std::vector<std::string>& directories);

}  // namespace orbitrant
