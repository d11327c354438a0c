#include "console/input.h"

#include "console/console.h"

int readKey() { return console().readKey(); }

void waitKey() {
    if (readKey() == keys::extended) {
        readKey();
    }
}

std::string readLine(int capacity) {
    Console& con = console();
    const std::size_t limit = capacity > 1 ? static_cast<std::size_t>(capacity - 1) : 0;
    std::string text;
    for (;;) {
        const int key = readKey();
        if (key == keys::enter) {
            return text;
        }
        if (key == keys::extended) {
            if (readKey() != keys::scanLeft) {
                continue;
            }
        } else if (key != keys::backspace) {
            if (text.size() < limit) {
                text.push_back(static_cast<char>(key));
                con.writeGlyph(static_cast<std::uint8_t>(key));
            }
            continue;
        }
        // Backspace or Left arrow: take back the last byte.
        if (!text.empty()) {
            text.pop_back();
            con.write("\b \b");
        }
    }
}

void beep() {
    Console& con = console();
    con.toneOn(250);
    con.wait(100);
    con.toneOff();
}

void pause(int milliseconds) { console().wait(milliseconds); }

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
        if (magnitude <= kCeiling) {
            magnitude = magnitude * 10 + (text[i] - '0');
        }
    }
    TypedNumber result;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX || value < INT32_MIN) {
        result.outOfRange = true;
        return result;
    }
    result.value = static_cast<std::int32_t>(value);
    return result;
}
