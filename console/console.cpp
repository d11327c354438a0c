/*
 * Keeps the screen as an array of cells and applies written bytes to it; the cells reach the
 * platform only through present. write hands bytes one at a time to writeByte, which acts on four
 * control codes itself and passes the rest to writeGlyph. Both paths end in wrapAndScroll, which
 * brings the cursor back inside the window. The cursor counts from the window's top left corner,
 * while copyOut, copyIn, cell and rowText use screen coordinates. Key reads, tones and waits
 * present first, and platform calls are skipped when none is attached.
 */
#include "console/console.h"

#include <algorithm>

namespace orbitrant {

namespace {

bool onScreen(int left, int top, int right, int bottom) {
    return 1 <= left && left <= right && right <= kScreenColumns && 1 <= top && top <= bottom &&
           bottom <= kScreenRows;
}

}  // namespace

Console::Console() { reset(); }

void Console::attach(ConsolePlatform* platform) { platform_ = platform; }

void Console::reset(std::uint8_t attribute, int column, int row) {
    attribute_ = attribute;
    cells_.fill(Cell{' ', attribute});
    // The window has to be whole again before moveCursor, which checks against it. If that refuses
    // the position, the cursor stays at (1,1).
    window_ = TextWindow{};
    column_ = 1;
    row_ = 1;
    moveCursor(column, row);
}

bool Console::setWindow(int left, int top, int right, int bottom) {
    if (!onScreen(left, top, right, bottom)) {
        return false;
    }
    window_ = TextWindow{left, top, right, bottom};
    column_ = 1;
    row_ = 1;
    return true;
}

bool Console::moveCursor(int column, int row) {
    // Both edges are inclusive: a window from column 10 to 50 is 41 wide and takes columns 1 to
    // 41.
    const int width = window_.right - window_.left + 1;
    const int height = window_.bottom - window_.top + 1;
    if (column < 1 || column > width || row < 1 || row > height) {
        return false;
    }
    column_ = column;
    row_ = row;
    return true;
}

void Console::write(std::string_view bytes, Wrap wrap) {
    for (const char c : bytes) {
        writeByte(static_cast<std::uint8_t>(c), wrap);
    }
}

void Console::writeByte(std::uint8_t byte, Wrap wrap) {
    switch (byte) {
    case 7:
        if (platform_ != nullptr) {
            platform_->bell();
        }
        break;
    case 8:
        // Moves the cursor only: the cell keeps its character, and column 1 does not go back to
        // the row above.
        if (column_ > 1) {
            --column_;
        }
        break;
    case 10:
        // The column is kept: a line feed in column 5 goes on in column 5 of the next row.
        ++row_;
        break;
    case 13:
        column_ = 1;
        break;
    default:
        writeGlyph(byte, wrap);
        // writeGlyph has already wrapped and scrolled, so the shared call below is left out.
        return;
    }
    wrapAndScroll(wrap);
}

void Console::writeGlyphs(std::string_view bytes) {
    for (const char c : bytes) {
        writeGlyph(static_cast<std::uint8_t>(c));
    }
}

void Console::writeGlyph(std::uint8_t byte, Wrap wrap) {
    // Window position to screen position: with left = 10, column 3 is screen column 12.
    at(window_.left + column_ - 1, window_.top + row_ - 1) = Cell{byte, attribute_};
    ++column_;
    wrapAndScroll(wrap);
}

// Restores the rule that the cursor lies inside the window, which the next writeGlyph relies on to
// pick its cell. The wrap comes first because it can push the row past the bottom. On the full
// screen, a glyph at (80,25) gives column 81, then (1,26), then a scroll and (1,25). With
// Wrap::stay it gives (1,25) without a scroll.
void Console::wrapAndScroll(Wrap wrap) {
    const int width = window_.right - window_.left + 1;
    const int height = window_.bottom - window_.top + 1;
    if (column_ > width) {
        column_ = 1;
        if (wrap == Wrap::advance) ++row_;
    }
    if (row_ > height) {
        scrollWindowUp();
        row_ = height;
    }
}

void Console::scrollWindowUp() {
    // Runs from the top down, so each row is read before it is overwritten. In a window of one row
    // nothing is copied and the row is just blanked.
    for (int row = window_.top; row < window_.bottom; ++row) {
        for (int column = window_.left; column <= window_.right; ++column) {
            at(column, row) = at(column, row + 1);
        }
    }
    for (int column = window_.left; column <= window_.right; ++column) {
        at(column, window_.bottom) = Cell{' ', attribute_};
    }
}

void Console::clearWindow() {
    for (int row = window_.top; row <= window_.bottom; ++row) {
        for (int column = window_.left; column <= window_.right; ++column) {
            at(column, row) = Cell{' ', attribute_};
        }
    }
    column_ = 1;
    row_ = 1;
}

// The buffer must hold 2 bytes for each cell of the rectangle: 400 for 40x5. Its size is not
// checked here.
bool Console::copyOut(int left, int top, int right, int bottom, std::uint8_t* buffer) const {
    if (!onScreen(left, top, right, bottom)) {
        return false;
    }
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const Cell& c = cells_[(row - 1) * kScreenColumns + (column - 1)];
            *buffer++ = c.character;
            *buffer++ = c.attribute;
        }
    }
    return true;
}

// Reads the layout copyOut writes. The window, cursor and current attribute are left as they are.
bool Console::copyIn(int left, int top, int right, int bottom, const std::uint8_t* buffer) {
    if (!onScreen(left, top, right, bottom)) {
        return false;
    }
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            Cell& c = at(column, row);
            c.character = *buffer++;
            c.attribute = *buffer++;
        }
    }
    return true;
}

Cell Console::cell(int column, int row) const {
    if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) {
        // Off the screen the answer is a default cell, a space in 0x07, whatever the current
        // attribute.
        return Cell{};
    }
    return cells_[(row - 1) * kScreenColumns + (column - 1)];
}

std::string Console::rowText(int row, int fromColumn, int toColumn) const {
    std::string text;
    if (row < 1 || row > kScreenRows) {
        return text;
    }
    // The columns are clamped, not refused; a range that ends before it starts gives an empty
    // text.
    fromColumn = std::max(fromColumn, 1);
    toColumn = std::min(toColumn, kScreenColumns);
    for (int column = fromColumn; column <= toColumn; ++column) {
        text.push_back(static_cast<char>(cells_[(row - 1) * kScreenColumns + (column - 1)].character));
    }
    return text;
}

void Console::present() {
    if (platform_ != nullptr) {
        platform_->present(cells_, window_.left + column_ - 1, window_.top + row_ - 1);
    }
}

Key Console::readKey() {
    // Puts the latest output on the display before the wait for a key.
    present();
    return platform_ != nullptr ? platform_->readKey() : keys::escape;
}

void Console::toneOn(int hertz) {
    present();
    if (platform_ != nullptr) {
        platform_->toneOn(hertz);
    }
}

void Console::toneOff() {
    present();
    if (platform_ != nullptr) {
        platform_->toneOff();
    }
}

void Console::wait(int milliseconds) {
    present();
    if (platform_ != nullptr) {
        platform_->wait(milliseconds);
    }
}

void Console::noteText(std::string_view text) {
    if (platform_ != nullptr) {
        platform_->noteText(text);
    }
}

void Console::startDroppingKeys() {
    if (platform_ != nullptr) platform_->startDroppingKeys();
}

void Console::stopDroppingKeys() {
    if (platform_ != nullptr) platform_->stopDroppingKeys();
}

void Console::problem(Severity severity, std::string_view line) {
    if (platform_ != nullptr) {
        platform_->problem(severity, line);
    }
}

}  // namespace orbitrant
