/*
 * Builds line editing, a tone and number parsing on top of the Console's calls. readLine takes its
 * keys through readKey, holds the line in a local string and keeps the screen in step by echoing
 * or blanking one cell per key. parseTypedNumber works on text alone and touches no console.
 */
#include "console/input.h"

#include "console/console.h"

namespace orbitrant {

Key readKey(Console& console) { return console.readKey(); }

void waitKey(Console& console) { readKey(console); }

std::string readLine(Console& console, int capacity) {
    // The line holds one byte less than capacity: 5 allows four. At 1 or below the limit is 0, so
    // typed bytes are ignored until Enter.
    const std::size_t limit = capacity > 1 ? static_cast<std::size_t>(capacity - 1) : 0;
    std::string text;
    for (;;) {
        const Key key = readKey(console);
        if (key == keys::enter) {
            return text;
        }
        // Backspace is an ordinary key with byte 8, so it must be sorted out before the branch
        // that stores bytes.
        const bool takeBack = key == keys::backspace || key == ExtendedKey::left;
        if (!takeBack) {
            if (!key.isExtended() && text.size() < limit) {
                text.push_back(static_cast<char>(key.character()));
                console.writeGlyph(key.character());
            }
            continue;
        }
        // Backspace or Left arrow: take back the last byte.
        if (!text.empty()) {
            text.pop_back();
            if (console.cursorColumn() == 1 && console.cursorRow() > 1) {
                // The line wrapped: the byte taken back ends the row above.
                const TextWindow& window = console.window();
                const int lastColumn = window.right - window.left + 1;
                const int row = console.cursorRow() - 1;
                console.moveCursor(lastColumn, row);
                console.writeByte(' ', Wrap::stay);
                // Puts the cursor back on the blanked cell, where the next typed byte belongs.
                console.moveCursor(lastColumn, row);
            } else {
                console.write("\b \b");
            }
        }
    }
}

void beep(Console& console) {
    console.toneOn(250);
    console.wait(100);
    console.toneOff();
}

void pause(Console& console, int milliseconds) { console.wait(milliseconds); }

TypedNumber parseTypedNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\v' ||
                               text[i] == '\f' || text[i] == '\r')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Magnitudes beyond 2^31 are all out of range; stop counting there.
    constexpr std::int64_t kCeiling = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // From 2^31 one more digit gives at most 21474836489, well within 64 bits; further digits
        // are read but not added.
        if (magnitude <= kCeiling) {
            magnitude = magnitude * 10 + (text[i] - '0');
        }
    }
    TypedNumber result;
    // The sign decides at the edge: -2147483648 is accepted, 2147483648 is out of range.
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX || value < INT32_MIN) {
        result.outOfRange = true;
        return result;
    }
    result.value = static_cast<std::int32_t>(value);
    return result;
}

}  // namespace orbitrant
