#pragma once
// Switches as Windows operators type them: a slash and a letter, in either
// case. The Windows program reads them as the options they stand for before
// the command line is read (app/command_line.h); a slashed argument that
// stands for none is an unknown option there, as "-x" is.

#include <optional>
#include <string>
#include <vector>

namespace orbitrant {

// `arguments` (argv[0] first, left as it is) with /C, /H, /V and /? (letters
// in either case) made -C, -h, -V and --help. The word after -C, /C or
// --directory is the directory, and everything after "--" an argument: they
// are left as they are.
std::vector<std::string> dashSwitches(std::vector<std::string> arguments);

// The usage error of the first switch in `arguments` (as typed, argv[0]
// first) that is wrong the Windows way, naming it as the operator typed it:
// an argument that begins with '/' and is none of /C, /H, /V and /? ("/X",
// "/help", "/C:D:\TW2" are unknown options), or /C with no directory after
// it. None when every switch is right; the directory after -C, /C or
// --directory and what follows "--" are no switches.
std::optional<std::string> slashSwitchProblem(const std::vector<std::string>& arguments);

}  // namespace orbitrant
