#pragma once
// A wait for the game's lock, shown in an action's box while it lasts
// ("Waiting for the game: TWPLAN.DAT locked (3 s)", its seconds counted up
// from 1) and taken away when the lock comes or the wait ends, before the
// action says what became of it. Keys typed while it shows are dropped. The store tells of the wait (store/file_lock.h);
// this draws it.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "store/file_lock.h"

namespace orbitrant {

class LockWaitLine final : public LockWaitObserver {
public:
    // The line stands at (column, row) of the text window in force when the
    // wait is told of; a row of 0 is the cursor's row at that moment.
    LockWaitLine(Console& console, int column, int row) : console_(console), column_(column), row_(row) {}

    // Another place for the waits to come.
    void placeAt(int column, int row) {
        column_ = column;
        row_ = row;
    }
    // Called with the line's length before it is first shown, so that its
    // box can make room for it.
    void makingRoomWith(std::function<void(std::size_t length)> makeRoom) { makeRoom_ = std::move(makeRoom); }
    // How many columns are blanked from the line's place when it shows and
    // when it goes (the whole of a message row); at least the line's own
    // length.
    void clearing(int width) { clearWidth_ = width; }

    void lockWaiting(std::string_view file, std::chrono::milliseconds waited) override;
    void lockWaitOver(bool had, std::chrono::milliseconds waited) override;

    // The longest wait that was shown and ended with the lock had (0 when
    // there was none), and the file it was for.
    std::chrono::milliseconds longestWaitShown() const { return longest_; }
    const std::string& longestWaitFile() const { return longestFile_; }

private:
    // Writes `text` at the line's place, in the box's background, and puts
    // the cursor and colours back.
    void put(std::string_view text);

    Console& console_;
    int column_;
    int row_;
    int shownRow_ = 0;  // where the line stands while it is shown
    std::size_t shownLength_ = 0;
    int clearWidth_ = 0;
    bool roomMade_ = false;
    std::function<void(std::size_t)> makeRoom_;
    std::chrono::milliseconds longest_{0};
    std::string file_;
    std::string longestFile_;
};

}  // namespace orbitrant
