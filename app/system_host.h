#pragma once
// What the hosts of both entry points do alike (app/main.cpp on POSIX
// systems, app/main_windows.cpp on Windows): the log lines of the standard
// output and the error output, the game's files kept for the run on the
// system's clock, and the run's one full screen, the menu's (where ESC at the
// enlarge message ends the run) or an unattended command's. A system's host
// adds how it writes its output, tells a directory, opens the game directory,
// and makes a screen.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/program.h"
#include "console/line_output.h"
#include "console/log_line.h"
#include "console/screen_platform.h"
#include "platform/file_access.h"
#include "platform/system_clock.h"
#include "store/game_files.h"

namespace orbitrant {

enum class OutputStream { output, error };

class SystemHost : public ProgramHost {
public:
    LineOutput& outputLines() final { return *output_; }
    LineOutput& errorLines() final { return *errorOutput_; }
    LineOutput& stampedOutputLines() final { return *stampedOutput_; }
    LineOutput& stampedErrorLines() final { return *stampedErrorOutput_; }
    std::string unwrittenOutput() const final { return unwritten_; }

    ScreenPlatform& menuScreen() final;
    ScreenPlatform* moveScreen() final;

protected:
    // The system's log lines of a stream, stamped as `stamp` says.
    using MakeLines = std::unique_ptr<LineOutput> (*)(OutputStream stream, LineStamp stamp);
    // Whether the standard output and the error output are each a terminal
    // or console, on which a line stands bare; a line to a file, a pipe or a
    // scheduler's log is stamped, as every line of a run is there.
    struct StreamScreens {
        bool output = false;
        bool error = false;
    };
    SystemHost(MakeLines makeLines, StreamScreens screens);

    // The game's files: the directory that messages name `directoryName`,
    // reached through `access`. The host keeps both for the run.
    const GameFiles* keepGame(std::string directoryName, std::unique_ptr<FileAccess> access);

    // A write to `stream` failed just now: kept, with the system's reason,
    // for unwrittenOutput() (the first failure only).
    void noteUnwritten(OutputStream stream);

private:
    class NotedLines;

    // The system's reason for the write that failed just now.
    virtual std::string lastWriteFailure() const = 0;
    // Whether the standard output is a terminal or console, which a screen
    // can take.
    virtual bool outputIsScreen() const = 0;
    // A full screen over the standard input and output.
    virtual std::unique_ptr<ScreenPlatform> makeScreen(EscapeWhileTooSmall escape) = 0;

    std::unique_ptr<LineOutput> output_;
    std::unique_ptr<LineOutput> errorOutput_;
    std::unique_ptr<LineOutput> stampedOutput_;
    std::unique_ptr<LineOutput> stampedErrorOutput_;
    std::string unwritten_;
    SystemClock clock_;
    std::unique_ptr<FileAccess> access_;
    std::optional<GameFiles> game_;
    std::unique_ptr<ScreenPlatform> screen_;
};

}  // namespace orbitrant
