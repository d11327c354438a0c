#pragma once
// The calendar: the local date and time of a moment, as the system's time
// zone gives it (log lines are stamped with it).

#include <ctime>

namespace orbitrant {

// The local time of `when`; all fields zero when the system cannot say.
std::tm localTime(std::time_t when);

}  // namespace orbitrant
