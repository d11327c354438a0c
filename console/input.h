#pragma once
// Key and line input, the tone and the pause, on the one console.

#include <cstdint>
#include <string>
#include <string_view>

// One key code 0-255; an extended key gives 0, then its scan code.
int readKey();
// A key code with a-z turned into A-Z; every other code as it is.
inline int upperCase(int code) { return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code; }
// Consumes one key press, an extended key whole.
void waitKey();
// Reads and echoes a line of at most capacity - 1 bytes (capacity 1 to 255).
// Enter ends it; Backspace and Left arrow take back the last byte; other
// extended keys are ignored; any other byte, ESC included, is taken.
std::string readLine(int capacity);
// A short tone (250 Hz for 100 ms).
void beep();
// Waits; keys typed meanwhile stay pending.
void pause(int milliseconds);

// A typed number read as a signed decimal: leading white space skipped, one
// optional sign, digits up to the first other character, 0 without digits.
// `outOfRange` is set when the digits leave the signed 32-bit range; `value`
// is then 0.
struct TypedNumber {
    std::int32_t value = 0;
    bool outOfRange = false;
};
TypedNumber parseTypedNumber(std::string_view text);
