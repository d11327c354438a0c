#pragma once
// Key codes of the console: 0-255, an extended key as 0 followed by its PC
// scan code.

namespace orbitrant {

namespace keys {
inline constexpr int extended = 0;
inline constexpr int backspace = 8;
inline constexpr int enter = 13;
inline constexpr int escape = 27;

// Scan codes (second code of an extended key).
inline constexpr int scanShiftTab = 15;
inline constexpr int scanF1 = 59;  // F1-F10 are 59-68
inline constexpr int scanHome = 71;
inline constexpr int scanUp = 72;
inline constexpr int scanPageUp = 73;
inline constexpr int scanLeft = 75;
inline constexpr int scanRight = 77;
inline constexpr int scanEnd = 79;
inline constexpr int scanDown = 80;
inline constexpr int scanPageDown = 81;
inline constexpr int scanInsert = 82;
inline constexpr int scanDelete = 83;
inline constexpr int scanF11 = 133;
inline constexpr int scanF12 = 134;
}  // namespace keys

}  // namespace orbitrant
