#pragma once
// A console platform that takes a whole screen for the program's run: a
// terminal (platform/posix/terminal_platform.h) or a Windows console
// (platform/windows/console_platform.h). Started before the first screen
// and stopped after the last, it gives back the screen, modes, colours and
// cursor the program found.

#include <cstdint>

#include "console/console_platform.h"

namespace orbitrant {

class ScreenPlatform : public ConsolePlatform {
public:
    // Takes the screen. False, with nothing changed, when there is none to
    // take (the output is not a terminal or console, or it refused).
    virtual bool start() = 0;
    // Gives the screen back, then writes the problem lines on the error
    // output. Idempotent.
    virtual void stop() = 0;
    // Where the cursor stood at start (1,1 when it is not known), within
    // 80x25, and the attribute the model starts with.
    virtual int startColumn() const = 0;
    virtual int startRow() const = 0;
    virtual std::uint8_t startAttribute() const = 0;
};

}  // namespace orbitrant
