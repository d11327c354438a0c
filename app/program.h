#pragma once
// The program's run, the same on every system: the command line read, then
// help, the version, the menu or an unattended command (the move, the
// report). What it needs of the system it runs on (its output streams, the
// game directory's files, the screen) it takes from a ProgramHost that each
// system's entry point makes (app/main.cpp on POSIX systems,
// app/main_windows.cpp on Windows) over what both make alike
// (app/system_host.h).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "console/line_output.h"
#include "console/screen_platform.h"
#include "platform/game_directory.h"
#include "store/game_files.h"

namespace orbitrant {

// The game directory opened for the run, and the account it works as there.
struct OpenedGame {
    const GameFiles* files = nullptr;
    // "orbitrant: working as gameop, the owner of /srv/bbs/tw2" when the run
    // became another account there; empty when it works as it was started.
    std::string accountLine;
};

// Why the run has no game directory to work in: a directory that could not
// be entered (a usage error), or else the line that says why: the account
// to work as could not be taken (the run failed), or the system takes no
// such option (--user on Windows: a usage error).
struct GameRefusal {
    std::optional<DirectoryFailure> directory;
    std::string line;
    bool usage = false;
};

using GameOpening = Expected<OpenedGame, GameRefusal>;

class ProgramHost {
public:
    virtual ~ProgramHost() = default;
    // Help and the version, as they are, on the standard output. False when
    // the write failed.
    virtual bool writeOut(std::string_view text) = 0;
    // The system the help speaks of.
    virtual HelpSystem helpSystem() const = 0;
    // Whether `name` (as given on the command line, from the directory the
    // program was started in) is a directory.
    virtual bool isDirectory(const std::string& name) const = 0;
    // Log lines on the standard output and the error output: `lines` as
    // their stream takes them, bare on a terminal or console (the lines said
    // before a run starts, and those said after the screen was given back),
    // else with the date and time; `stampedLines` with the date and time
    // always, as a log kept by a scheduler wants them. A stream that is the
    // system's log (the systemd journal) takes either in its own form.
    virtual LineOutput& outputLines() = 0;
    virtual LineOutput& errorLines() = 0;
    virtual LineOutput& stampedOutputLines() = 0;
    virtual LineOutput& stampedErrorLines() = 0;
    // The first write to the standard output or the error output that
    // failed (a line, help or the version): the stream and the system's
    // reason, as "the standard output: No space left on device"; empty while
    // every write succeeded.
    virtual std::string unwrittenOutput() const = 0;
    // Opens the game directory: the current one, then each of `directories`
    // entered in turn, and takes the account the run works as there (run by
    // root in a directory of another account's, that account, or the one
    // `account` names: --user), before anything in it is opened. Its files
    // (which stay the host's), or why there are none.
    virtual GameOpening openGame(const std::vector<std::string>& directories,
                                 const std::optional<std::string>& account) = 0;
    // The screen for the menu: ESC while it asks for a larger window ends
    // the run (EscapeWhileTooSmall::endsTheRun).
    virtual ScreenPlatform& menuScreen() = 0;
    // The screen for an unattended command (MOVE, REPORT) started from the
    // command line, or nullptr when the output is not a terminal or console
    // (a scheduler's log).
    virtual ScreenPlatform* moveScreen() = 0;
};

// Runs the program for the arguments (argv[0] is its name); the exit status.
// `switchProblem` is a usage error that the system's own reading of the
// arguments found before (a Windows switch that stands for no option), said
// as any other. Memory run out is said on the error output, after the screen
// has been given back.
int runProgram(int argc, const char* const* argv, ProgramHost& host,
               const std::optional<std::string>& switchProblem = std::nullopt);

}  // namespace orbitrant
