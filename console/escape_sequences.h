#pragma once
// Every control sequence the program sends to a terminal, and the one reply
// it reads back (the cursor position report). The fixed sequences are
// constants in static storage, so a signal handler can write them as they
// stand; the ones with numbers are appended by the functions below.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orbitrant {

namespace escapes {

// Joins fixed sequences into one constant at compile time.
template <const std::string_view&... pieces>
struct Joined {
    static constexpr std::array<char, (pieces.size() + ... + 0)> bytes = [] {
        std::array<char, (pieces.size() + ... + 0)> joined{};
        std::size_t at = 0;
        for (std::string_view piece : {pieces...}) {
            for (char c : piece) {
                joined[at++] = c;
            }
        }
        return joined;
    }();
    static constexpr std::string_view value{bytes.data(), bytes.size()};
};
template <const std::string_view&... pieces>
inline constexpr std::string_view join = Joined<pieces...>::value;

inline constexpr std::string_view bell = "\a";
// Control sequence introducer: ESC [, then parameters and a final byte.
inline constexpr std::string_view csi = "\x1b[";

inline constexpr std::string_view resetColours = "\x1b[0m";
inline constexpr std::string_view cursorHome = "\x1b[H";
inline constexpr std::string_view eraseScreen = "\x1b[2J";
inline constexpr std::string_view showCursor = "\x1b[?25h";
// Saves the cursor and switches to the alternate screen; the other restores
// both.
inline constexpr std::string_view enterAlternateScreen = "\x1b[?1049h";
inline constexpr std::string_view leaveAlternateScreen = "\x1b[?1049l";
// Cursor keys and keypad back in their normal modes (DECCKM reset, DECKPNM).
inline constexpr std::string_view normalCursorKeys = "\x1b[?1l";
inline constexpr std::string_view numericKeypad = "\x1b>";
// Asks for the cursor position report ESC [ row ; column R.
inline constexpr std::string_view askCursorPosition = "\x1b[6n";

// The whole screen blank in the default colours, the cursor at the top left.
inline constexpr std::string_view clearScreen = join<resetColours, cursorHome, eraseScreen>;
inline constexpr std::string_view keypadOff = join<normalCursorKeys, numericKeypad>;

// Taking the terminal: the alternate screen, cleared, the cursor shown.
inline constexpr std::string_view enterScreen = join<enterAlternateScreen, clearScreen, showCursor>;
// Giving it back: colours reset and the alternate screen blanked in them (so
// that a terminal that resizes the shell's screen through the alternate one,
// as tmux does after a size change, carries none of the program's coloured
// rows over), cursor shown, keypad off, alternate screen left.
inline constexpr std::string_view leaveScreen = join<clearScreen, showCursor, keypadOff, leaveAlternateScreen>;

// Parameterised sequences. Parameters equal to the sequence's default are
// left out.

// ESC [ n C: the cursor `columns` to the right.
void appendCursorForward(std::string& out, int columns);
// ESC [ row ; column H, 1-based.
void appendCursorPosition(std::string& out, int row, int column);
// ESC [ foreground ; background m with SGR colour numbers; a negative number
// is left out. Nothing when both are.
void appendColours(std::string& out, int foreground, int background);

struct CursorReport {
    std::size_t begin = 0;  // where the report stands in the text searched
    std::size_t end = 0;    // one past its last byte
    int row = 1;
    int column = 1;
};
// The first cursor position report ESC [ row ; column R in `text`; numbers
// beyond 9999 count as 9999.
std::optional<CursorReport> findCursorReport(std::string_view text);

}  // namespace escapes

}  // namespace orbitrant
