// Orbitrant: wandering planets for TW, version 2.
//
//   orbitrant [-C DIR]          the menu, in the game's data directory
//   orbitrant [-C DIR] MOVE     the unattended move (for a nightly scheduler)
//   orbitrant [-C DIR] REPORT   the location report, unattended
//   orbitrant --help | --version
// The command line is read in app/command_line.h, the run is app/program.h,
// and what the hosts of every system do alike is app/system_host.h; here is
// what the run takes from a POSIX system.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "app/system_host.h"
#include "platform/posix/file_access.h"
#include "platform/posix/game_directory.h"
#include "platform/posix/log_output.h"
#include "platform/posix/record_writes.h"
#include "platform/posix/system_failure.h"
#include "platform/posix/terminal_platform.h"
#include "platform/posix/write_all.h"
#include "platform/system_reason.h"

namespace orbitrant {
namespace {

// The absolute name of the current directory; empty when it cannot be had.
std::string currentDirectoryName() {
    char name[PATH_MAX];
    return ::getcwd(name, sizeof name) != nullptr ? std::string(name) : std::string();
}

std::unique_ptr<LineOutput> descriptorLines(OutputStream stream, LineStamp stamp) {
    return std::make_unique<DescriptorLineOutput>(stream == OutputStream::output ? STDOUT_FILENO : STDERR_FILENO,
                                                  stamp);
}

class PosixHost final : public SystemHost {
public:
    PosixHost() : SystemHost(descriptorLines, {isatty(STDOUT_FILENO) != 0, isatty(STDERR_FILENO) != 0}) {}

    bool writeOut(std::string_view text) override {
        if (writeAll(STDOUT_FILENO, text)) return true;
        // A write that took no byte and said nothing is a full device's.
        noteUnwritten(OutputStream::output,
                      errno == 0 ? FileFailure::of(FailureKind::noSpace, {}) : lastFailure({}));
        return false;
    }
    HelpSystem helpSystem() const override { return HelpSystem::posix; }
    bool isDirectory(const std::string& name) const override {
        struct stat info {};
        return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    GameOpening openGame(const std::vector<std::string>& directories,
                         const std::optional<std::string>& account) override {
        const std::string current = currentDirectoryName();
        const std::string name = enteredDirectoryName(current, directories);
        const Expected<EnteredDirectory, NotEntered> entered =
            enterGameDirectory(directories, name, current.empty() ? "." : current, account);
        if (!entered) return GameRefusal{entered.failure().directory, entered.failure().accountRefused, false};
        // Tests and the stress script set ORBITRANT_RECORD_COPY=pipe to write
        // records the way a system that refuses process_vm_writev makes them go.
        RecordCopy recordCopy = RecordCopy::processMemory;
        if (const char* copy = std::getenv("ORBITRANT_RECORD_COPY");
            copy != nullptr && std::string_view(copy) == "pipe") {
            recordCopy = RecordCopy::pipe;
        }
        return OpenedGame{keepGame(name, std::make_unique<PosixFileAccess>(entered->descriptor, recordCopy)),
                          entered->accountLine};
    }

private:
    bool outputIsScreen() const override { return isatty(STDOUT_FILENO) != 0; }
    std::unique_ptr<ScreenPlatform> makeScreen(EscapeWhileTooSmall escape) override {
        TerminalOptions options;
        options.escapeWhileTooSmall = escape;
        return std::make_unique<TerminalPlatform>(STDIN_FILENO, STDOUT_FILENO, options);
    }
};

}  // namespace
}  // namespace orbitrant

int main(int argc, char** argv) {
    orbitrant::PosixHost host;
    return orbitrant::runProgram(argc, argv, host);
}
