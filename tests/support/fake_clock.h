#pragma once
// A clock for tests: its time moves only when a pause lets it pass, so that
// a bounded wait is run through without sleeping.

#include <chrono>
#include <functional>

#include "platform/clock.h"

namespace orbitrant {

class FakeClock final : public Clock {
public:
    TimePoint now() override { return now_; }
    void pause(std::chrono::milliseconds duration) override {
        now_ += duration;
        ++pauses_;
        if (onPause) onPause(pauses_);
    }

    // The time that pauses let pass since the clock was made.
    std::chrono::milliseconds elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - TimePoint{});
    }
    int pauses() const { return pauses_; }

    // Called after each pause with the number of pauses so far.
    std::function<void(int)> onPause;

private:
    TimePoint now_{};
    int pauses_ = 0;
};

}  // namespace orbitrant
