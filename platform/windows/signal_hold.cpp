#include "platform/signal_hold.h"

namespace orbitrant {

SignalHold::SignalHold() = default;
SignalHold::~SignalHold() = default;

}  // namespace orbitrant
