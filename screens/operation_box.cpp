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
// As far as the screen's right edge.
constexpr int kMostWidth = kScreenColumns - kLeft + 1;
// Text stands from column 17, a blank inside the left frame.
constexpr int kTextColumn = kLeft + kBoxMargin / 2;
}  // namespace

OperationBox::OperationBox(ScreenStack& stack, std::string_view title, int width)
    : stack_(stack),
      out_(stack.console()),
      title_(title),
      width_(width),
      height_(kHeight),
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

// Moves the right frame out so that a line of `length` shows whole, as far
// as the screen has room for; the text in the box stays.
void OperationBox::makeRoomFor(std::size_t length) {
    const int width = boxWidthFor(length, width_, kMostWidth);
    if (width > width_ && stack_.widenBox(kLeft, kTop, height_, width_, width)) width_ = width;
}

int OperationBox::lastRow() const { return kTop + 2 + problemRows_; }

void OperationBox::showProblem(std::string_view problem) { showProblem(std::vector<std::string>{std::string(problem)}); }

void OperationBox::showProblem(const std::vector<std::string>& lines) {
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    makeRoomFor(longest);
    // Each line from a row of its own.
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
        for (std::string& row : wrappedRows(line, lineRoomIn(width_))) rows.push_back(std::move(row));
    }
    if (rows.empty()) rows.emplace_back();
    // A row more for each row of the problem past its first.
    const int height = kHeight + static_cast<int>(rows.size()) - 1;
    if (height > height_ && stack_.deepenBox(kLeft, kTop, width_, height_, height)) height_ = height;
    problemRows_ = std::min(static_cast<int>(rows.size()), height_ - kHeight + 1);
    out_ << foreground(colours::lightRed);
    for (int i = 0; i < problemRows_; ++i) {
        out_ << moveTo(kTextColumn, kTop + 2 + i) << rows[static_cast<std::size_t>(i)];
    }
}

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
