// Typed numbers and line entry from the keyboard (keys from a FuzzPlatform).
//
// Input: byte 0 chooses the line capacity (1 to 255); the rest is both the
// text given to parseTypedNumber and the keys queued for readLine.
// Checks:
//   - parseTypedNumber equals a reference computed in 128-bit arithmetic
//     (the text's form, the value and the out-of-range flag);
//   - readLine, called until the keys are used up, gives what a reference
//     model of the entry gives, never more than capacity - 1 bytes, and reads
//     exactly as many keys; the cursor stays inside the text window;
//   - readEntry likewise, with a width of byte 0 modulo 12: its text, whether
//     ESC cancelled it, how often it rang the bell, and whether it was cut
//     short.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/input.h"
#include "support.h"

using namespace orbitrant;

namespace {

TypedNumber referenceNumber(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    TypedNumber number;
    if (first == last) return number;
    std::size_t i = first;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') {
        negative = text[i] == '-';
        ++i;
    }
    number.form = TypedForm::other;
    if (i == last) return number;
    // Any magnitude of 10^20 and more is far out of range; stop growing there.
    constexpr __int128 kHuge = static_cast<__int128>(100000000000000000LL) * 1000;
    __int128 magnitude = 0;
    for (; i < last; ++i) {
        if (text[i] < '0' || text[i] > '9') return number;
        magnitude = magnitude >= kHuge ? kHuge : magnitude * 10 + (text[i] - '0');
    }
    number.form = TypedForm::whole;
    const __int128 value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX || value < INT32_MIN) {
        number.outOfRange = true;
    } else {
        number.value = static_cast<std::int32_t>(value);
    }
    return number;
}

std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
        out += hex;
    }
    return out;
}

void checkNumber(std::string_view text) {
    const TypedNumber got = parseTypedNumber(text);
    const TypedNumber expected = referenceNumber(text);
    FUZZ_CHECK(got.form == expected.form && got.value == expected.value && got.outOfRange == expected.outOfRange,
               "parseTypedNumber(" + shown(text) + ") gave form " + std::to_string(static_cast<int>(got.form)) + " " +
                   std::to_string(got.value) + (got.outOfRange ? " out of range" : "") + ", expected form " +
                   std::to_string(static_cast<int>(expected.form)) + " " + std::to_string(expected.value) +
                   (expected.outOfRange ? " out of range" : ""));
    if (got.outOfRange) {
        FUZZ_CHECK(got.value == 0, "an out-of-range number must read 0");
    }
}

void checkLines(int capacity, std::string_view keys) {
    FuzzConsole fuzzConsole;
    FuzzPlatform& platform = fuzzConsole.platform;
    std::vector<int> codes;
    for (const char c : keys) {
        codes.push_back(static_cast<unsigned char>(c));
        platform.queueKey(static_cast<unsigned char>(c));
    }
    KeyScript model(codes);
    // Start inside a small window so that echoing wraps and scrolls.
    fuzzConsole.console.setWindow(30, 10, 45, 12);
    while (platform.pendingKeys() > 0) {
        const std::size_t before = platform.pendingKeys();
        const std::string line = readLine(fuzzConsole.console, capacity);
        const std::string expected = referenceReadLine(model, capacity);
        FUZZ_CHECK(line.size() + 1 <= static_cast<std::size_t>(capacity),
                   "readLine(" + std::to_string(capacity) + ") gave " + std::to_string(line.size()) + " bytes");
        FUZZ_CHECK(line == expected, "readLine(" + std::to_string(capacity) + ") gave " + shown(line) +
                                         ", expected " + shown(expected));
        FUZZ_CHECK(platform.pendingKeys() == model.remaining(),
                   "readLine read a different number of keys than the model");
        FUZZ_CHECK(platform.pendingKeys() < before || platform.exhaustedReads() > 0, "readLine read no key");
        const TextWindow& window = fuzzConsole.console.window();
        FUZZ_CHECK(fuzzConsole.console.cursorColumn() >= 1 &&
                       fuzzConsole.console.cursorColumn() <= window.right - window.left + 1 && fuzzConsole.console.cursorRow() >= 1 &&
                       fuzzConsole.console.cursorRow() <= window.bottom - window.top + 1,
                   "the cursor left the text window");
    }
}

// Number entries of `width` characters, called until the keys are used up.
void checkEntries(int width, std::string_view keys) {
    FuzzConsole fuzzConsole;
    FuzzPlatform& platform = fuzzConsole.platform;
    std::vector<int> codes;
    for (const char c : keys) {
        codes.push_back(static_cast<unsigned char>(c));
        platform.queueKey(static_cast<unsigned char>(c));
    }
    KeyScript model(codes);
    fuzzConsole.console.setWindow(30, 10, 45, 12);
    while (platform.pendingKeys() > 0) {
        const int bellsBefore = platform.bells();
        const Entry entry = readEntry(fuzzConsole.console, width);
        const ReferenceEntry expected = referenceReadEntry(model, width);
        FUZZ_CHECK(entry.text.size() <= static_cast<std::size_t>(width),
                   "readEntry(" + std::to_string(width) + ") gave " + std::to_string(entry.text.size()) + " bytes");
        FUZZ_CHECK(entry.text == expected.text && (entry.end == EntryEnd::cancelled) == expected.cancelled,
                   "readEntry(" + std::to_string(width) + ") gave " + shown(entry.text) +
                       (entry.end == EntryEnd::cancelled ? " cancelled" : "") + ", expected " + shown(expected.text) +
                       (expected.cancelled ? " cancelled" : ""));
        FUZZ_CHECK(entry.cutShort == expected.cutShort,
                   std::string("readEntry was ") + (entry.cutShort ? "" : "not ") + "cut short, unlike the model");
        FUZZ_CHECK(platform.bells() - bellsBefore == expected.bells, "readEntry rang the bell " +
                                                                         std::to_string(platform.bells() - bellsBefore) +
                                                                         " times, expected " +
                                                                         std::to_string(expected.bells));
        FUZZ_CHECK(platform.pendingKeys() == model.remaining(),
                   "readEntry read a different number of keys than the model");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const int capacity = 1 + data[0] % 255;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    checkNumber(text);
    // Every suffix too: a number typed after some other text.
    for (std::size_t from = 1; from < text.size() && from < 64; ++from) {
        checkNumber(text.substr(from));
    }
    checkLines(capacity, text);
    checkEntries(capacity % 12, text);
    return 0;
}
