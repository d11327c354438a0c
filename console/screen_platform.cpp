#include "console/screen_platform.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace orbitrant {

ScreenPlatform::ScreenPlatform(const ScreenOptions& options, ScreenKind kind)
    : escapeWhileTooSmall_(options.escapeWhileTooSmall), kind_(kind) {}

bool ScreenPlatform::start() {
    if (started_) return false;
    pending_.clear();
    droppingKeys_ = false;
    escapeWhileDropping_ = false;
    started_ = true;
    if (!takeScreen()) {
        started_ = false;
        return false;
    }
    size_ = screenSize();
    presented_ = false;
    messageShown_ = false;
    return true;
}

void ScreenPlatform::stop() {
    if (started_) {
        started_ = false;
        giveScreenBack();
    }
    for (const Problem& problem : problems_) writeProblemLine(problem.severity, problem.line);
    problems_.clear();
}

void ScreenPlatform::problem(Severity severity, std::string_view line) {
    problems_.push_back(Problem{severity, std::string(line)});
}

void ScreenPlatform::keyTyped(Key key) {
    ++keysTyped_;
    if (!droppingKeys_) {
        pending_.push_back(key);
    } else if (key == keys::escape && !fits() && escapeWhileTooSmall_ == EscapeWhileTooSmall::endsTheRun) {
        escapeWhileDropping_ = true;
    }
}

void ScreenPlatform::takeTypedKeys() {
    // Each round reads what has come in; a round that hands on no key ends
    // it (a bound keeps a flood of keys from holding the program).
    for (int round = 0; round < 256; ++round) {
        const std::size_t before = keysTyped_;
        awaitInput(0);
        if (keysTyped_ == before) return;
    }
}

void ScreenPlatform::startDroppingKeys() {
    if (!started_ || droppingKeys_) return;
    takeTypedKeys();
    droppingKeys_ = true;
}

void ScreenPlatform::stopDroppingKeys() {
    if (!droppingKeys_) return;
    if (started_) {
        takeTypedKeys();
        // A key whose bytes are still coming in is handed on within this
        // moment, and dropped with the others.
        constexpr int kSettleMs = 50;
        awaitInput(kSettleMs);
        takeTypedKeys();
    }
    droppingKeys_ = false;
}

void ScreenPlatform::endAfterEscapeWhileDropping() {
    if (!escapeWhileDropping_ || droppingKeys_) return;
    escapeWhileDropping_ = false;
    if (started_ && !fits()) {
        pending_.clear();
        throw EscapeAtEnlargeMessage{};
    }
}

void ScreenPlatform::present(const ScreenCells& cells, int column, int row) {
    lastCells_ = cells;
    lastColumn_ = column;
    lastRow_ = row;
    presented_ = true;
    if (const std::optional<ScreenSize> size = takeResize()) {
        size_ = *size;
        messageShown_ = false;
    }
    show();
}

void ScreenPlatform::show() {
    if (fits()) {
        messageShown_ = false;
        drawCells(lastCells_, lastColumn_, lastRow_, shownRows(size_));
    } else if (!messageShown_) {
        drawMessage(enlargeMessage(size_, kind_));
        messageShown_ = true;
    }
}

void ScreenPlatform::redrawIfResized() {
    const std::optional<ScreenSize> size = takeResize();
    if (!size) return;
    size_ = *size;
    messageShown_ = false;
    // Before the first cells the screen stays blank, unless it is too small.
    if (presented_ || !fits()) show();
}

void ScreenPlatform::dropKeysWhileTooSmall() {
    // Keys typed while the enlarge message shows are dropped, so that none
    // of them acts on a screen the operator could not see; ESC there may
    // end the run.
    while (started_ && !fits()) {
        const std::optional<Key> key = takePendingKey();
        if (!key) return;
        if (*key == keys::escape && escapeWhileTooSmall_ == EscapeWhileTooSmall::endsTheRun) {
            pending_.clear();
            throw EscapeAtEnlargeMessage{};
        }
    }
}

std::optional<Key> ScreenPlatform::takePendingKey() {
    if (pending_.empty()) return std::nullopt;
    const Key key = pending_.front();
    pending_.pop_front();
    return key;
}

Key ScreenPlatform::readKey() {
    if (!started_) return keys::escape;
    for (;;) {
        redrawIfResized();
        endAfterEscapeWhileDropping();
        if (fits()) {
            if (const std::optional<Key> key = takePendingKey()) return *key;
        }
        awaitInput(-1);
        redrawIfResized();
        dropKeysWhileTooSmall();
        if (!started_) return keys::escape;
    }
}

void ScreenPlatform::wait(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
    for (;;) {
        redrawIfResized();
        endAfterEscapeWhileDropping();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return;
        if (!started_) {
            std::this_thread::sleep_until(deadline);
            return;
        }
        awaitInput(static_cast<int>(left));
        redrawIfResized();
        dropKeysWhileTooSmall();
    }
}

}  // namespace orbitrant
