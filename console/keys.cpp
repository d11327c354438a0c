/*
 * Turns a key into short readable text. keyName asks extended() first, because character() is 0
 * for an extended key and would print as "0x00"; only then does it look at the byte. The stream
 * operator prints the same text.
 */
#include "console/keys.h"

#include <cstdio>
#include <ostream>

namespace orbitrant {

namespace {

const char* extendedKeyName(ExtendedKey key) {
    switch (key) {
    case ExtendedKey::shiftTab: return "Shift-Tab";
    case ExtendedKey::f1: return "F1";
    case ExtendedKey::f2: return "F2";
    case ExtendedKey::f3: return "F3";
    case ExtendedKey::f4: return "F4";
    case ExtendedKey::f5: return "F5";
    case ExtendedKey::f6: return "F6";
    case ExtendedKey::f7: return "F7";
    case ExtendedKey::f8: return "F8";
    case ExtendedKey::f9: return "F9";
    case ExtendedKey::f10: return "F10";
    case ExtendedKey::home: return "Home";
    case ExtendedKey::up: return "Up";
    case ExtendedKey::pageUp: return "PageUp";
    case ExtendedKey::left: return "Left";
    case ExtendedKey::right: return "Right";
    case ExtendedKey::end: return "End";
    case ExtendedKey::down: return "Down";
    case ExtendedKey::pageDown: return "PageDown";
    case ExtendedKey::insert: return "Insert";
    case ExtendedKey::deleteKey: return "Delete";
    case ExtendedKey::f11: return "F11";
    case ExtendedKey::f12: return "F12";
    }
    // A Key can hold any scan code cast to ExtendedKey, so values without an enumerator get here;
    // keyName then prints the number, as in "extended 94".
    return nullptr;
}

}  // namespace

std::string keyName(Key key) {
    // The longest text formatted here, "extended 255", takes 13 bytes with its terminator.
    char text[32];
    if (const std::optional<ExtendedKey> extended = key.extended()) {
        if (const char* name = extendedKeyName(*extended)) return name;
        std::snprintf(text, sizeof text, "extended %u", static_cast<unsigned>(scanCode(*extended)));
        return text;
    }
    const std::uint8_t c = key.character();
    if (key == keys::escape) return "ESC";
    if (key == keys::enter) return "Enter";
    if (key == keys::backspace) return "Backspace";
    // The quotes make a typed space visible; the bytes left over go to hex below, tab as 0x09.
    if (c >= 0x20 && c <= 0x7E) return std::string{'\'', static_cast<char>(c), '\''};
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(c));
    return text;
}

std::ostream& operator<<(std::ostream& out, Key key) { return out << keyName(key); }

}  // namespace orbitrant
