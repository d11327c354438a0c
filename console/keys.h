#pragma once
// One key press, as the console hands it from the keyboard to the screens:
// an ordinary key, which types a code page 437 byte, or an extended key,
// which types nothing (a function key, an arrow, Home, Delete, ...).

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/ascii.h"

namespace orbitrant {

// An extended key, named by its PC scan code: the second code the PC
// keyboard BIOS (and DOS after it) gives for the key. The Windows console's
// ReadConsoleInput reports the same numbers as wVirtualScanCode for these
// keys, except F11 and F12 (87 and 88 there) and Shift-Tab (Tab's 15 with
// the Shift state), so a platform builds an ExtendedKey from a scan code
// with a cast, and one that no name below has (Ctrl+F1, Alt+X, ...) is still
// an extended key, which no screen takes for a character.
enum class ExtendedKey : std::uint8_t {
    shiftTab = 15,
    f1 = 59,
    f2 = 60,
    f3 = 61,
    f4 = 62,
    f5 = 63,
    f6 = 64,
    f7 = 65,
    f8 = 66,
    f9 = 67,
    f10 = 68,
    home = 71,
    up = 72,
    pageUp = 73,
    left = 75,
    right = 77,
    end = 79,
    down = 80,
    pageDown = 81,
    insert = 82,
    deleteKey = 83,
    f11 = 133,
    f12 = 134,
};

// The PC scan code of an extended key.
constexpr std::uint8_t scanCode(ExtendedKey key) { return static_cast<std::uint8_t>(key); }

// F1..F12 by number (1-12).
constexpr ExtendedKey functionKey(int number) {
    return number <= 10 ? static_cast<ExtendedKey>(scanCode(ExtendedKey::f1) + number - 1)
                        : static_cast<ExtendedKey>(scanCode(ExtendedKey::f11) + number - 11);
}

class Key {
public:
    // An ordinary key typing `character` (a code page 437 byte).
    static constexpr Key character(std::uint8_t character) { return Key(false, character); }

    // A character written as a literal: Key('y'), or just 'y' where a Key is
    // wanted. Only char converts: an int is no key.
    template <std::same_as<char> Char>
    constexpr Key(Char character) : Key(false, static_cast<std::uint8_t>(character)) {}
    constexpr Key(ExtendedKey key) : Key(true, scanCode(key)) {}

    constexpr bool isExtended() const { return extended_; }
    // The byte an ordinary key types; 0 for an extended key.
    constexpr std::uint8_t character() const { return extended_ ? 0 : code_; }
    // The extended key, or nothing for an ordinary one.
    constexpr std::optional<ExtendedKey> extended() const {
        return extended_ ? std::optional<ExtendedKey>(static_cast<ExtendedKey>(code_)) : std::nullopt;
    }

    constexpr bool operator==(const Key&) const = default;

private:
    constexpr Key(bool extended, std::uint8_t code) : extended_(extended), code_(code) {}

    bool extended_;
    std::uint8_t code_;  // the character, or the extended key's scan code
};

namespace keys {
inline constexpr Key backspace = Key::character(8);
inline constexpr Key tab = Key::character(9);
inline constexpr Key enter = Key::character(13);
inline constexpr Key escape = Key::character(27);
}  // namespace keys

// The key with a-z turned into A-Z; every other key as it is.
constexpr Key upperCase(Key key) {
    return key.isExtended() ? key : Key::character(static_cast<std::uint8_t>(asciiUpper(key.character())));
}

// "F1", "Left", "'a'", "ESC", "0x82": for messages and test output.
std::string keyName(Key key);
std::ostream& operator<<(std::ostream& out, Key key);

}  // namespace orbitrant
