/*
 * Brings a terminal up to date by difference: render walks the cells row by row, skips those equal
 * to the copy in shown_, and appends cursor moves, colour changes and glyphs for the rest to the
 * caller's string. The cursor and colour fields describe the state the terminal will have once
 * those bytes arrive, so the caller must send them all, in order, or invalidate before the next
 * render.
 */
#include "console/screen_renderer.h"

#include <algorithm>

#include "rules/cp437.h"
#include "console/escape_sequences.h"

namespace orbitrant {

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

ScreenRenderer::ScreenRenderer(bool utf8) {
    for (int byte = 0; byte < 256; ++byte) {
        auto b = static_cast<std::uint8_t>(byte);
        if (utf8) {
            cp437::appendUtf8(glyphs_[byte], cp437::toUnicode(b));
        } else {
            glyphs_[byte] = std::string(1, cp437::asciiStandIn(b));
        }
    }
}

void ScreenRenderer::clear(std::string& out) {
    out += escapes::clearScreen;
    cursorX_ = 0;
    cursorY_ = 0;
    foreground_ = -1;
    background_ = -1;
}

void ScreenRenderer::moveTo(int x, int y, std::string& out) {
    // The short forward form needs a known position on the same row; from x 4 to x 9 it moves by
    // 5. With cursorX_ at -1 the absolute form is used.
    if (y == cursorY_ && cursorX_ >= 0 && x > cursorX_) {
        escapes::appendCursorForward(out, x - cursorX_);
    } else {
        escapes::appendCursorPosition(out, y + 1, x + 1);
    }
    cursorX_ = x;
    cursorY_ = y;
}

void ScreenRenderer::setAttribute(std::uint8_t attribute, bool blank, std::string& out) {
    int foreground = attribute & 0x0F;  // the blink bit (0x80) is not shown
    int background = (attribute >> 4) & 0x07;
    // A blank shows no foreground, so a pending change stays unrecorded and goes out with the next
    // visible glyph.
    bool newForeground = !blank && foreground != foreground_;
    bool newBackground = background != background_;
    // Attribute 0x1E has foreground 14, sent as 90 + 3 = 93, and background 1, sent as 40 + 4 =
    // 44; -1 stands for a colour that stays as it is.
    escapes::appendColours(out, newForeground ? (foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 7] : -1,
                           newBackground ? 40 + kAnsiColour[background] : -1);
    if (newForeground) {
        foreground_ = foreground;
    }
    if (newBackground) {
        background_ = background;
    }
}

void ScreenRenderer::render(const ScreenCells& cells, int column, int row, std::string& out, int rows) {
    rows = std::clamp(rows, 1, kScreenRows);
    if (!valid_) {
        clear(out);
    }
    for (int i = 0; i < kScreenColumns * rows; ++i) {
        const Cell& cell = cells[i];
        if (valid_ && shown_[i] == cell) {
            continue;
        }
        int x = i % kScreenColumns;
        int y = i / kScreenColumns;
        if (x != cursorX_ || y != cursorY_) {
            moveTo(x, y, out);
        }
        std::uint8_t c = cell.character;
        setAttribute(cell.attribute, c == ' ' || c == 0x00 || c == 0xFF, out);
        out += glyphs_[c];
        shown_[i] = cell;
        // After the last column the cursor waits to wrap; where it then stands
        // differs between terminals, so it counts as unknown.
        cursorX_ = x + 1 < kScreenColumns ? x + 1 : -1;
    }
    valid_ = true;
    int x = std::clamp(column, 1, kScreenColumns) - 1;
    int y = std::clamp(row, 1, rows) - 1;
    if (x != cursorX_ || y != cursorY_) {
        moveTo(x, y, out);
    }
}

void ScreenRenderer::renderMessage(std::string_view text, std::string& out) {
    clear(out);
    out += text;
    invalidate();
}

}  // namespace orbitrant
