#pragma once
// ScreenStack: saves rectangles of the screen under boxes and puts them back,
// with the attribute and cursor that were current at the push. Destroying a
// stack puts back every rectangle still saved, topmost first.

#include <array>
#include <cstdint>
#include <vector>

#include "console/console.h"

namespace orbitrant {

class ScreenStack {
public:
    static constexpr int kCapacity = 10;

    explicit ScreenStack(Console& console) : console_(console) {}
    ~ScreenStack();
    ScreenStack(const ScreenStack&) = delete;
    ScreenStack& operator=(const ScreenStack&) = delete;

    // Rectangles in screen coordinates, inclusive. True when saved, false
    // when refused (stack full, inverted rectangle, no memory).
    bool push(int left, int top, int right, int bottom);
    // True when an entry was put back, false when the stack was empty.
    bool pop();

    // A double-line frame at (column, row) of the text window, in the current
    // attribute, its inside blanked. Width and height are at least 2. A frame
    // that reaches the window's last column is drawn with Wrap::stay where
    // the cursor must not move on to the next row (and scroll the window).
    void drawBox(int column, int row, int width, int height, Wrap wrap = Wrap::advance);

    // Moves the right frame of the box at (left, top) of the screen, `height`
    // rows high and `from` columns wide, out to `to` columns: the screen
    // under what changes is saved first (one more entry), the frame keeps its
    // colours, and what is inside the box stays. False when nothing was
    // changed (no room on the screen, or the stack is full).
    bool widenBox(int left, int top, int height, int from, int to);
    // Moves the bottom frame of the box at (left, top) of the screen,
    // `width` columns wide and `from` rows high, down to `to` rows: the
    // screen under what changes is saved first (one more entry), the frame
    // keeps its colours, and what is inside the box stays. False when
    // nothing was changed (no room on the screen, or the stack is full).
    bool deepenBox(int left, int top, int width, int from, int to);

    int depth() const { return depth_; }
    // The console whose rectangles this stack saves.
    Console& console() const { return console_; }

private:
    struct Entry {
        std::int16_t left = 0;
        std::int16_t top = 0;
        std::int16_t right = 0;
        std::int16_t bottom = 0;
        std::int16_t attribute = 0;
        std::int16_t cursorColumn = 0;
        std::int16_t cursorRow = 0;
        bool copied = false;  // the rectangle lay on the screen
    };

    Console& console_;
    std::int16_t depth_ = 0;
    std::array<std::vector<std::uint8_t>, kCapacity> cells_{};
    std::array<Entry, kCapacity> entries_{};
};

}  // namespace orbitrant
