// Processes on Windows: whether a run has ended, as the report's temporary
// files of runs that are gone are told by.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/system.h"
#include "rules/report_file.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

// A process of the system's command interpreter, made suspended so that it
// runs until it is ended.
class ChildProcess {
public:
    ChildProcess() {
        wchar_t command[] = L"cmd.exe /c exit 0";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = ::CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                                    nullptr, nullptr, &startup, &info_) != 0;
    }
    ~ChildProcess() {
        if (!started_) return;
        end();
        ::CloseHandle(info_.hThread);
        ::CloseHandle(info_.hProcess);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return started_; }
    std::int64_t id() const { return info_.dwProcessId; }
    void end() {
        ::TerminateProcess(info_.hProcess, 0);
        ::WaitForSingleObject(info_.hProcess, 10000);
    }

private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

TEST(WindowsProcesses, AnEndedOneIsToldFromOneThatRuns) {
    EXPECT_FALSE(processHasEnded(processId()));
    ChildProcess child;
    ASSERT_TRUE(child.started()) << ::GetLastError();
    EXPECT_FALSE(processHasEnded(child.id()));
    child.end();
    EXPECT_TRUE(processHasEnded(child.id())) << "an ended process whose handle is still held";
    EXPECT_GT(pageSize(), 0);
}

TEST(WindowsProcesses, TemporaryReportsOfRunsThatAreGoneAreRemoved) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", planetFileBytes({PlanetRecord{}, makeWanderer("W", 2)}));
    ChildProcess live;
    ChildProcess gone;
    ASSERT_TRUE(live.started() && gone.started());
    gone.end();
    const std::string ofAGoneRun = "KESTRUM." + std::to_string(gone.id()) + ".TMP";
    const std::string ofALiveRun = "KESTRUM." + std::to_string(live.id()) + ".TMP";
    dir.writeText(ofAGoneRun, "left by a killed run");
    dir.writeText(ofALiveRun, "being written");
    const FileResult<FileStatus> planets = dir.access().statusOf("TWPLAN.DAT");
    ASSERT_TRUE(planets);
    EXPECT_TRUE(writeReportFile(dir.access(), {ReportRow{"W", 2}}, *planets).isDone());
    EXPECT_FALSE(dir.exists(ofAGoneRun));
    EXPECT_TRUE(dir.exists(ofALiveRun));
    EXPECT_NE(dir.readText("KESTRUM.RPT").find("W     "), std::string::npos);
}

}  // namespace
