#include "screens/lock_wait_line.h"

#include <algorithm>
#include <string>

#include "rules/status_texts.h"

namespace orbitrant {

void LockWaitLine::put(std::string_view text) {
    const int column = console_.cursorColumn();
    const int row = console_.cursorRow();
    const std::uint8_t attribute = console_.attribute();
    console_.setAttribute(static_cast<std::uint8_t>((attribute & 0x70) | colours::lightGreen));
    console_.moveCursor(column_, shownRow_);
    // Never on into the next row: a line that ends at the window's edge
    // must not scroll it.
    console_.write(text, Wrap::stay);
    console_.setAttribute(attribute);
    console_.moveCursor(column, row);
    console_.present();
}

void LockWaitLine::lockWaiting(std::string_view file, std::chrono::milliseconds waited) {
    file_ = file;
    const std::string line = texts::lockWaitLine(file, waited);
    if (shownLength_ == 0) {
        if (!roomMade_ && makeRoom_) makeRoom_(line.size());
        roomMade_ = true;
        shownRow_ = row_ != 0 ? row_ : console_.cursorRow();
        // The line asks for no key: one typed while it shows would act on a
        // box that the operator has not seen yet.
        console_.startDroppingKeys();
    }
    // Over whatever stood at its place, as far as it blanks when it goes (a
    // longer message of the row, or its own longer line of a moment ago).
    std::string text = line;
    text.resize(std::max({text.size(), shownLength_, static_cast<std::size_t>(std::max(clearWidth_, 0))}), ' ');
    put(text);
    shownLength_ = std::max(shownLength_, line.size());
}

void LockWaitLine::lockWaitOver(bool had, std::chrono::milliseconds waited) {
    if (shownLength_ == 0) return;
    if (had && waited > longest_) {
        longest_ = waited;
        longestFile_ = file_;
    }
    put(std::string(std::max(shownLength_, static_cast<std::size_t>(std::max(clearWidth_, 0))), ' '));
    shownLength_ = 0;
    console_.stopDroppingKeys();
}

}  // namespace orbitrant
