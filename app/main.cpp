// Orbitrant: wandering planets for TW, version 2.
//
//   orbitrant [-C DIR]          the menu, in the game's data directory
//   orbitrant [-C DIR] MOVE     the unattended move (for a nightly scheduler)
//   orbitrant --help | --version
// The command line is read in app/command_line.h.

#include <climits>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "console/console.h"
#include "console/log_line.h"
#include "console/plain_platform.h"
#include "console/screen_stack.h"
#include "platform/posix/file_access.h"
#include "platform/posix/game_directory.h"
#include "platform/posix/log_output.h"
#include "platform/posix/record_writes.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/terminal_platform.h"
#include "platform/posix/write_all.h"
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
// otherwise (cron) it writes log lines, each with the date and time (or, to
// the journal, with its priority).
int runUnattendedMove(Console& console, const GameFiles& game, Random& random) {
    TerminalPlatform terminal;
    DescriptorLineOutput output(STDOUT_FILENO, LineStamp::localTime);
    DescriptorLineOutput errorOutput(STDERR_FILENO, LineStamp::localTime);
    PlainPlatform plain(output, errorOutput);
    const bool onTerminal = isatty(STDOUT_FILENO) && terminal.start();
    if (onTerminal) {
        console.reset(terminal.startAttribute(), terminal.startColumn(), terminal.startRow());
    }
    MoveSummary summary;
    {
        const AttachedConsole attached(console, onTerminal ? static_cast<ConsolePlatform&>(terminal) : plain);
        summary = moveWanderers(console, game, random, MoveForm::unattended);
    }
    terminal.stop();
    // What the store did on its own comes first, then what the move did
    // (also when only its report failed).
    const auto say = [&](std::string_view line, Severity severity) {
        if (onTerminal) {
            writeLogLine(STDOUT_FILENO, severity, line);
        } else {
            plain.line(line, severity);
        }
    };
    for (const StoreNotice& notice : summary.notices) say(notice.text, Severity::warning);
    if (summary.passDone) say(summaryLine(summary), Severity::info);
    return exitStatusOf(summary.result.outcome);
}

int runMenu(Console& console, const GameFiles& game, Random& random) {
    TerminalOptions options;
    TerminalPlatform* started = nullptr;
    // ESC at the enlarge message ends the program as ESC at the menu does.
    // No lock is held while a key is awaited, and every record written is
    // whole, so the program can end there at once.
    options.onEscapeWhileTooSmall = [&started] {
        if (started != nullptr) started->stop();
        std::exit(exit_status::done);
    };
    TerminalPlatform terminal(STDIN_FILENO, STDOUT_FILENO, options);
    started = &terminal;
    if (!terminal.start()) {
        writeLogLine(STDERR_FILENO, Severity::error,
                     "orbitrant: the menu needs a terminal; use \"orbitrant MOVE\" to move the wanderers unattended.");
        return exit_status::failed;
    }
    console.reset(terminal.startAttribute(), terminal.startColumn(), terminal.startRow());
    {
        const AttachedConsole attached(console, terminal);
        // The program-wide stack: it holds the screen from before the start,
        // which comes back (with its cursor and colours) when it is destroyed.
        ScreenStack programScreen(console);
        programScreen.push(1, 1, kScreenColumns, kScreenRows);
        drawMenuScreen(console, game);
        runMenuLoop(console, game, random);
    }
    terminal.stop();
    return exit_status::done;
}

// The absolute name of the current directory; empty when it cannot be had.
std::string currentDirectoryName() {
    char name[PATH_MAX];
    return ::getcwd(name, sizeof name) != nullptr ? std::string(name) : std::string();
}

// Help and version go to the standard output; a failed write is a failure.
int writeOut(std::string_view text) { return writeAll(STDOUT_FILENO, text) ? exit_status::done : exit_status::failed; }

int run(int argc, char** argv) {
    const CommandLine command = parseCommandLine(argc, argv);
    switch (command.action) {
        case CommandLine::Action::help:
            return writeOut(helpText());
        case CommandLine::Action::version:
            return writeOut(versionLine() + "\n");
        case CommandLine::Action::usageError:
            writeLogLine(STDERR_FILENO, Severity::error, command.message);
            return exit_status::usage;
        case CommandLine::Action::menu:
        case CommandLine::Action::move:
            break;
    }
    std::string problem;
    const int directory = enterDirectories(command.directories, problem);
    if (directory < 0) {
        writeLogLine(STDERR_FILENO, Severity::error, problem);
        return exit_status::usage;
    }
    // Tests and the stress script set ORBITRANT_RECORD_COPY=pipe to write
    // records the way a system that refuses process_vm_writev makes them go.
    RecordCopy recordCopy = RecordCopy::processMemory;
    if (const char* copy = std::getenv("ORBITRANT_RECORD_COPY"); copy != nullptr && std::string_view(copy) == "pipe") {
        recordCopy = RecordCopy::pipe;
    }
    PosixFileAccess access(directory, recordCopy);
    SystemClock clock;
    const GameFiles game(enteredDirectoryName(currentDirectoryName(), command.directories), access, clock);
    // Seeded from the clock at start.
    Random random(static_cast<std::uint16_t>(std::time(nullptr)));
    // The program's one console: the model that every screen draws into.
    Console console;
    if (command.action == CommandLine::Action::move) return runUnattendedMove(console, game, random);
    return runMenu(console, game, random);
}

}  // namespace
}  // namespace orbitrant

int main(int argc, char** argv) {
    // Memory runs out only on a machine in trouble: the terminal has been
    // given back by the time this is caught, and every record written is
    // whole.
    try {
        return orbitrant::run(argc, argv);
    } catch (const std::bad_alloc&) {
        orbitrant::writeLogLine(STDERR_FILENO, orbitrant::Severity::error,
                                "orbitrant: out of memory; the operation was not finished.");
        return orbitrant::exit_status::failed;
    }
}
