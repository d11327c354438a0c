/*
 * Reads a monotonic clock, which wall-clock changes leave alone, and sleeps the calling thread.
 */
#include "platform/system_clock.h"

#include <thread>

namespace orbitrant {

Clock::TimePoint SystemClock::now() { return std::chrono::steady_clock::now(); }

void SystemClock::pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace orbitrant
