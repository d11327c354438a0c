// Orbitrant: wandering planets for TW, version 2.
//
//   orbitrant          the menu, in the game's data directory
//   orbitrant MOVE     the unattended move (for a nightly scheduler)

#include <ctime>
#include <unistd.h>

#include "app/exit_status.h"
#include "app/menu.h"
#include "console/console.h"
#include "console/plain_platform.h"
#include "console/random.h"
#include "console/screen_stack.h"
#include "console/terminal_platform.h"
#include "ops/move.h"

namespace {

// The move from the command line: on a terminal it shows its box like the
// menu's move; otherwise (cron) its messages become plain lines.
int runUnattendedMove() {
    TerminalPlatform terminal;
    PlainPlatform plain;
    const bool onTerminal = isatty(STDOUT_FILENO) && terminal.start();
    if (onTerminal) {
        console().reset(terminal.startAttribute(), terminal.startColumn(), terminal.startRow());
        console().attach(&terminal);
    } else {
        console().attach(&plain);
    }
    const MoveOutcome outcome = moveWanderers(1);
    console().attach(nullptr);
    terminal.stop();
    return exitStatusOf(outcome);
}

int runMenu() {
    TerminalPlatform terminal;
    if (!terminal.start()) {
        PlainPlatform plain;
        plain.problem("orbitrant: the menu needs a terminal; use \"orbitrant MOVE\" to move the wanderers unattended.");
        return kExitFailed;
    }
    console().reset(terminal.startAttribute(), terminal.startColumn(), terminal.startRow());
    console().attach(&terminal);
    {
        // The program-wide stack: it holds the screen from before the start,
        // which comes back (with its cursor and colours) when it is destroyed.
        ScreenStack programScreen;
        programScreen.push(1, 1, kScreenColumns, kScreenRows);
        drawMenuScreen();
        runMenuLoop();
    }
    console().attach(nullptr);
    terminal.stop();
    return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    seedRandom(static_cast<std::uint16_t>(std::time(nullptr)));
    if (isMoveCommand(argc, argv)) return runUnattendedMove();
    return runMenu();
}
