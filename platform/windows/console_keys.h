#pragma once
// What one key record of the Windows console (ReadConsoleInputW's
// KEY_EVENT_RECORD) means to the program: the keys it types, in the same
// form as the terminal's key decoder makes them on other systems, or the
// interrupt (Ctrl-C when it comes as a key).
//
// The console names a key three ways: its virtual-key code, its scan code
// (the PC keyboard's, so the DOS numbers of the function keys, arrows,
// Home, Delete, ...) and the UTF-16 character it types. Extended keys are
// taken by their scan code, characters by the character; ESC by its
// virtual-key code, since its character differs between consoles (0x1B on
// Windows, 0 under wine).

#include <cstdint>
#include <vector>

#include "console/keys.h"

namespace orbitrant {

// The fields of a KEY_EVENT_RECORD, with the console's own numbers.
struct ConsoleKeyRecord {
    bool keyDown = true;
    std::uint16_t repeatCount = 1;
    std::uint16_t virtualKey = 0;
    std::uint16_t scanCode = 0;
    char16_t character = 0;
    std::uint32_t controlState = 0;
};

// dwControlKeyState's bits (wincon.h's values, checked against it where the
// translation is compiled).
namespace console_state {
inline constexpr std::uint32_t rightAlt = 0x0001;
inline constexpr std::uint32_t leftAlt = 0x0002;
inline constexpr std::uint32_t rightCtrl = 0x0004;
inline constexpr std::uint32_t leftCtrl = 0x0008;
inline constexpr std::uint32_t shift = 0x0010;
inline constexpr std::uint32_t enhancedKey = 0x0100;
}  // namespace console_state

struct ConsoleKeys {
    // The keys typed, in order (none for a record that types nothing of
    // ours: a key release, Shift alone, a key with no code page 437 form).
    std::vector<Key> keys;
    // Ctrl-C came as a key: the program ends as for the console's Ctrl-C
    // event.
    bool interrupt = false;
};

// The keys of one record:
//   - key releases, Shift, Ctrl, Alt and the lock keys alone type nothing;
//     so does a record with neither a virtual-key code nor a character (what
//     wine makes of a terminal's sequence it does not know);
//   - the release of Alt that carries a character is the character typed
//     with Alt and the keypad's digits (whose presses type nothing);
//   - ESC (virtual key 27) is the ESC key;
//   - a character is its code page 437 byte (control characters as their
//     bytes, DEL as Backspace, line feed as Enter), or nothing when the code
//     page has no such character; Ctrl-C (character 3) is the interrupt;
//   - a key without a character is the extended key of its scan code: F1-F10
//     (59-68), F11 and F12 (87, 88 on the console), the navigation keys
//     (71-83), Shift-Tab; other scan codes type nothing;
//   - with Alt (and not Ctrl, which with Alt is AltGr typing a character) a
//     character comes as ESC and then the character, as a terminal sends it;
//     an extended key with Ctrl or Alt is the key itself;
//   - a repeat count above 1 types the keys that many times.
ConsoleKeys translateKeyRecord(const ConsoleKeyRecord& record);

}  // namespace orbitrant
