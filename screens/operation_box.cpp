#include "screens/operation_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/console_stream.h"
#include "console/input.h"
#include "console/text_rows.h"

namespace orbitrant {

namespace {
constexpr int kLeft = 15;
constexpr int kTop = 5;
constexpr int kHeight = 5;
constexpr int kTextColumn = 17;
// Text stands from column 17 and leaves a blank before the right frame.
constexpr int kMargin = (kTextColumn - kLeft) * 2;
}  // namespace

OperationBox::OperationBox(ScreenStack& stack, std::string_view title, int width)
    : stack_(stack),
      out_(stack.console()),
      title_(title),
      width_(width),
      lockWaits_(stack.console(), kTextColumn, kTop + 2) {
    lockWaits_.makingRoomWith([this](int length) {
        if (length + kMargin > width_ && kLeft + length + kMargin - 1 <= kScreenColumns) widen(length + kMargin);
    });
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

// Moves the right frame out to `width`; the text in the box stays.
void OperationBox::widen(int width) {
    if (stack_.widenBox(kLeft, kTop, kHeight + extraRows_, width_, width)) width_ = width;
}

void OperationBox::showProblem(std::string_view problem) {
    const int needed = static_cast<int>(problem.size()) + kMargin;
    const int widest = kScreenColumns - kLeft + 1;
    if (needed > width_) widen(std::min(needed, widest));
    const std::size_t room = static_cast<std::size_t>(width_ - kMargin);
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
