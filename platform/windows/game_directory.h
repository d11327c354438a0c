#pragma once
// The game directory of a run on Windows: the current directory, then each
// -C directory entered in turn.

#include <optional>
#include <string>
#include <vector>

namespace orbitrant {

// The absolute name (UTF-8) of the directory that `directories` lead to from
// the current one, each relative to the one before; nothing, with the line
// that says why in `problem`, when one of them cannot be entered.
std::optional<std::string> enterDirectories(const std::vector<std::string>& directories, std::string& problem);

}  // namespace orbitrant
