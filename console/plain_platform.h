#pragma once
// The console platform of a run whose output is not a terminal (an
// unattended run from cron): no screen, the text the program writes becomes
// plain lines, problems go to the error output at once, and key reads answer
// ESC so nothing waits.

#include <string_view>

#include "console/console.h"

// Writes `text` and a line end to `fd`, every byte that is not printable
// ASCII turned into '?', so that no escape code reaches a log or a terminal.
void writePlainLine(int fd, std::string_view text);

class PlainPlatform : public ConsolePlatform {
public:
    explicit PlainPlatform(int outFd = 1, int errFd = 2) : outFd_(outFd), errFd_(errFd) {}

    void present(const ScreenCells&, int, int) override {}
    int readKey() override { return keys::escape; }
    void bell() override {}
    void toneOn(int) override {}
    void toneOff() override {}
    void wait(int) override {}
    // The text, blanks trimmed at both ends, as one line; nothing if empty.
    // Bytes other than printable ASCII become '?'.
    void noteText(std::string_view text) override;
    void problem(std::string_view line) override;

private:
    int outFd_;
    int errFd_;
};
