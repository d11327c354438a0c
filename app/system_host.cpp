#include "app/system_host.h"

#include <utility>

namespace orbitrant {

namespace {

LineStamp stampUnless(bool screen) { return screen ? LineStamp::none : LineStamp::localTime; }

}  // namespace

SystemHost::SystemHost(MakeLines makeLines, StreamScreens screens)
    : output_(makeLines(OutputStream::output, stampUnless(screens.output))),
      errorOutput_(makeLines(OutputStream::error, stampUnless(screens.error))),
      stampedOutput_(makeLines(OutputStream::output, LineStamp::localTime)),
      stampedErrorOutput_(makeLines(OutputStream::error, LineStamp::localTime)) {}

const GameFiles* SystemHost::keepGame(std::string directoryName, std::unique_ptr<FileAccess> access) {
    access_ = std::move(access);
    game_.emplace(std::move(directoryName), *access_, clock_);
    return &*game_;
}

ScreenPlatform& SystemHost::menuScreen() {
    // ESC at the enlarge message ends the program as ESC at the menu does.
    screen_ = makeScreen(EscapeWhileTooSmall::endsTheRun);
    return *screen_;
}

ScreenPlatform* SystemHost::moveScreen() {
    if (!outputIsScreen()) return nullptr;
    screen_ = makeScreen(EscapeWhileTooSmall::dropped);
    return screen_.get();
}

}  // namespace orbitrant
