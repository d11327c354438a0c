#pragma once
// The directory the program works in, as the operator is told of it.

#include <string>

namespace orbitrant {

// The absolute name of the current directory, or "this directory" when it
// cannot be had.
std::string currentDirectoryName();

}  // namespace orbitrant
