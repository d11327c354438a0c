#pragma once
// Switches as Windows operators type them: a slash and a letter, in either
// case. The Windows program reads them as the options they stand for before
// the command line is read (app/command_line.h).

#include <string>
#include <vector>

namespace orbitrant {

// `arguments` (argv[0] first, left as it is) with /C, /H, /V and /? (letters
// in either case) made -C, -h, -V and --help. The word after -C, /C or
// --directory is the directory, and everything after "--" an argument: they
// are left as they are.
std::vector<std::string> dashSwitches(std::vector<std::string> arguments);

}  // namespace orbitrant
