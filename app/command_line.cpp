#include "app/command_line.h"

#include <getopt.h>

#include <cstring>

#include "platform/ascii.h"

namespace orbitrant {

#if !defined(ORBITRANT_VERSION) || !defined(ORBITRANT_CONTACT) || !defined(ORBITRANT_HOMEPAGE)
#error "ORBITRANT_VERSION, ORBITRANT_CONTACT and ORBITRANT_HOMEPAGE must be defined by the build"
#endif

namespace {

constexpr std::string_view kSynopsis = "usage: orbitrant [-h] [-V] [-C DIR] [MOVE | REPORT]";

constexpr std::string_view kHelp =
    "Usage: orbitrant [-C DIR]          the menu, on a terminal of at least 80x24\n"
    "       orbitrant [-C DIR] MOVE     the move, unattended (a nightly scheduler)\n"
    "       orbitrant [-C DIR] REPORT   the location report, unattended\n"
    "       orbitrant --help | --version\n"
    "\n"
    "Wandering planets for TW, version 2. The menu creates wanderers in the game's\n"
    "planet file, edits their regeneration settings, revives, moves and lists them.\n"
    "MOVE, in any letter case and as the only argument besides options, moves and\n"
    "replenishes every wanderer and rewrites the location report, then ends\n"
    "without waiting for a key; its last line says what it did. REPORT, in the\n"
    "same way, rewrites the location report alone and moves nothing; it ends with\n"
    "the same statuses. Any other arguments open the menu; a directory to work in\n"
    "is given with -C.\n"
    "\n"
    "Options:\n"
    "  -C, --directory=DIR  work in DIR, the game's data directory, as if started\n"
    "                       there; several are entered in turn\n"
    "  -h, --help           show this text and end\n"
    "  -V, --version        show the version and end\n"
    "\n"
    "Files, in the game's data directory (names in any letter case):\n"
    "  TWPLAN.DAT    the game's planet file: read, and the records of its wanderers\n"
    "                rewritten in place; never lengthened or shortened\n"
    "  TWCFIG.DAT    the game's configuration: the number of sectors is read\n"
    "  ZORVELIX.DAT  Orbitrant's settings, one record per planet slot; made when\n"
    "                missing\n"
    "  ZORVELIX.BAK  the settings from before ZORVELIX.DAT was last rebuilt\n"
    "  KESTRUM.RPT   the location report (code page 437, CR LF line ends),\n"
    "                rewritten by key G, by REPORT and by every move\n"
    "\n"
    "Exit status:\n"
    "  0   done\n"
    "  1   failed; one line on the error output says why\n"
    "  2   usage: an unknown option, a missing option argument, an argument that\n"
    "      names a directory (use -C), or a directory that cannot be entered\n"
    "  75  busy: the game files stayed locked for 10 seconds and nothing was\n"
    "      changed; retry later\n"
    "\n"
    "Report problems to " ORBITRANT_CONTACT "\n"
    "Orbitrant's home page: <" ORBITRANT_HOMEPAGE ">\n";

// The text of an argument up to its '=' (the option's name as typed).
std::string optionName(const char* argument) {
    const char* equals = std::strchr(argument, '=');
    return equals ? std::string(argument, equals) : std::string(argument);
}

// "-x" for a short option.
std::string shortName(int option) {
    std::string name = "-";
    name.push_back(static_cast<char>(option));
    return name;
}

}  // namespace

std::string usageProblem(std::string_view what, const std::string& name, std::string_view after) {
    std::string line = "orbitrant: ";
    line.append(what).append(" '").append(name).append("'").append(after);
    line.append(" (").append(kSynopsis).append(")");
    return line;
}

CommandLine::Action unattendedCommand(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) return CommandLine::Action::menu;
    // The command's letters a-z in any case.
    if (equalIgnoringAsciiCase(arguments.front(), "MOVE")) return CommandLine::Action::move;
    if (equalIgnoringAsciiCase(arguments.front(), "REPORT")) return CommandLine::Action::report;
    return CommandLine::Action::menu;
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    if (argc < 1 || argv == nullptr) return result;

    // getopt_long takes the arguments as writable strings: it gets copies.
    std::vector<std::string> copies(argv, argv + argc);
    std::vector<char*> pointers;
    for (std::string& copy : copies) pointers.push_back(copy.data());
    pointers.push_back(nullptr);

    static const option kLongOptions[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {"directory", required_argument, nullptr, 'C'},
        {"user", required_argument, nullptr, 'u'},
        {nullptr, 0, nullptr, 0},
    };
    // '-': every argument comes back in its order, the non-options as 1, so
    // options are found after MOVE whatever POSIXLY_CORRECT says. ':': no
    // messages from getopt, and ':' for a missing option argument.
    constexpr const char* kShortOptions = "-:hVC:";

    bool help = false;
    bool version = false;
    std::vector<std::string> arguments;
    opterr = 0;
    optind = 0;  // glibc: start afresh, whatever an earlier parse left behind
    for (;;) {
        // The argument the next option comes from (getopt_long leaves optind
        // on it while it works through a cluster such as -hV).
        const int current = optind < 1 ? 1 : optind;
        const int c = getopt_long(argc, pointers.data(), kShortOptions, kLongOptions, nullptr);
        if (c == -1) break;
        const bool longForm = current < argc && std::strncmp(copies[current].c_str(), "--", 2) == 0;
        switch (c) {
            case 1:
                arguments.emplace_back(optarg);
                break;
            case 'h':
                help = true;
                break;
            case 'V':
                version = true;
                break;
            case 'C':
                result.directories.emplace_back(optarg);
                break;
            case 'u':
                // (A long option only: 'u' is not in the short ones.)
                if (*optarg == '\0' && result.message.empty()) {
                    result.message = usageProblem("option", optionName(copies[current].c_str()),
                                                  " needs the name of an account");
                }
                result.account = optarg;
                break;
            case ':':
                if (result.message.empty()) {
                    const std::string name = longForm ? optionName(copies[current].c_str()) : shortName(optopt);
                    // The BSD getopt_long (MinGW's) answers ':' for an
                    // argument given to an option that takes none, too.
                    const bool given = longForm && std::strchr(copies[current].c_str(), '=') != nullptr;
                    result.message = usageProblem("option", name, given ? " takes no argument" : " needs an argument");
                }
                break;
            default:  // '?'
                if (result.message.empty()) {
                    // A known long option has optopt set: then only its
                    // argument was wrong.
                    if (longForm && optopt != 0) {
                        result.message = usageProblem("option", optionName(copies[current].c_str()), " takes no argument");
                    } else {
                        result.message = usageProblem(
                            "unknown option", longForm ? optionName(copies[current].c_str()) : shortName(optopt));
                    }
                }
                break;
        }
    }
    // After "--": the rest are arguments, whatever they look like.
    for (int i = optind; i < argc; ++i) arguments.push_back(copies[i]);
    optind = 0;
    result.arguments = arguments;

    if (!result.message.empty()) {
        result.action = CommandLine::Action::usageError;
    } else if (help) {
        result.action = CommandLine::Action::help;
    } else if (version) {
        result.action = CommandLine::Action::version;
    } else {
        result.action = unattendedCommand(arguments);
    }
    return result;
}

std::string enteredDirectoryName(std::string start, const std::vector<std::string>& directories) {
    std::string name = std::move(start);
    for (const std::string& directory : directories) {
        if (!directory.empty() && directory.front() == '/') {
            name = directory;
        } else if (directory != ".") {
            if (!name.empty() && name.back() != '/') name += '/';
            name += directory;
        }
    }
    return name.empty() ? std::string("this directory") : name;
}

std::string versionLine() { return std::string("orbitrant ") + ORBITRANT_VERSION; }

// Where the move's lines go on each system, and how its operators type
// switches: the paragraph before the options.
constexpr std::string_view kPosixLines =
    "Without a terminal the lines of MOVE and REPORT begin with the date and time,\n"
    "as a log file keeps them; a stream that is the systemd journal gets each\n"
    "line's priority instead.\n";
constexpr std::string_view kWindowsLines =
    "Without a console (a scheduled task, its output in a log file) the lines of\n"
    "MOVE and REPORT begin with the date and time. Switches may be typed with a\n"
    "slash: /C DIR, /H, /V and /? answer as -C DIR, -h, -V and --help.\n";

// The account a run by root works as: a POSIX matter (a Windows task runs as
// the account it is registered for).
constexpr std::string_view kAccountOption =
    "      --user=NAME      run by root: work as the account NAME (its groups, its\n"
    "                       group, its user); without it, root becomes the owner of\n"
    "                       the game's directory before it opens anything there\n";

std::string helpText(HelpSystem system) {
    std::string text(kHelp);
    const bool windows = system == HelpSystem::windows;
    if (!windows) text.insert(text.find("  -h, --help "), kAccountOption);
    // Windows shows the menu in a console window.
    constexpr std::string_view kOnATerminal = "the menu, on a terminal of at least 80x24";
    if (windows) text.replace(text.find(kOnATerminal), kOnATerminal.size(), "the menu, in a console window at least 80x24");
    text.insert(text.find("\nOptions:\n") + 1, std::string(windows ? kWindowsLines : kPosixLines) + "\n");
    // Before the last paragraph (where to report problems): where to read on.
    const std::size_t report = text.rfind("\nReport problems to ");
    text.insert(report + 1, windows ? "More in README.md, beside orbitrant.exe.\n\n"
                                    : "More in the manual page: man orbitrant\n\n");
    return text;
}

std::optional<std::string> directoryOperand(const std::vector<std::string>& arguments,
                                            const std::function<bool(const std::string&)>& isDirectory) {
    for (const std::string& argument : arguments) {
        if (!isDirectory(argument)) continue;
        std::string line = "orbitrant: '" + argument + "' is a directory; to work there, use -C " + argument;
        line.append(" (").append(kSynopsis).append(")");
        return line;
    }
    return std::nullopt;
}

std::string accountOptionRefused() {
    return usageProblem("option", "--user",
                        " is for POSIX systems; on Windows, register the task as the account that owns the "
                        "game's folder");
}

}  // namespace orbitrant
