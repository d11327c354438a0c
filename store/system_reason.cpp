#include "store/system_reason.h"

#include <cerrno>
#include <cstring>

namespace orbitrant {

std::string systemReason(int error) {
    if (error == EINVAL) return "Not a regular file";
    return std::strerror(error);
}

}  // namespace orbitrant
