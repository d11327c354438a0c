/*
 * Reads keys from a console into text and turns typed text into numbers. readLine and readEntry
 * each loop on readKey, adding a byte to their string and echoing it as one glyph. takeBack undoes
 * both together, so string and screen stay in step as long as nothing else moves the cursor during
 * the entry. parseTypedNumber works on text alone and needs no console.
 */
#include "console/input.h"

#include "console/console.h"

namespace orbitrant {

Key readKey(Console& console) { return console.readKey(); }

void waitKey(Console& console) { readKey(console); }

namespace {

// Takes back the last byte of `text` and erases its echo.
void takeBack(Console& console, std::string& text) {
    if (text.empty()) return;
    text.pop_back();
    if (console.cursorColumn() == 1 && console.cursorRow() > 1) {
        // The line wrapped: the byte taken back ends the row above.
        const TextWindow& window = console.window();
        const int lastColumn = window.right - window.left + 1;
        const int row = console.cursorRow() - 1;
        console.moveCursor(lastColumn, row);
        console.writeByte(' ', Wrap::stay);
        // Writing the blank in the last column sent the cursor to column 1, so it is put back
        // where the next byte belongs.
        console.moveCursor(lastColumn, row);
    } else {
        // Steps back, covers the character with a space and steps back again.
        console.write("\b \b");
    }
}

bool takesBack(const Key& key) { return key == keys::backspace || key == ExtendedKey::left; }

}  // namespace

std::string readLine(Console& console, int capacity) {
    // Capacity 5 takes 4 bytes. Capacity 1 or less takes none, and the test keeps a negative
    // number out of the unsigned conversion.
    const std::size_t limit = capacity > 1 ? static_cast<std::size_t>(capacity - 1) : 0;
    std::string text;
    for (;;) {
        const Key key = readKey(console);
        if (key == keys::enter) {
            return text;
        }
        if (takesBack(key)) {
            takeBack(console, text);
        } else if (!key.isExtended() && text.size() < limit) {
            text.push_back(static_cast<char>(key.character()));
            // Stored as a glyph, so a control code such as ESC fills one cell and can be taken
            // back like any other byte.
            console.writeGlyph(key.character());
        }
    }
}

Entry readEntry(Console& console, int width) {
    const std::size_t limit = width > 0 ? static_cast<std::size_t>(width) : 0;
    Entry entry;
    for (;;) {
        const Key key = readKey(console);
        if (key == keys::enter) {
            return entry;
        }
        if (key == keys::escape) {
            while (!entry.text.empty()) takeBack(console, entry.text);
            entry.end = EntryEnd::cancelled;
            entry.cutShort = false;  // nothing is left to take
            return entry;
        }
        if (takesBack(key)) {
            // An edit after a refused key: the text is the operator's again.
            takeBack(console, entry.text);
            entry.cutShort = false;
        } else if (key.isExtended()) {
            continue;
        } else if (entry.text.size() >= limit) {
            console.writeByte(7);  // the bell: the entry is full
            // With width 2, typing 1, 2, 3 leaves "12" cut short; Backspace then gives "1" and
            // clears the mark.
            entry.cutShort = true;
        } else {
            entry.text.push_back(static_cast<char>(key.character()));
            console.writeGlyph(key.character());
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
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    TypedNumber result;
    if (text.empty()) return result;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Set ahead of the checks, so each early return below reports other until every character has
    // proved to be a digit.
    result.form = TypedForm::other;
    if (text.empty()) return result;  // a lone sign
    // Magnitudes beyond 2^31 are all out of range; stop counting there.
    constexpr std::int64_t kCeiling = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return result;
        // The last step taken starts from at most 2^31, so the result stays near 2.1e10 and fits
        // in 64 bits however long the text. Later characters are still checked to be digits.
        if (magnitude <= kCeiling) magnitude = magnitude * 10 + (c - '0');
    }
    result.form = TypedForm::whole;
    const std::int64_t value = negative ? -magnitude : magnitude;
    // The sign is applied before the range test, so -2147483648 is accepted while 2147483648 is
    // out of range.
    if (value > INT32_MAX || value < INT32_MIN) {
        result.outOfRange = true;
        return result;
    }
    result.value = static_cast<std::int32_t>(value);
    return result;
}

}  // namespace orbitrant
