#pragma once
// Holding the signals that end the program (an interrupt, a terminate, a
// hang-up, a quit, a stop from the terminal) while a write is in progress,
// so that it is finished before the program ends.

#include <array>
#include <cstddef>

namespace orbitrant {

// The ending signals are held while one of these lives; on its end those
// that came meanwhile take effect.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    bool held_ = false;
    // What was held before, in the system's own form.
    alignas(8) std::array<std::byte, 128> saved_{};
};

}  // namespace orbitrant
