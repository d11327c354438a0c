#pragma once
// The console platform of a run whose output is not a terminal (an
// unattended run from cron): no screen, key reads answer ESC so that nothing
// waits, and the lines that must reach the operator (the summary of the run
// on the output, problems on the error output) are written as plain lines,
// each with the local date and time in front unless the lines go where they
// are stamped anyway (the systemd journal).

#include <ctime>
#include <string>
#include <string_view>

#include "console/console.h"

namespace orbitrant {

// Writes `text` and a line end to `fd`, every byte that is not printable
// ASCII turned into '?', so that no escape code reaches a log or a terminal.
void writePlainLine(int fd, std::string_view text);

// "YYYY-MM-DD HH:MM:SS " in local time.
std::string localTimeStamp(std::time_t when);

class PlainPlatform : public ConsolePlatform {
public:
    enum class Stamp { localTime, none };

    explicit PlainPlatform(Stamp stamp = Stamp::localTime, int outFd = 1, int errFd = 2)
        : stamp_(stamp), outFd_(outFd), errFd_(errFd) {}

    void present(const ScreenCells&, int, int) override {}
    int readKey() override { return keys::escape; }
    void bell() override {}
    void toneOn(int) override {}
    void toneOff() override {}
    void wait(int) override {}
    void problem(std::string_view line) override;

    // A line of the run's own on the output.
    void line(std::string_view text);

private:
    void write(int fd, std::string_view text);

    Stamp stamp_;
    int outFd_;
    int errFd_;
};

}  // namespace orbitrant
