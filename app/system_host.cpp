/*
 * Wraps each of the host's line outputs so that a failed write is noted in the host itself, and
 * owns the game files and the screen that callers receive as pointers or references. The plain and
 * the stamped outputs report to one shared record, which keeps the first failure of either stream.
 * The system's part comes in through makeLines and the private virtual methods.
 */
#include "app/system_host.h"

#include <utility>

namespace orbitrant {

namespace {

LineStamp stampUnless(bool screen) { return screen ? LineStamp::none : LineStamp::localTime; }

}  // namespace

// A stream's lines that tell the host of a line that could not be written.
class SystemHost::NotedLines final : public LineOutput {
public:
    NotedLines(SystemHost& host, OutputStream stream, std::unique_ptr<LineOutput> lines)
        : host_(host), stream_(stream), lines_(std::move(lines)) {}
    bool writeLine(Severity severity, std::string_view text) override {
        if (lines_->writeLine(severity, text)) return true;
        // Noted before returning, while the system's reason is still that of this write.
        host_.noteUnwritten(stream_);
        return false;
    }

private:
    SystemHost& host_;
    OutputStream stream_;
    std::unique_ptr<LineOutput> lines_;
};

// The wrappers may only store *this here: unwritten_ is built after them, and virtual calls do not
// yet reach the derived host, so the lines come from a function passed in.
SystemHost::SystemHost(MakeLines makeLines, StreamScreens screens)
    : output_(std::make_unique<NotedLines>(*this, OutputStream::output,
                                           makeLines(OutputStream::output, stampUnless(screens.output)))),
      errorOutput_(std::make_unique<NotedLines>(*this, OutputStream::error,
                                                makeLines(OutputStream::error, stampUnless(screens.error)))),
      stampedOutput_(std::make_unique<NotedLines>(*this, OutputStream::output,
                                                  makeLines(OutputStream::output, LineStamp::localTime))),
      stampedErrorOutput_(std::make_unique<NotedLines>(*this, OutputStream::error,
                                                       makeLines(OutputStream::error, LineStamp::localTime))) {}

void SystemHost::noteUnwritten(OutputStream stream) {
    // The reason first, before anything else can change it.
    const std::string reason = lastWriteFailure();
    if (!unwritten_.empty()) return;
    unwritten_ = std::string(stream == OutputStream::output ? "the standard output" : "the error output") + ": " + reason;
}

const GameFiles* SystemHost::keepGame(std::string directoryName, std::unique_ptr<FileAccess> access) {
    // The access moves into its member first, because game_ is built over *access_.
    access_ = std::move(access);
    game_.emplace(std::move(directoryName), *access_, clock_);
    // Points into game_, so it is valid only while the host lives and keepGame() is not called
    // again.
    return &*game_;
}

ScreenPlatform& SystemHost::menuScreen() {
    // ESC at the enlarge message ends the program as ESC at the menu does.
    screen_ = makeScreen(EscapeWhileTooSmall::endsTheRun);
    return *screen_;
}

ScreenPlatform* SystemHost::moveScreen() {
    if (!outputIsScreen()) return nullptr;
    // Replaces any screen handed out earlier, which is destroyed once the new one is made.
    screen_ = makeScreen(EscapeWhileTooSmall::dropped);
    return screen_.get();
}

}  // namespace orbitrant
