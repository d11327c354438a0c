// Orbitrant on Windows: the same run (app/program.h) and the same host
// (app/system_host.h) as on POSIX systems, over the Windows console, files
// and locks.
//
//   orbitrant.exe [-C DIR]          the menu, in the game's data folder
//   orbitrant.exe [-C DIR] MOVE     the unattended move (Task Scheduler)
//   orbitrant.exe [-C DIR] REPORT   the location report, unattended
//   orbitrant.exe --help | /? | --version
// Switches may be typed with a slash: /C DIR, /H, /V, /?; any other slashed
// argument is an unknown option.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "app/slash_switches.h"
#include "app/system_host.h"
#include "platform/windows/console_platform.h"
#include "platform/windows/ending_events.h"
#include "platform/windows/file_access.h"
#include "platform/windows/game_directory.h"
#include "platform/windows/log_output.h"
#include "platform/windows/system_error.h"
#include "platform/windows/wide_text.h"
#include "platform/system_reason.h"

namespace orbitrant {
namespace {

std::unique_ptr<LineOutput> standardLines(OutputStream stream, LineStamp stamp) {
    return std::make_unique<StandardLineOutput>(
        stream == OutputStream::output ? StandardStream::output : StandardStream::error, stamp);
}

// Whether a standard stream is a console (a file, a pipe and NUL are not).
bool isConsole(DWORD stream) {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(stream), &mode) != 0;
}

class WindowsHost final : public SystemHost {
public:
    WindowsHost() : SystemHost(standardLines, {isConsole(STD_OUTPUT_HANDLE), isConsole(STD_ERROR_HANDLE)}) {}

    bool writeOut(std::string_view text) override {
        if (writeStandard(StandardStream::output, text)) return true;
        noteUnwritten(OutputStream::output);
        return false;
    }
    HelpSystem helpSystem() const override { return HelpSystem::windows; }
    bool isDirectory(const std::string& name) const override {
        const std::optional<std::wstring> wide = wideFromUtf8(name);
        if (!wide) return false;
        const DWORD attributes = ::GetFileAttributesW(wide->c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    GameOpening openGame(const std::vector<std::string>& directories,
                         const std::optional<std::string>& account) override {
        // A task runs as the account it is registered for.
        if (account) return GameRefusal{std::nullopt, accountOptionRefused(), true};
        const DirectoryResult<std::string> directory = enterDirectories(directories);
        if (!directory) return GameRefusal{directory.failure(), "", false};
        return OpenedGame{keepGame(*directory, std::make_unique<WindowsFileAccess>(*directory)), ""};
    }

private:
    std::string lastWriteFailure() const override { return systemReason(lastFailure({})); }
    bool outputIsScreen() const override { return WindowsConsolePlatform::outputIsConsole(); }
    std::unique_ptr<ScreenPlatform> makeScreen(EscapeWhileTooSmall escape) override {
        ConsoleOptions options;
        options.escapeWhileTooSmall = escape;
        return std::make_unique<WindowsConsolePlatform>(options);
    }
};

}  // namespace
}  // namespace orbitrant

int wmain(int argc, wchar_t** argv) {
    // Ctrl-C, Ctrl-Break, a closed window and a crash end the program as
    // platform/windows/ending_events.h says (Ctrl-C with status 130, as a
    // shell shows an interrupted program on POSIX systems), after any write
    // in progress and with the console given back.
    orbitrant::installEndingHandlers();
    // The arguments as UTF-8, Windows' own switches (/C DIR, /H, /V, /?) as
    // the options they stand for; any other slashed switch is an unknown
    // option, named as it was typed.
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(orbitrant::utf8FromWide(argv[i]));
    const std::optional<std::string> switchProblem = orbitrant::slashSwitchProblem(arguments);
    arguments = orbitrant::dashSwitches(std::move(arguments));
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);

    orbitrant::WindowsHost host;
    return orbitrant::runProgram(argc, pointers.data(), host, switchProblem);
}
