#pragma once
// The box in which the move and the report run: 35 columns by 5 rows at
// (15,5), the operation's title on row 6, a problem on row 7 (light red) and
// "Done." or "Press a key..." on row 8. A problem too long for the box widens
// it to the right, up to the screen's edge, and one longer still is cut into
// rows at blanks, the box growing down for them, so that it is shown whole;
// so does a problem of several lines, a row (or more) each.
// While the operation waits for the game's lock, the wait is shown on row 7
// (the box widened for it too).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_stream.h"
#include "console/screen_stack.h"
#include "screens/lock_wait_line.h"

namespace orbitrant {

// How the box ends once its last line is shown.
enum class BoxEnd {
    waitForKey,  // "Press a key..." and a key wait
    noWait,      // nothing more: the box is put back at once
};

class OperationBox {
public:
    // Saves the screen under the box on `stack`, draws it on the stack's
    // console, `width` columns wide (35 unless another box's width is
    // matched), and writes the title.
    OperationBox(ScreenStack& stack, std::string_view title, int width = kWidth);

    static constexpr int kWidth = 35;
    int width() const { return width_; }

    // Shows the waits for the game's lock on row 7: the store of the
    // operation is told of them through this.
    LockWaitLine& lockWaits() { return lockWaits_; }

    // The problem on row 7.
    void showProblem(std::string_view problem);
    // A problem of several lines (what failed, then what was done all the
    // same), from row 7 down.
    void showProblem(const std::vector<std::string>& lines);
    // "Done." on row 8; waiting for a key, "Press a key..." beside it.
    void showDone(BoxEnd end);
    // After a problem: waiting for a key, "Press a key..." on row 8.
    void endAfterProblem(BoxEnd end);

private:
    void draw(int width);
    void makeRoomFor(std::size_t length);
    // The row of "Done." or "Press a key...", under the problem's rows.
    int lastRow() const;

    ScreenStack& stack_;
    ConsoleStream out_;
    std::string title_;
    int width_;
    int height_;
    int problemRows_ = 1;
    LockWaitLine lockWaits_;
};

}  // namespace orbitrant
