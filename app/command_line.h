#pragma once
// The command line: what a run of the program is asked to do.
//
//   orbitrant [-C DIR] [ARGUMENT...]   the menu
//   orbitrant [-C DIR] MOVE            the unattended move
//   orbitrant [-C DIR] REPORT          the location report, unattended
//   orbitrant -h | --help              the usage text
//   orbitrant -V | --version           the version line
//   orbitrant --user NAME ...          as root: work as the account NAME
//
// Arguments that begin with '-' are options, wherever they stand (getopt_long
// in the order the arguments come; "--" ends the options). Of the others,
// exactly one equal to MOVE or REPORT, its letters a-z compared without
// regard to case, asks for that command; any other set of them opens the menu.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/exit_status.h"

namespace orbitrant {

struct CommandLine {
    enum class Action { menu, move, report, help, version, usageError };

    Action action = Action::menu;
    // The -C directories, to be entered in turn (each relative to the one
    // before) before the menu or an unattended command. Not entered for help or version.
    std::vector<std::string> directories;
    // --user: the account to work as in the game directory, when root runs
    // the program (see platform/posix/account_switch.h); none when not given.
    std::optional<std::string> account;
    // For usageError: the line for the error output (no line feed).
    std::string message;
    // The arguments that are no options, in their order.
    std::vector<std::string> arguments;
};

// Reads the arguments (argv[0] is the program's name). An unknown option or
// a missing option argument is a usage error, whatever else is asked; else
// --help goes before --version, and both before the menu or an unattended
// command.
CommandLine parseCommandLine(int argc, const char* const* argv);

// What the arguments that are not options ask for: move for exactly one
// argument equal to MOVE, report for exactly one equal to REPORT (letters
// a-z folded), the menu for anything else.
CommandLine::Action unattendedCommand(const std::vector<std::string>& arguments);


// A usage error's line: "orbitrant: ", what is wrong with the option `name`
// (as typed) and `after`, then the synopsis: usageProblem("unknown option",
// "-x") is "orbitrant: unknown option '-x' (usage: ...)".
std::string usageProblem(std::string_view what, const std::string& name, std::string_view after = {});

// The game directory's name for messages: `start` (the current directory's
// absolute name, empty when it is not known) followed by each of
// `directories` as given, an absolute one starting anew; "this directory"
// when nothing is known.
std::string enteredDirectoryName(std::string start, const std::vector<std::string>& directories);

// "orbitrant VERSION", the version being the build's project version.
std::string versionLine();

// The system that --help speaks of: where the move's lines go (the systemd
// journal or a log file; on Windows the console or a log file, and switches
// typed with a slash) and where to read more (the manual page, or on
// Windows, which has no manual pages, the README that comes with the
// program).
enum class HelpSystem { posix, windows };

// The text of --help: the two ways to run, where the move's lines go, the
// options, the files, the exit statuses, where to read more, and at the end
// where to report problems and the project's home page (both from the
// build). Lines end with a line feed; none is wider than 79 columns.
std::string helpText(HelpSystem system = HelpSystem::posix);

// The usage error for the first of `arguments` that names a directory (as
// `orbitrant /srv/tw2` might be meant for `orbitrant -C /srv/tw2`): it says
// to use -C. None when no argument does.
std::optional<std::string> directoryOperand(const std::vector<std::string>& arguments,
                                            const std::function<bool(const std::string&)>& isDirectory);

// The usage error of --user on a system where a run takes the account it was
// started as (Windows: a scheduled task runs as the account it is
// registered for).
std::string accountOptionRefused();

}  // namespace orbitrant
