#pragma once
// Key and line input, the tone and the pause, on a console.

#include <cstdint>
#include <optional>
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

// How a number entry ended.
enum class EntryEnd {
    entered,    // by Enter
    cancelled,  // by ESC: its echo is erased and its text is empty
};
struct Entry {
    EntryEnd end = EntryEnd::entered;
    std::string text;
    // A key past the width was refused and nothing was taken back after
    // it: the text is less than the operator typed, not to be taken as
    // typed.
    bool cutShort = false;
};
// Reads and echoes a number entry of at most `width` characters: Enter ends
// it, ESC cancels it; Backspace and Left arrow take back the last character;
// other extended keys are ignored; a key past the width rings the bell and
// is not taken, so that a full entry is heard, and the entry is cut short
// until a character is taken back.
Entry readEntry(Console& console, int width);
// A short tone (250 Hz for 100 ms).
void beep(Console& console);
// Waits; keys typed meanwhile stay pending.
void pause(Console& console, int milliseconds);

// What a typed text holds, read as a number.
enum class TypedForm {
    blank,  // nothing, or only blanks: nothing was typed
    whole,  // a whole number: one optional sign and decimal digits, blanks
            // before and after allowed
    other,  // anything else: letters, "12abc", a lone sign
};
// `value` is the whole number typed; `outOfRange` is set, and `value` 0,
// when it is beyond the signed 32-bit range.
struct TypedNumber {
    TypedForm form = TypedForm::blank;
    std::int32_t value = 0;
    bool outOfRange = false;

    // The number, when the text is a whole number within 32 bits.
    std::optional<std::int32_t> number() const {
        return form == TypedForm::whole && !outOfRange ? std::optional<std::int32_t>(value) : std::nullopt;
    }
};
TypedNumber parseTypedNumber(std::string_view text);

}  // namespace orbitrant
