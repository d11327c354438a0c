/*
 * Copies the working directory's name out of the buffer that getcwd allocates for a null argument,
 * then frees it.
 */
#include "store/directory_name.h"

#include <unistd.h>

#include <cstdlib>

namespace orbitrant {

std::string currentDirectoryName() {
    char* name = ::getcwd(nullptr, 0);
    if (name == nullptr) return "this directory";
    std::string result = name;
    std::free(name);
    return result;
}

}  // namespace orbitrant
