// Bytes the terminal platform sends for typical screen changes: the main
// menu drawn in full, one line changed, and a 40x5 box drawn and taken away.
// Prints its figures; it is not a test.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/console_stream.h"
#include "console/screen_stack.h"
#include "platform/posix/terminal_platform.h"

using namespace orbitrant;

namespace {

// Holds a pipe whose two ends are in this process. The same thread writes and reads, so whatever
// is sent between two takeSize calls has to fit in the pipe.
class Capture {
public:
    Capture() {
        if (::pipe(fds_) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
        ::fcntl(fds_[1], F_SETPIPE_SZ, 1 << 20);
    }
    ~Capture() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int writeEnd() const { return fds_[1]; }
    // Empties the pipe and returns how many bytes it held, so each call measures what was sent
    // since the one before.
    std::size_t takeSize() {
        std::size_t total = 0;
        char buffer[65536];
        ssize_t n;
        // The read end is non-blocking, so read returns -1 on an empty pipe and the loop ends. A
        // blocking read would wait here, because the write end is still open.
        while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0) {
            total += static_cast<std::size_t>(n);
        }
        return total;
    }

private:
    int fds_[2] = {-1, -1};
};

void drawMenu(ConsoleStream& out) {
    out << foreground(colours::lightBlue) << background(colours::black) << clearWindow;
    out << moveTo(18, 1) << "Orbitrant v" ORBITRANT_VERSION " -- For Version 2 of TW";
    out << moveTo(24, 2) << "Wandering Planet Maintenance";
    out << foreground(colours::yellow);
    // Letters A to G go in column 5 of rows 4 to 10. The labels follow from column 6 of the same
    // rows in a second pass, so each colour is set once.
    for (int i = 0; i < 7; ++i) {
        out << moveTo(5, 4 + i) << static_cast<char>('A' + i);
    }
    static const char* const labels[] = {
        ") Create a Wanderer",       ") Create Multiple Wanderers", ") Edit Default Regeneration Stats",
        ") Edit Regeneration Stats", ") Revive Wanderers",          ") Move Wanderers",
        ") Location Report",
    };
    out << foreground(colours::magenta);
    for (int i = 0; i < 7; ++i) {
        out << moveTo(6, 4 + i) << labels[i];
    }
    out << moveTo(1, 15) << foreground(colours::lightGreen) << "Wanderers on file: " << 7;
    out << foreground(colours::magenta) << moveTo(1, 13) << "Select ([ESC] to Exit):";
    // The prompt is 23 characters from column 1, so column 24 is the place just after it.
    out << moveTo(24, 13);
}

void run(bool utf8) {
    // Declared before the platform and so destroyed after it: the descriptor stays open as long as
    // the platform lives.
    Capture capture;
    TerminalOptions options;
    options.utf8 = utf8;
    options.assumeFullSize = true;
    options.handleSignals = false;
    TerminalPlatform platform(-1, capture.writeEnd(), options);
    Console model;
    model.reset(0x07, 1, 1);
    model.attach(&platform);
    ConsoleStream out(model);

    drawMenu(out);
    model.present();
    // Nothing was taken earlier, so any bytes sent while the platform was being set up count here
    // too.
    std::size_t fullDraw = capture.takeSize();

    model.present();
    std::size_t unchanged = capture.takeSize();

    // The number starts in column 20. Going from 7 to 12 changes only the cells in columns 20 and
    // 21, though the whole line is written again.
    out << moveTo(1, 15) << foreground(colours::lightGreen) << "Wanderers on file: " << 12;
    out << foreground(colours::magenta) << moveTo(24, 13);
    model.present();
    std::size_t oneLine = capture.takeSize();

    std::size_t boxDrawn = 0;
    std::size_t boxRemoved = 0;
    {
        ScreenStack stack(model);
        stack.push(10, 5, 50, 10);
        out << foreground(colours::white) << background(colours::blue);
        stack.drawBox(10, 5, 40, 5);
        out << foreground(colours::lightGreen) << moveTo(12, 7) << "Moving wanderers...";
        model.present();
        boxDrawn = capture.takeSize();
        // Presented separately from the drawing, so the two byte counts do not mix.
        stack.pop();
        model.present();
        boxRemoved = capture.takeSize();
    }

    // Time of a present with one line changed, averaged.
    constexpr int kRounds = 2000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        // The two spaces clear the second digit: without them, 7 written over 12 would read 72.
        out << moveTo(1, 15) << foreground(colours::lightGreen) << "Wanderers on file: " << (i % 2 == 0 ? 7 : 12)
            << "  ";
        model.present();
        // Keeps the output of 2000 rounds from piling up in the pipe. This read is part of the
        // time measured, as are the stream writes.
        capture.takeSize();
    }
    auto elapsed = std::chrono::steady_clock::now() - start;
    double microseconds = std::chrono::duration<double, std::micro>(elapsed).count() / kRounds;

    model.attach(nullptr);
    std::printf("%s locale\n", utf8 ? "UTF-8" : "ASCII");
    std::printf("  main menu, first full draw : %6zu bytes\n", fullDraw);
    std::printf("  same screen presented again: %6zu bytes\n", unchanged);
    std::printf("  count line changed          : %6zu bytes\n", oneLine);
    std::printf("  40x5 box with a message     : %6zu bytes\n", boxDrawn);
    std::printf("  box taken away              : %6zu bytes\n", boxRemoved);
    std::printf("  present with one line change: %8.1f us\n", microseconds);
}

}  // namespace

int main() {
    std::printf("Bytes written to the terminal (80x25).\n");
    std::printf("For scale, a general-purpose cell library: full framed screen ~3100 bytes,\n"
                "one changed cell ~20 bytes, a 40x10 pop-up box ~690 bytes.\n\n");
    // Each run builds its own pipe, platform and model, so the second also starts with a first
    // full draw.
    run(true);
    run(false);
    return 0;
}
