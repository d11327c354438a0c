#include "app/program.h"

#include <cstdlib>
#include <ctime>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/random_seed.h"
#include "console/console.h"
#include "console/plain_platform.h"
#include "console/screen_stack.h"
#include "platform/system.h"
#include "rules/random.h"
#include "rules/status_texts.h"
#include "rules/wanderer_listing.h"
#include "screens/location_report.h"
#include "screens/menu.h"
#include "screens/move_screen.h"

namespace orbitrant {
namespace {

// A line of the run's log. One that cannot be written is noted by the host's
// lines, and said at the end of the run where it still can be
// (afterLinesLost).
void sayLine(LineOutput& lines, Severity severity, std::string_view text) { (void)lines.writeLine(severity, text); }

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

// The screen is given back when the scope is left, however it is left (ESC
// at the enlarge message, memory run out), before anything more is said.
class ScreenGivenBack {
public:
    explicit ScreenGivenBack(ScreenPlatform* screen) : screen_(screen) {}
    ~ScreenGivenBack() {
        if (screen_ != nullptr) screen_->stop();
    }
    ScreenGivenBack(const ScreenGivenBack&) = delete;
    ScreenGivenBack& operator=(const ScreenGivenBack&) = delete;

private:
    ScreenPlatform* screen_;
};

// What an unattended command did: how it went, what the store did on its
// own meanwhile, a line that says it waited for the game's lock (empty when
// it did not wait long), and the line that says what was done (none when
// nothing was).
struct UnattendedRun {
    Outcome outcome = Outcome::done;
    std::vector<StoreNotice> notices;
    std::string lockWaitedLine;
    std::optional<std::string> summary;
};

// A command from the command line (MOVE, REPORT), run by `work` on the
// console it is given: on a terminal it shows its box like the menu's and
// says what it did on the normal screen afterwards; otherwise (a scheduler)
// it writes log lines, each with the date and time (or as the system's log
// takes them).
int runUnattended(Console& console, ProgramHost& host, const std::string& accountLine,
                  const std::function<UnattendedRun(Console&)>& work) {
    ScreenPlatform* screen = host.moveScreen();
    PlainPlatform plain(host.stampedOutputLines(), host.stampedErrorLines());
    // Whose run it is comes first: on a terminal before its screen is taken
    // (the line stays on the terminal's own screen), in a log as its first
    // line.
    if (!accountLine.empty()) {
        if (screen != nullptr) {
            sayLine(host.outputLines(), Severity::info, accountLine);
        } else {
            plain.line(accountLine, Severity::info);
        }
    }
    const bool onScreen = screen != nullptr && screen->start();
    UnattendedRun run;
    {
        const ScreenGivenBack givenBack(onScreen ? screen : nullptr);
        if (onScreen) console.reset(screen->startAttribute(), screen->startColumn(), screen->startRow());
        const AttachedConsole attached(console, onScreen ? static_cast<ConsolePlatform&>(*screen) : plain);
        run = work(console);
    }
    // What the store did on its own comes first, then the wait for the
    // game's lock, then what the command did (also when only the move's
    // report failed).
    const auto say = [&](std::string_view line, Severity severity) {
        if (onScreen) {
            sayLine(host.outputLines(), severity, line);
        } else {
            plain.line(line, severity);
        }
    };
    for (const StoreNotice& notice : run.notices) say(notice.text, Severity::warning);
    // A wait for the game's lock is said once, when it was long enough to be
    // shown on a screen; a wait that ended busy is said by the problem line.
    if (!run.lockWaitedLine.empty()) say(run.lockWaitedLine, Severity::info);
    if (run.summary) say(*run.summary, Severity::info);
    return exitStatusOf(run.outcome);
}

UnattendedRun unattendedMove(Console& console, const GameFiles& game, Random& random) {
    MoveSummary summary = moveWanderers(console, game, random, MoveForm::unattended);
    UnattendedRun run{summary.result.outcome, std::move(summary.notices), std::move(summary.lockWaitedLine),
                      std::nullopt};
    if (summary.passDone) run.summary = summaryLine(summary);
    return run;
}

// The location report alone: the report of key G, written as the move
// writes it, without a key wait.
UnattendedRun unattendedReport(Console& console, const GameFiles& game) {
    ReportShown shown = writeLocationReport(console, game, ReportForm::unattended);
    UnattendedRun run{shown.outcome, {}, std::move(shown.lockWaitedLine), std::nullopt};
    if (shown.outcome == Outcome::done) run.summary = reportSummaryLine(shown.listed.value_or(0));
    return run;
}

// The menu asked for where there is no screen for it: a terminal, or on
// Windows a console window.
std::string menuNeedsAScreen(HelpSystem system) {
    return std::string("orbitrant: the menu needs ") +
           (system == HelpSystem::windows ? "a console window" : "a terminal") +
           "; use \"orbitrant MOVE\" to move the wanderers unattended.";
}

int runMenu(Console& console, const GameFiles& game, Random& random, ProgramHost& host,
            const std::string& accountLine) {
    ScreenPlatform& screen = host.menuScreen();
    // Said before the screen is taken, so that the menu's screen shows
    // nothing more: the line stays on the terminal's own screen.
    if (!accountLine.empty()) sayLine(host.outputLines(), Severity::info, accountLine);
    if (!screen.start()) {
        sayLine(host.errorLines(), Severity::error, menuNeedsAScreen(host.helpSystem()));
        return exit_status::failed;
    }
    const ScreenGivenBack givenBack(&screen);
    console.reset(screen.startAttribute(), screen.startColumn(), screen.startRow());
    try {
        const AttachedConsole attached(console, screen);
        // The program-wide stack: it holds the screen from before the start,
        // which comes back (with its cursor and colours) when it is destroyed.
        ScreenStack programScreen(console);
        programScreen.push(1, 1, kScreenColumns, kScreenRows);
        const MenuShown menu = drawMenuScreen(console, game);
        runMenuLoop(console, game, random, menu);
    } catch (const EscapeAtEnlargeMessage&) {
        // ESC at the enlarge message, wherever a key or a pause was awaited,
        // ends the program as ESC at the menu does.
    }
    return exit_status::done;
}

// The run of the command line, for runProgram.
int runCommandLine(int argc, const char* const* argv, ProgramHost& host,
                   const std::optional<std::string>& switchProblem) {
    CommandLine command = parseCommandLine(argc, argv);
    if (switchProblem) {
        command.action = CommandLine::Action::usageError;
        command.message = *switchProblem;
    }
    switch (command.action) {
        case CommandLine::Action::help:
            return host.writeOut(helpText(host.helpSystem())) ? exit_status::done : exit_status::failed;
        case CommandLine::Action::version:
            return host.writeOut(versionLine() + "\n") ? exit_status::done : exit_status::failed;
        case CommandLine::Action::usageError:
            sayLine(host.errorLines(), Severity::error, command.message);
            return exit_status::usage;
        case CommandLine::Action::menu:
        case CommandLine::Action::move:
        case CommandLine::Action::report:
            break;
    }
    // A directory given as an argument was meant as the game's: the menu in
    // another directory, or a scheduled move left waiting at a menu, would
    // surprise.
    if (command.action == CommandLine::Action::menu) {
        const std::optional<std::string> problem =
            directoryOperand(command.arguments, [&](const std::string& name) { return host.isDirectory(name); });
        if (problem) {
            sayLine(host.errorLines(), Severity::error, *problem);
            return exit_status::usage;
        }
    }
    const GameOpening opened = host.openGame(command.directories, command.account);
    if (!opened) {
        const GameRefusal& refusal = opened.failure();
        sayLine(host.errorLines(), Severity::error,
                                    refusal.directory ? texts::cannotEnterLine(*refusal.directory) : refusal.line);
        return refusal.directory || refusal.usage ? exit_status::usage : exit_status::failed;
    }
    const GameFiles* game = opened->files;
    const std::string& accountLine = opened->accountLine;
    // Seeded once, from the system's randomness (a test may fix the seed).
    Random random(randomSeed(std::getenv(kRandomSeedVariable), randomBits(), std::time(nullptr)));
    // The program's one console: the model that every screen draws into.
    Console console;
    switch (command.action) {
        case CommandLine::Action::move:
            return runUnattended(console, host, accountLine,
                                 [&](Console& shown) { return unattendedMove(shown, *game, random); });
        case CommandLine::Action::report:
            return runUnattended(console, host, accountLine,
                                 [&](Console& shown) { return unattendedReport(shown, *game); });
        default:
            return runMenu(console, *game, random, host, accountLine);
    }
}

// A run that could not write all it had to say does not end as if all went
// well: what it did stands, a line on the error output (where it can still
// be written) names the stream and the system's reason, and a status of 0
// becomes 1.
int afterLinesLost(ProgramHost& host, int status) {
    const std::string lost = host.unwrittenOutput();
    if (lost.empty()) return status;
    sayLine(host.errorLines(), Severity::error, "orbitrant: " + lost + "; not every line of this run was written there");
    return status == exit_status::done ? exit_status::failed : status;
}

}  // namespace

int runProgram(int argc, const char* const* argv, ProgramHost& host,
               const std::optional<std::string>& switchProblem) {
    // Memory runs out only on a machine in trouble: the screen has been given
    // back by the time this is caught, and every record written is whole.
    try {
        return afterLinesLost(host, runCommandLine(argc, argv, host, switchProblem));
    } catch (const std::bad_alloc&) {
        sayLine(host.errorLines(), Severity::error, "orbitrant: out of memory; the operation was not finished.");
        return exit_status::failed;
    }
}

}  // namespace orbitrant
