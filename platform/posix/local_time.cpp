/*
 * Converts a time to local calendar fields, all zero on failure.
 */
#include "platform/local_time.h"

namespace orbitrant {

std::tm localTime(std::time_t when) {
    std::tm local{};
    if (::localtime_r(&when, &local) == nullptr) return std::tm{};
    return local;
}

}  // namespace orbitrant
