#pragma once
// The clock of the system: the steady clock of the standard library, and a
// sleep of the thread for a pause.

#include "platform/clock.h"

namespace orbitrant {

class SystemClock final : public Clock {
public:
    TimePoint now() override;
    void pause(std::chrono::milliseconds duration) override;
};

}  // namespace orbitrant
