/*
 * Converts through localtime_s into the caller's own tm; a failed conversion yields all zeros.
 */
#include "platform/local_time.h"

namespace orbitrant {

std::tm localTime(std::time_t when) {
    std::tm local{};
    if (::localtime_s(&local, &when) != 0) return std::tm{};
    return local;
}

}  // namespace orbitrant
