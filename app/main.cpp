// Orbitrant: wandering planets for TW, version 2.
//
//   orbitrant [-C DIR]          the menu, in the game's data directory
//   orbitrant [-C DIR] MOVE     the unattended move (for a nightly scheduler)
//   orbitrant [-C DIR] REPORT   the location report, unattended
//   orbitrant --help | --version
// The command line is read in app/command_line.h, the run is app/program.h;
// here is what it takes from a POSIX system.

#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/program.h"
#include "platform/posix/file_access.h"
#include "platform/posix/game_directory.h"
#include "platform/posix/log_output.h"
#include "platform/posix/record_writes.h"
#include "platform/system_clock.h"
#include "platform/posix/terminal_platform.h"
#include "platform/posix/write_all.h"

namespace orbitrant {
namespace {

// The absolute name of the current directory; empty when it cannot be had.
std::string currentDirectoryName() {
    char name[PATH_MAX];
    return ::getcwd(name, sizeof name) != nullptr ? std::string(name) : std::string();
}

class PosixHost final : public ProgramHost {
public:
    bool writeOut(std::string_view text) override { return writeAll(STDOUT_FILENO, text); }
    HelpSystem helpSystem() const override { return HelpSystem::posix; }
    bool isDirectory(const std::string& name) const override {
        struct stat info {};
        return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    LineOutput& outputLines() override { return output_; }
    LineOutput& errorLines() override { return errorOutput_; }
    LineOutput& stampedOutputLines() override { return stampedOutput_; }
    LineOutput& stampedErrorLines() override { return stampedErrorOutput_; }

    DirectoryResult<const GameFiles*> openGame(const std::vector<std::string>& directories) override {
        const DirectoryResult<int> directory = enterDirectories(directories);
        if (!directory) return directory.failure();
        // Tests and the stress script set ORBITRANT_RECORD_COPY=pipe to write
        // records the way a system that refuses process_vm_writev makes them go.
        RecordCopy recordCopy = RecordCopy::processMemory;
        if (const char* copy = std::getenv("ORBITRANT_RECORD_COPY");
            copy != nullptr && std::string_view(copy) == "pipe") {
            recordCopy = RecordCopy::pipe;
        }
        access_ = std::make_unique<PosixFileAccess>(*directory, recordCopy);
        game_.emplace(enteredDirectoryName(currentDirectoryName(), directories), *access_, clock_);
        return &*game_;
    }

    ScreenPlatform& menuScreen() override {
        // ESC at the enlarge message ends the program as ESC at the menu
        // does. No lock is held while a key is awaited, and every record
        // written is whole, so the program can end there at once.
        TerminalOptions options;
        options.onEscapeWhileTooSmall = [this] {
            screen_->stop();
            std::exit(exit_status::done);
        };
        screen_ = std::make_unique<TerminalPlatform>(STDIN_FILENO, STDOUT_FILENO, options);
        return *screen_;
    }
    ScreenPlatform* moveScreen() override {
        if (!isatty(STDOUT_FILENO)) return nullptr;
        screen_ = std::make_unique<TerminalPlatform>();
        return screen_.get();
    }

private:
    DescriptorLineOutput output_{STDOUT_FILENO, LineStamp::none};
    DescriptorLineOutput errorOutput_{STDERR_FILENO, LineStamp::none};
    DescriptorLineOutput stampedOutput_{STDOUT_FILENO, LineStamp::localTime};
    DescriptorLineOutput stampedErrorOutput_{STDERR_FILENO, LineStamp::localTime};
    SystemClock clock_;
    std::unique_ptr<PosixFileAccess> access_;
    std::optional<GameFiles> game_;
    std::unique_ptr<TerminalPlatform> screen_;
};

}  // namespace
}  // namespace orbitrant

int main(int argc, char** argv) {
    orbitrant::PosixHost host;
    // Memory runs out only on a machine in trouble: the terminal has been
    // given back by the time this is caught, and every record written is
    // whole.
    try {
        return orbitrant::runProgram(argc, argv, host);
    } catch (const std::bad_alloc&) {
        host.errorLines().writeLine(orbitrant::Severity::error,
                                    "orbitrant: out of memory; the operation was not finished.");
        return orbitrant::exit_status::failed;
    }
}
