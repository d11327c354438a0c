#include "screens/operation_box.h"

#include "console/console_stream.h"
#include "console/input.h"
#include "screens/box_width.h"

namespace orbitrant {

namespace {
constexpr int kLeft = 15;
constexpr int kTop = 5;
constexpr int kHeight = 5;
// Text stands from column 17, a blank inside the left frame.
constexpr int kTextColumn = kLeft + kBoxMargin / 2;
}  // namespace

OperationBox::OperationBox(ScreenStack& stack, std::string_view title, int width)
    : stack_(stack),
      out_(stack.console()),
      title_(title),
      width_(width),
      lockWaits_(stack.console(), kTextColumn, kTop + 2) {
    lockWaits_.makingRoomWith([this](std::size_t length) { makeRoomFor(length); });
    stack_.push(kLeft, kTop, kLeft + width_, kTop + kHeight - 1);
    out_ << foreground(colours::white) << background(colours::blue);
    draw(width_);
    // Shown before the files are touched: waiting for a lock on them may
    // take a while.
    stack_.console().present();
}

void OperationBox::draw(int width) {
    stack_.drawBox(kLeft, kTop, width, kHeight);
    out_ << foreground(colours::lightGreen) << moveTo(kTextColumn, kTop + 1) << title_;
}

// Moves the right frame out so that a line of `length` shows whole, when
// the screen has room for that; the text in the box stays.
void OperationBox::makeRoomFor(std::size_t length) {
    const int width = boxWidthFor(length);
    if (stack_.widenBox(kLeft, kTop, kHeight, width_, width)) width_ = width;
}

void OperationBox::showProblem(std::string_view problem) {
    makeRoomFor(problem.size());
    const std::size_t room = lineRoomIn(width_);
    out_ << foreground(colours::lightRed) << moveTo(kTextColumn, kTop + 2)
             << (problem.size() > room ? problem.substr(0, room) : problem);
}

void OperationBox::showDone(BoxEnd end) {
    out_ << foreground(colours::lightGreen) << moveTo(kTextColumn, kTop + 3) << "Done.";
    if (end == BoxEnd::waitForKey) {
        out_ << moveTo(24, kTop + 3) << "Press a key...";
        waitKey(stack_.console());
    }
}

void OperationBox::endAfterProblem(BoxEnd end) {
    if (end == BoxEnd::waitForKey) {
        out_ << foreground(colours::lightGreen) << moveTo(kTextColumn, kTop + 3) << "Press a key...";
        waitKey(stack_.console());
    }
}

}  // namespace orbitrant
