#pragma once
// Key and line input, the tone and the pause, on a console.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace orbitrant {

// One key press: an ordinary key's code, or an extended key's scan code.
struct Key {
    int code = 0;      // 1-255 for an ordinary key; keys::extended for an extended one
    int scanCode = 0;  // the extended key's scan code

    bool isExtended() const { return code == keys::extended; }
    // Whether this is the extended key of `scan`.
    bool isExtendedKey(int scan) const { return isExtended() && scanCode == scan; }
};

// One key press, an extended key whole (its 0 and its scan code).
Key readKey(Console& console);
// A key code with a-z turned into A-Z; every other code as it is.
inline int upperCase(int code) { return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code; }
// Consumes one key press, an extended key whole.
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
