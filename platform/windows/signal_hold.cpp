#include "platform/signal_hold.h"

#include "platform/windows/ending_events.h"

namespace orbitrant {

// On Windows the ending events are the console's control events: their
// handler waits for every hold to end (platform/windows/ending_events.h).
SignalHold::SignalHold() {
    installEndingHandlers();
    holdEndingEvents();
    held_ = true;
}

SignalHold::~SignalHold() {
    if (held_) releaseEndingEvents();
}

}  // namespace orbitrant
