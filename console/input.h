#pragma once
// Key and line input, the tone and the pause, on a console.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/keys.h"

namespace orbitrant {

// The next key press (console/keys.h).
Key readKey(Console& console);
// Consumes one key press.
void waitKey(Console& console);
// Reads and echoes a line of at most capacity - 1 bytes (capacity 1 to 255).
// Enter ends it; Backspace and Left arrow take back the last byte; other
// extended keys are ignored; any other byte, ESC included, is taken.
std::string readLine(Console& console, int capacity);
// A short tone (250 Hz for 100 ms).
void beep(Console& console);
// Waits; keys typed meanwhile stay pending.
void pause(Console& console, int milliseconds);

// A typed number read as a signed decimal: leading white space skipped, one
// optional sign, digits up to the first other character, 0 without digits.
// `outOfRange` is set when the digits leave the signed 32-bit range; `value`
// is then 0.
struct TypedNumber {
    std::int32_t value = 0;
    bool outOfRange = false;
};
TypedNumber parseTypedNumber(std::string_view text);

}  // namespace orbitrant
