#pragma once
// The console platform of a run whose output is not a terminal (an
// unattended run from cron): no screen, key reads answer ESC so that nothing
// waits, and the lines that must reach the operator (the summary of the run
// on the output, problems and notices on the error output) are written as
// log lines (console/log_line.h): stamped with the local date and time, or
// marked with their priority when they go to the systemd journal.

#include <string_view>

#include "console/console.h"
#include "console/log_line.h"

namespace orbitrant {

class PlainPlatform : public ConsolePlatform {
public:
    using Stamp = LineStamp;

    explicit PlainPlatform(Stamp stamp = Stamp::localTime, int outFd = 1, int errFd = 2)
        : stamp_(stamp), outFd_(outFd), errFd_(errFd) {}

    void present(const ScreenCells&, int, int) override {}
    int readKey() override { return keys::escape; }
    void bell() override {}
    void toneOn(int) override {}
    void toneOff() override {}
    void wait(int) override {}
    void problem(Severity severity, std::string_view line) override;

    // A line of the run's own on the output: what it did (information), or
    // what it did on its own that needs a look (a warning).
    void line(std::string_view text, Severity severity = Severity::info);

private:
    Stamp stamp_;
    int outFd_;
    int errFd_;
};

}  // namespace orbitrant
