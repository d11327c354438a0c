/*
 * Keeps saved screen rectangles last in, first out, and draws and enlarges framed boxes. A push
 * copies cells, attribute and cursor into the slot at depth_, which indexes cells_ and entries_
 * alike; a pop writes them back and frees the slot. Drawing a box saves nothing, so a caller that
 * wants the screen back pushes first. Widening or deepening a box pushes the strip it repaints, so
 * that entry has to be popped before the box's own is on top again.
 */
#include "console/screen_stack.h"

#include <string>

#include "console/console.h"

namespace orbitrant {

ScreenStack::~ScreenStack() {
    // Each pop writes to the console, so the console must outlive the stack.
    while (pop()) {
    }
    for (auto& buffer : cells_) {
        std::vector<std::uint8_t>().swap(buffer);
    }
}

bool ScreenStack::push(int left, int top, int right, int bottom) {
    if (depth_ == kCapacity || right < left || bottom < top) {
        return false;
    }
    Console& con = console_;
    std::vector<std::uint8_t>& buffer = cells_[depth_];
    // A cell takes two bytes, character then attribute: columns 5 to 14 by rows 3 to 5 need 10 * 3
    // * 2 = 60.
    const std::size_t size = static_cast<std::size_t>(right - left + 1) * static_cast<std::size_t>(bottom - top + 1) * 2;
    buffer.assign(size + 500, 0);

    Entry& entry = entries_[depth_];
    entry.left = static_cast<std::int16_t>(left);
    entry.top = static_cast<std::int16_t>(top);
    entry.right = static_cast<std::int16_t>(right);
    entry.bottom = static_cast<std::int16_t>(bottom);
    entry.attribute = con.attribute();
    entry.cursorColumn = static_cast<std::int16_t>(con.cursorColumn());
    entry.cursorRow = static_cast<std::int16_t>(con.cursorRow());
    // When the copy fails the entry still counts, and its pop restores only the cursor and
    // attribute.
    entry.copied = con.copyOut(left, top, right, bottom, buffer.data());
    ++depth_;
    return true;
}

bool ScreenStack::pop() {
    if (depth_ == 0) {
        return false;
    }
    --depth_;
    Console& con = console_;
    Entry& entry = entries_[depth_];
    std::vector<std::uint8_t>& buffer = cells_[depth_];
    if (entry.copied) {
        con.copyIn(entry.left, entry.top, entry.right, entry.bottom, buffer.data());
    }
    con.moveCursor(entry.cursorColumn, entry.cursorRow);
    con.setAttribute(static_cast<std::uint8_t>(entry.attribute));
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(buffer);
    entry = Entry{};
    return true;
}

void ScreenStack::drawBox(int column, int row, int width, int height, Wrap wrap) {
    Console& con = console_;
    // For a width below 2 the difference would be negative and turn into a huge std::size_t.
    const std::size_t inner = width > 2 ? static_cast<std::size_t>(width - 2) : 0;
    const char horizontal = static_cast<char>(0xCD);
    const char vertical = static_cast<char>(0xBA);

    std::string line;
    line.push_back(static_cast<char>(0xC9));
    line.append(inner, horizontal);
    line.push_back(static_cast<char>(0xBB));
    con.moveCursor(column, row);
    con.write(line, wrap);

    line.assign(1, vertical);
    line.append(inner, ' ');
    line.push_back(vertical);
    // Declared outside the loop because the bottom row uses its final value: height 4 puts sides
    // at offsets 1 and 2 and the bottom at 3.
    int i = 1;
    for (; i < height - 1; ++i) {
        con.moveCursor(column, row + i);
        con.write(line, wrap);
    }

    line.assign(1, static_cast<char>(0xC8));
    line.append(inner, horizontal);
    line.push_back(static_cast<char>(0xBC));
    con.moveCursor(column, row + i);
    con.write(line, wrap);
}

bool ScreenStack::widenBox(int left, int top, int height, int from, int to) {
    // Both edges are inclusive: left 5, from 10 and to 12 give columns 14 and 16, so three columns
    // are saved and redrawn, the old frame's among them.
    const int oldRight = left + from - 1;
    const int newRight = left + to - 1;
    const int bottom = top + height - 1;
    if (to <= from || newRight > kScreenColumns || height < 2) return false;
    if (!push(oldRight, top, newRight, bottom)) return false;
    const std::uint8_t frame = console_.cell(oldRight, top).attribute;
    const auto width = static_cast<std::size_t>(newRight - oldRight + 1);
    std::vector<std::uint8_t> cells(width * static_cast<std::size_t>(height) * 2);
    std::size_t at = 0;
    for (int row = top; row <= bottom; ++row) {
        for (int column = oldRight; column <= newRight; ++column) {
            const bool edge = row == top || row == bottom;
            std::uint8_t character = edge ? 0xCD : ' ';  // the old right frame becomes top, inside and bottom
            if (column == newRight) character = row == top ? 0xBB : row == bottom ? 0xBC : 0xBA;
            cells[at++] = character;
            cells[at++] = frame;
        }
    }
    return console_.copyIn(oldRight, top, newRight, bottom, cells.data());
}

bool ScreenStack::deepenBox(int left, int top, int width, int from, int to) {
    // With top 3, from 4 and to 6, rows 6 to 8 are redrawn: 6 and 7 as sides and inside, 8 as the
    // new bottom frame.
    const int oldBottom = top + from - 1;
    const int newBottom = top + to - 1;
    const int right = left + width - 1;
    if (to <= from || newBottom > kScreenRows || width < 2 || from < 2) return false;
    if (!push(left, oldBottom, right, newBottom)) return false;
    const std::uint8_t frame = console_.cell(left, oldBottom).attribute;
    const auto columns = static_cast<std::size_t>(width);
    std::vector<std::uint8_t> cells(columns * static_cast<std::size_t>(newBottom - oldBottom + 1) * 2);
    std::size_t at = 0;
    for (int row = oldBottom; row <= newBottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const bool edge = column == left || column == right;
            std::uint8_t character = edge ? 0xBA : ' ';  // the old bottom frame becomes sides and inside
            if (row == newBottom) character = column == left ? 0xC8 : column == right ? 0xBC : 0xCD;
            cells[at++] = character;
            cells[at++] = frame;
        }
    }
    return console_.copyIn(left, oldBottom, right, newBottom, cells.data());
}

}  // namespace orbitrant
