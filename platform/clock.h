#pragma once
// The time, behind a seam: waits that are bounded in time take it from a
// Clock, so that tests can run them on a clock of their own, without
// sleeping.

#include <chrono>

namespace orbitrant {

class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    // A steady time: never set back, for measuring waits.
    virtual TimePoint now() = 0;
    // Lets `duration` pass.
    virtual void pause(std::chrono::milliseconds duration) = 0;
};

}  // namespace orbitrant
