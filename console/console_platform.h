#pragma once
// The console's seam to the machine under it, in the console's own terms:
// it shows cells, hands over keys, sounds tones and waits. A real terminal
// (platform/posix/terminal_platform.h), a plain line log for unattended runs
// (console/plain_platform.h) and a scripted stand-in for tests
// (tests/support/scripted_platform.h) implement it; another system's console
// implements it the same way and changes nothing above.

#include <string_view>

#include "console/cells.h"
#include "console/keys.h"
#include "console/log_line.h"

namespace orbitrant {

class ConsolePlatform {
public:
    virtual ~ConsolePlatform() = default;
    // Bring the display up to date with the model. The cursor is given in
    // screen coordinates, 1-based.
    virtual void present(const ScreenCells& cells, int column, int row) = 0;
    // The next key press, waiting if none is pending.
    virtual Key readKey() = 0;
    // Byte 7 was written.
    virtual void bell() = 0;
    virtual void toneOn(int hertz) = 0;
    virtual void toneOff() = 0;
    // Returns after the time; keys typed meanwhile stay pending.
    virtual void wait(int milliseconds) = 0;
    // Keys typed from startDroppingKeys() until stopDroppingKeys() are
    // dropped, so that none of them acts on what the operator has not seen
    // yet (what shows meanwhile, a wait for the game's lock, asks for no
    // key); those typed before stay pending. A platform without typed keys
    // has nothing to drop.
    virtual void startDroppingKeys() {}
    virtual void stopDroppingKeys() {}
    // Text inserted through the ConsoleStream, as it was inserted. A platform
    // without a screen (a log) shows these as lines; others ignore them.
    virtual void noteText(std::string_view /*text*/) {}
    // A one-line report for the operator that must outlive the screen (an
    // unattended run that failed, was busy, or did something on its own):
    // shown on the error output, after the terminal has been given back, as
    // a log line of the given severity (console/log_line.h).
    virtual void problem(Severity /*severity*/, std::string_view /*line*/) {}
};

}  // namespace orbitrant
