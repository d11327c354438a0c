#include "platform/windows/console_keys.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "console/glyphs.h"

namespace orbitrant {

static_assert(console_state::rightAlt == RIGHT_ALT_PRESSED && console_state::leftAlt == LEFT_ALT_PRESSED &&
              console_state::rightCtrl == RIGHT_CTRL_PRESSED && console_state::leftCtrl == LEFT_CTRL_PRESSED &&
              console_state::shift == SHIFT_PRESSED && console_state::enhancedKey == ENHANCED_KEY);

namespace {

// A repeat count beyond this is taken as this: no key is held that long
// between two reads.
constexpr int kMostRepeats = 64;

// Keys that only change what other keys type.
bool isModifierOrLock(std::uint16_t virtualKey) {
    switch (virtualKey) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU:
    case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL: case VK_RCONTROL: case VK_LMENU: case VK_RMENU:
    case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL: case VK_LWIN: case VK_RWIN:
        return true;
    default:
        return false;
    }
}

// The extended key of a PC scan code, or nothing for one that is no key of
// ours.
std::optional<ExtendedKey> extendedKey(std::uint16_t code) {
    if (code >= scanCode(ExtendedKey::f1) && code <= scanCode(ExtendedKey::f10)) {
        return static_cast<ExtendedKey>(code);
    }
    switch (code) {
    case 87: return ExtendedKey::f11;  // the console's numbers, not the BIOS's
    case 88: return ExtendedKey::f12;
    case scanCode(ExtendedKey::home): return ExtendedKey::home;
    case scanCode(ExtendedKey::up): return ExtendedKey::up;
    case scanCode(ExtendedKey::pageUp): return ExtendedKey::pageUp;
    case scanCode(ExtendedKey::left): return ExtendedKey::left;
    case scanCode(ExtendedKey::right): return ExtendedKey::right;
    case scanCode(ExtendedKey::end): return ExtendedKey::end;
    case scanCode(ExtendedKey::down): return ExtendedKey::down;
    case scanCode(ExtendedKey::pageDown): return ExtendedKey::pageDown;
    case scanCode(ExtendedKey::insert): return ExtendedKey::insert;
    case scanCode(ExtendedKey::deleteKey): return ExtendedKey::deleteKey;
    default: return std::nullopt;
    }
}

// A key of the numeric keypad's digits (also when NumLock is off and they
// act as Home, the arrows, ...): the same scan codes as the navigation keys,
// without the enhanced flag that the separate navigation keys have.
bool isKeypadDigit(const ConsoleKeyRecord& record) {
    const std::uint16_t scan = record.scanCode;
    return (record.controlState & console_state::enhancedKey) == 0 && scan >= 71 && scan <= 83 && scan != 74 &&
           scan != 78;
}

// The key a typed character is, or nothing when the code page has no such
// character.
std::optional<Key> characterKey(char16_t character) {
    switch (character) {
    case 0x1B: return keys::escape;
    case 0x7F: return keys::backspace;  // Ctrl+Backspace
    case u'\n': return keys::enter;     // Ctrl+Enter
    default: break;
    }
    if (character < 0x20) return Key::character(static_cast<std::uint8_t>(character));
    const std::optional<std::uint8_t> byte = typedCharacter(character);  // a lone surrogate has none
    if (!byte) return std::nullopt;
    return Key::character(*byte);
}

// The keys of one press, before its repeat count.
ConsoleKeys pressKeys(const ConsoleKeyRecord& record) {
    ConsoleKeys result;
    const bool alt = (record.controlState & (console_state::leftAlt | console_state::rightAlt)) != 0;
    const bool ctrl = (record.controlState & (console_state::leftCtrl | console_state::rightCtrl)) != 0;
    const bool shift = (record.controlState & console_state::shift) != 0;
    // Alt with Ctrl is AltGr: the character it types, as typed.
    const bool altPrefix = alt && !ctrl;

    if (record.virtualKey == VK_ESCAPE) {
        if (altPrefix) result.keys.push_back(keys::escape);
        result.keys.push_back(keys::escape);
        return result;
    }
    if (record.virtualKey == VK_TAB && shift) {
        result.keys.push_back(ExtendedKey::shiftTab);
        return result;
    }
    if (record.character != 0) {
        if (record.character == 3) {
            result.interrupt = true;
            return result;
        }
        if (const std::optional<Key> key = characterKey(record.character)) {
            if (altPrefix) result.keys.push_back(keys::escape);
            result.keys.push_back(*key);
        }
        return result;
    }
    // The keypad's digits pressed with Alt spell a character's number; the
    // character comes with Alt's release.
    if (altPrefix && isKeypadDigit(record)) return result;
    if (const std::optional<ExtendedKey> key = extendedKey(record.scanCode)) result.keys.push_back(*key);
    return result;
}

}  // namespace

ConsoleKeys translateKeyRecord(const ConsoleKeyRecord& record) {
    if (!record.keyDown) {
        // Alt released after a number typed on the keypad: the character.
        ConsoleKeys result;
        if (record.virtualKey == VK_MENU && record.character != 0) {
            if (const std::optional<Key> key = characterKey(record.character)) result.keys.push_back(*key);
        }
        return result;
    }
    if (isModifierOrLock(record.virtualKey) || (record.virtualKey == 0 && record.character == 0)) return {};

    ConsoleKeys press = pressKeys(record);
    if (press.interrupt || press.keys.empty()) return press;
    const int repeats = std::clamp<int>(record.repeatCount, 1, kMostRepeats);
    ConsoleKeys result;
    result.keys.reserve(press.keys.size() * static_cast<std::size_t>(repeats));
    for (int i = 0; i < repeats; ++i) result.keys.insert(result.keys.end(), press.keys.begin(), press.keys.end());
    return result;
}

}  // namespace orbitrant
