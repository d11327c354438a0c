#pragma once
// The box in which the move and the report run: 35 columns by 5 rows at
// (15,5), the operation's title on row 6, a problem on row 7 (light red) and
// "Done." or "Press a key..." on row 8. A problem too long for the box widens
// it to the right, so that it is shown whole.

#include <string>
#include <string_view>

#include "console/console_stream.h"
#include "console/screen_stack.h"

namespace orbitrant {

// How the box ends once its last line is shown.
enum class BoxEnd {
    waitForKey,  // "Press a key..." and a key wait
    noWait,      // nothing more: the box is put back at once
};

class OperationBox {
public:
    // Saves the screen under the box on `stack`, draws it on the stack's
    // console and writes the title.
    OperationBox(ScreenStack& stack, std::string_view title);

    // The problem on row 7.
    void showProblem(std::string_view problem);
    // "Done." on row 8; waiting for a key, "Press a key..." beside it.
    void showDone(BoxEnd end);
    // After a problem: waiting for a key, "Press a key..." on row 8.
    void endAfterProblem(BoxEnd end);

private:
    void draw(int width);
    void widen(int width);

    ScreenStack& stack_;
    ConsoleStream out_;
    std::string title_;
    int width_ = 35;
};

}  // namespace orbitrant
