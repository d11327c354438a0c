#pragma once
// The console platform of a run whose output is not a terminal (an
// unattended run from cron): no screen, key reads answer ESC so that nothing
// waits, and the lines that must reach the operator (the summary of the run
// on the output, problems and notices on the error output) are written as
// log lines through the platform's line outputs (console/line_output.h),
// which stamp them with the local date and time, or mark them with their
// priority when they go to the systemd journal.

#include <string_view>

#include "console/console_platform.h"
#include "console/line_output.h"
#include "console/log_line.h"

namespace orbitrant {

class PlainPlatform : public ConsolePlatform {
public:
    PlainPlatform(LineOutput& output, LineOutput& errorOutput) : output_(output), errorOutput_(errorOutput) {}

    void present(const ScreenCells&, int, int) override {}
    Key readKey() override { return keys::escape; }
    void bell() override {}
    void toneOn(int) override {}
    void toneOff() override {}
    void wait(int) override {}
    void problem(Severity severity, std::string_view line) override;

    // A line of the run's own on the output: what it did (information), or
    // what it did on its own that needs a look (a warning).
    void line(std::string_view text, Severity severity = Severity::info);

private:
    LineOutput& output_;
    LineOutput& errorOutput_;
};

}  // namespace orbitrant
