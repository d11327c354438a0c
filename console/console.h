#pragma once
// The console model: an 80x25 screen of code page 437 cells, the text window,
// the cursor and the current attribute, with the output rules applied to every
// byte written. The model is what the program draws into; a ConsolePlatform
// (console/console_platform.h) under it shows the model and supplies keys,
// tones and waits.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/cells.h"
#include "console/console_platform.h"
#include "console/keys.h"
#include "console/log_line.h"

namespace orbitrant {

// Console colour numbers.
namespace colours {
inline constexpr int black = 0;
inline constexpr int blue = 1;
inline constexpr int magenta = 5;
inline constexpr int lightGrey = 7;
inline constexpr int lightBlue = 9;
inline constexpr int lightGreen = 10;
inline constexpr int lightCyan = 11;
inline constexpr int lightRed = 12;
inline constexpr int yellow = 14;
inline constexpr int white = 15;
}  // namespace colours

// What a write that fills the window's last column does with the cursor:
// the next row (as text flows), or the same row (a frame drawn to the last
// column of the screen must not scroll it).
enum class Wrap { advance, stay };

struct TextWindow {
    int left = 1;
    int top = 1;
    int right = kScreenColumns;
    int bottom = kScreenRows;
    bool operator==(const TextWindow&) const = default;
};

class Console {
public:
    Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The platform that shows the model; nullptr leaves the model unseen and
    // makes readKey answer ESC.
    void attach(ConsolePlatform* platform);
    ConsolePlatform* platform() const { return platform_; }

    // Back to a blank screen in `attribute`, the whole-screen window and the
    // cursor at (column, row). Used at start and by tests.
    void reset(std::uint8_t attribute = 0x07, int column = 1, int row = 1);

    // Accepted only when 1 <= left <= right <= 80 and 1 <= top <= bottom <= 25;
    // then the cursor goes to (1,1) of the new window.
    bool setWindow(int left, int top, int right, int bottom);
    const TextWindow& window() const { return window_; }

    // Cursor positions count in the text window. A position outside it is
    // ignored.
    bool moveCursor(int column, int row);
    int cursorColumn() const { return column_; }
    int cursorRow() const { return row_; }

    std::uint8_t attribute() const { return attribute_; }
    void setAttribute(std::uint8_t attribute) { attribute_ = attribute; }

    // Writes by the output rules (bell, backspace, line feed, carriage return,
    // wrapping and scrolling inside the window). With Wrap::stay, a write that
    // fills the window's last column leaves the cursor on its row.
    void write(std::string_view bytes, Wrap wrap = Wrap::advance);
    void writeByte(std::uint8_t byte, Wrap wrap = Wrap::advance);
    // Writes bytes that are data (a planet name, a typed character) as their
    // glyphs: every byte, control codes included, is stored in a cell; only
    // wrapping and scrolling apply.
    void writeGlyphs(std::string_view bytes);
    void writeGlyph(std::uint8_t byte, Wrap wrap = Wrap::advance);

    // Every cell of the window becomes a space in the current attribute; the
    // cursor goes to (1,1).
    void clearWindow();

    // Copy a rectangle (screen coordinates, inclusive) out of or into the
    // screen, row by row, 2 bytes per cell (character, attribute). Refused,
    // with nothing copied, when the rectangle does not lie on the screen.
    bool copyOut(int left, int top, int right, int bottom, std::uint8_t* buffer) const;
    bool copyIn(int left, int top, int right, int bottom, const std::uint8_t* buffer);

    // Screen coordinates, 1-based.
    Cell cell(int column, int row) const;
    // The characters of a screen row (or of part of it) as stored bytes.
    std::string rowText(int row, int fromColumn = 1, int toColumn = kScreenColumns) const;
    const ScreenCells& cells() const { return cells_; }

    // Show the model now. Called before every key read, tone and wait.
    void present();

    Key readKey();
    void toneOn(int hertz);
    void toneOff();
    void wait(int milliseconds);
    // Keys typed in between are dropped (console/console_platform.h).
    void startDroppingKeys();
    void stopDroppingKeys();
    void noteText(std::string_view text);
    void problem(Severity severity, std::string_view line);

private:
    Cell& at(int column, int row) { return cells_[(row - 1) * kScreenColumns + (column - 1)]; }
    void wrapAndScroll(Wrap wrap);
    void scrollWindowUp();

    ScreenCells cells_{};
    TextWindow window_{};
    int column_ = 1;
    int row_ = 1;
    std::uint8_t attribute_ = 0x07;
    ConsolePlatform* platform_ = nullptr;
};

}  // namespace orbitrant
