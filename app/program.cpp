#include "app/program.h"

#include <ctime>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "console/console.h"
#include "console/plain_platform.h"
#include "console/screen_stack.h"
#include "rules/random.h"
#include "screens/menu.h"
#include "screens/move_screen.h"

namespace orbitrant {
namespace {

// The console shows on `platform` while one of these lives, however the
// scope is left.
class AttachedConsole {
public:
    AttachedConsole(Console& console, ConsolePlatform& platform) : console_(console) { console.attach(&platform); }
    ~AttachedConsole() { console_.attach(nullptr); }
    AttachedConsole(const AttachedConsole&) = delete;
    AttachedConsole& operator=(const AttachedConsole&) = delete;

private:
    Console& console_;
};

// The move from the command line: on a terminal it shows its box like the
// menu's move and says what it did on the normal screen afterwards;
// otherwise (a scheduler) it writes log lines, each with the date and time
// (or as the system's log takes them).
int runUnattendedMove(Console& console, const GameFiles& game, Random& random, ProgramHost& host) {
    ScreenPlatform* screen = host.moveScreen();
    PlainPlatform plain(host.stampedOutputLines(), host.stampedErrorLines());
    const bool onScreen = screen != nullptr && screen->start();
    if (onScreen) {
        console.reset(screen->startAttribute(), screen->startColumn(), screen->startRow());
    }
    MoveSummary summary;
    {
        const AttachedConsole attached(console, onScreen ? static_cast<ConsolePlatform&>(*screen) : plain);
        summary = moveWanderers(console, game, random, MoveForm::unattended);
    }
    if (onScreen) screen->stop();
    // What the store did on its own comes first, then the wait for the
    // game's lock, then what the move did (also when only its report failed).
    const auto say = [&](std::string_view line, Severity severity) {
        if (onScreen) {
            host.outputLines().writeLine(severity, line);
        } else {
            plain.line(line, severity);
        }
    };
    for (const StoreNotice& notice : summary.notices) say(notice.text, Severity::warning);
    // A wait for the game's lock is said once, when it was long enough to be
    // shown on a screen; a wait that ended busy is said by the problem line.
    if (!summary.lockWaitedLine.empty()) say(summary.lockWaitedLine, Severity::info);
    if (summary.passDone) say(summaryLine(summary), Severity::info);
    return exitStatusOf(summary.result.outcome);
}

int runMenu(Console& console, const GameFiles& game, Random& random, ProgramHost& host) {
    ScreenPlatform& screen = host.menuScreen();
    if (!screen.start()) {
        host.errorLines().writeLine(
            Severity::error,
            "orbitrant: the menu needs a terminal; use \"orbitrant MOVE\" to move the wanderers unattended.");
        return exit_status::failed;
    }
    console.reset(screen.startAttribute(), screen.startColumn(), screen.startRow());
    {
        const AttachedConsole attached(console, screen);
        // The program-wide stack: it holds the screen from before the start,
        // which comes back (with its cursor and colours) when it is destroyed.
        ScreenStack programScreen(console);
        programScreen.push(1, 1, kScreenColumns, kScreenRows);
        drawMenuScreen(console, game);
        runMenuLoop(console, game, random);
    }
    screen.stop();
    return exit_status::done;
}

}  // namespace

int runProgram(int argc, const char* const* argv, ProgramHost& host) {
    const CommandLine command = parseCommandLine(argc, argv);
    switch (command.action) {
        case CommandLine::Action::help:
            return host.writeOut(helpText(host.helpSystem())) ? exit_status::done : exit_status::failed;
        case CommandLine::Action::version:
            return host.writeOut(versionLine() + "\n") ? exit_status::done : exit_status::failed;
        case CommandLine::Action::usageError:
            host.errorLines().writeLine(Severity::error, command.message);
            return exit_status::usage;
        case CommandLine::Action::menu:
        case CommandLine::Action::move:
            break;
    }
    // A directory given as an argument was meant as the game's: the menu in
    // another directory, or a scheduled move left waiting at a menu, would
    // surprise.
    if (command.action == CommandLine::Action::menu) {
        const std::optional<std::string> problem =
            directoryOperand(command.arguments, [&](const std::string& name) { return host.isDirectory(name); });
        if (problem) {
            host.errorLines().writeLine(Severity::error, *problem);
            return exit_status::usage;
        }
    }
    std::string problem;
    const GameFiles* game = host.openGame(command.directories, problem);
    if (game == nullptr) {
        host.errorLines().writeLine(Severity::error, problem);
        return exit_status::usage;
    }
    // Seeded from the clock at start.
    Random random(static_cast<std::uint16_t>(std::time(nullptr)));
    // The program's one console: the model that every screen draws into.
    Console console;
    if (command.action == CommandLine::Action::move) return runUnattendedMove(console, *game, random, host);
    return runMenu(console, *game, random, host);
}

}  // namespace orbitrant
