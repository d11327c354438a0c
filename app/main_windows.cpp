// Orbitrant on Windows: the same run as on POSIX systems (app/program.h),
// over the Windows console, files and locks.
//
//   orbitrant.exe [-C DIR]          the menu, in the game's data folder
//   orbitrant.exe [-C DIR] MOVE     the unattended move (Task Scheduler)
//   orbitrant.exe [-C DIR] REPORT   the location report, unattended
//   orbitrant.exe --help | /? | --version
// Switches may be typed with a slash: /C DIR, /H, /V.

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/exit_status.h"
#include "app/program.h"
#include "app/slash_switches.h"
#include "platform/system_clock.h"
#include "platform/windows/console_platform.h"
#include "platform/windows/ending_events.h"
#include "platform/windows/file_access.h"
#include "platform/windows/game_directory.h"
#include "platform/windows/log_output.h"
#include "platform/windows/wide_text.h"

namespace orbitrant {
namespace {

class WindowsHost final : public ProgramHost {
public:
    bool writeOut(std::string_view text) override { return writeStandard(StandardStream::output, text); }
    HelpSystem helpSystem() const override { return HelpSystem::windows; }
    bool isDirectory(const std::string& name) const override {
        const std::optional<std::wstring> wide = wideFromUtf8(name);
        if (!wide) return false;
        const DWORD attributes = ::GetFileAttributesW(wide->c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    LineOutput& outputLines() override { return output_; }
    LineOutput& errorLines() override { return errorOutput_; }
    LineOutput& stampedOutputLines() override { return stampedOutput_; }
    LineOutput& stampedErrorLines() override { return stampedErrorOutput_; }

    DirectoryResult<const GameFiles*> openGame(const std::vector<std::string>& directories) override {
        const DirectoryResult<std::string> directory = enterDirectories(directories);
        if (!directory) return directory.failure();
        access_ = std::make_unique<WindowsFileAccess>(*directory);
        game_.emplace(*directory, *access_, clock_);
        return &*game_;
    }

    ScreenPlatform& menuScreen() override {
        // ESC at the enlarge message ends the program as ESC at the menu
        // does: no lock is held while a key is awaited.
        ConsoleOptions options;
        options.onEscapeWhileTooSmall = [this] {
            screen_->stop();
            std::exit(exit_status::done);
        };
        screen_ = std::make_unique<WindowsConsolePlatform>(options);
        return *screen_;
    }
    ScreenPlatform* moveScreen() override {
        if (!WindowsConsolePlatform::outputIsConsole()) return nullptr;
        screen_ = std::make_unique<WindowsConsolePlatform>();
        return screen_.get();
    }

private:
    StandardLineOutput output_{StandardStream::output, LineStamp::none};
    StandardLineOutput errorOutput_{StandardStream::error, LineStamp::none};
    StandardLineOutput stampedOutput_{StandardStream::output, LineStamp::localTime};
    StandardLineOutput stampedErrorOutput_{StandardStream::error, LineStamp::localTime};
    SystemClock clock_;
    std::unique_ptr<WindowsFileAccess> access_;
    std::optional<GameFiles> game_;
    std::unique_ptr<WindowsConsolePlatform> screen_;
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
    // the options they stand for.
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(orbitrant::utf8FromWide(argv[i]));
    arguments = orbitrant::dashSwitches(std::move(arguments));
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);

    orbitrant::WindowsHost host;
    try {
        return orbitrant::runProgram(argc, pointers.data(), host);
    } catch (const std::bad_alloc&) {
        host.errorLines().writeLine(orbitrant::Severity::error,
                                    "orbitrant: out of memory; the operation was not finished.");
        return orbitrant::exit_status::failed;
    }
}
