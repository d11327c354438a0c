#pragma once
// Turns the console model into terminal output by difference: keeps a copy
// of what the terminal shows and produces only the bytes that bring it up to
// date. Cells are drawn as code page 437 glyphs in UTF-8, or as ASCII
// stand-ins where the terminal cannot show Unicode, in ANSI colours.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/cells.h"

namespace orbitrant {

class ScreenRenderer {
public:
    explicit ScreenRenderer(bool utf8);

    // The next render draws everything (after a clear).
    void invalidate() { valid_ = false; }
    // Appends to `out` the bytes that make the terminal show `cells`, with the
    // cursor at (column, row), screen coordinates 1-based. Only the first
    // `rows` rows are drawn (a terminal of 24 rows has no row 25).
    void render(const ScreenCells& cells, int column, int row, std::string& out, int rows = kScreenRows);
    // Appends to `out` the bytes that show `text` alone, in the default
    // colours, at the top left of a cleared screen; the next render draws
    // everything.
    void renderMessage(std::string_view text, std::string& out);

private:
    void clear(std::string& out);
    void moveTo(int x, int y, std::string& out);
    void setAttribute(std::uint8_t attribute, bool blank, std::string& out);

    std::array<std::string, 256> glyphs_;
    ScreenCells shown_{};
    bool valid_ = false;
    int cursorX_ = -1;  // where the terminal's cursor is, 0-based; -1 unknown
    int cursorY_ = -1;
    int foreground_ = -1;  // colours last sent; -1 unknown
    int background_ = -1;
};

}  // namespace orbitrant
