#include "screens/operation_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/console_stream.h"
#include "console/input.h"
#include "console/text_rows.h"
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
    stack_.drawBox(kLeft, kTop, width, kHeight + extraRows_);
    out_ << foreground(colours::lightGreen) << moveTo(kTextColumn, kTop + 1) << title_;
}

void OperationBox::lengthen(int rows) {
    const int bottom = kTop + kHeight + extraRows_;
    if (rows <= 0 || !stack_.push(kLeft, bottom, kLeft + width_, bottom + rows - 1)) return;
    extraRows_ += rows;
    out_ << foreground(colours::white) << background(colours::blue);
    draw(width_);
}

// Moves the right frame out so that a line of `length` shows whole, or as
// far as the screen has room; the text in the box stays.
void OperationBox::makeRoomFor(std::size_t length) {
    const int width = boxWidthFor(length, width_, kScreenColumns - kLeft + 1);
    if (width > width_ && stack_.widenBox(kLeft, kTop, kHeight + extraRows_, width_, width)) width_ = width;
}

void OperationBox::showProblem(std::string_view problem) {
    makeRoomFor(problem.size());
    const std::size_t room = lineRoomIn(width_);
    // What the screen's width does not hold goes on rows of its own.
    const std::vector<std::string> rows =
        problem.size() > room ? wrappedRows(problem, room) : std::vector<std::string>{std::string(problem)};
    lengthen(static_cast<int>(rows.size()) - 1);
    out_ << foreground(colours::lightRed);
    for (std::size_t i = 0; i < rows.size() && static_cast<int>(i) <= extraRows_; ++i) {
        out_ << moveTo(kTextColumn, kTop + 2 + static_cast<int>(i)) << rows[i];
    }
}

int OperationBox::lastRow() const { return kTop + 3 + extraRows_; }

void OperationBox::showDone(BoxEnd end) {
    out_ << foreground(colours::lightGreen) << moveTo(kTextColumn, lastRow()) << "Done.";
    if (end == BoxEnd::waitForKey) {
        out_ << moveTo(24, lastRow()) << "Press a key...";
        waitKey(stack_.console());
    }
}

void OperationBox::endAfterProblem(BoxEnd end) {
    if (end == BoxEnd::waitForKey) {
        out_ << foreground(colours::lightGreen) << moveTo(kTextColumn, lastRow()) << "Press a key...";
        waitKey(stack_.console());
    }
}

}  // namespace orbitrant
