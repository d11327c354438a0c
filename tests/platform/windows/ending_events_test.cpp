#include "platform/windows/ending_events.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "platform/signal_hold.h"

using namespace orbitrant;

namespace {

// Says on the error output when it is asked to give the console back.
class SayingKeeper final : public ConsoleKeeper {
public:
    void giveBack() noexcept override {
        std::fputs("console given back\n", stderr);
        std::fflush(stderr);
    }
};

void say(const char* line) {
    std::fputs(line, stderr);
    std::fflush(stderr);
}

// An ending event comes on a thread of its own, as the console's control
// events do; here it is the handler's own path, ended with Ctrl-C's status.
void endOnAnotherThread() {
    std::thread([] { endProcess(ending_status::interrupted); }).detach();
}

TEST(EndingEventsDeathTest, AnEndingWaitsForTheWriteInProgressThenGivesTheConsoleBack) {
    EXPECT_EXIT(
        {
            static SayingKeeper keeper;
            setConsoleKeeper(&keeper);
            {
                const SignalHold hold;
                endOnAnotherThread();
                ::Sleep(300);
                say("write finished\n");
            }
            ::Sleep(INFINITE);
        },
        ::testing::ExitedWithCode(130), "write finished\\s+console given back");
}

TEST(EndingEventsDeathTest, NestedHoldsKeepTheEndingWaitingUntilTheOuterOneEnds) {
    EXPECT_EXIT(
        {
            {
                const SignalHold outer;
                { const SignalHold inner; }
                endOnAnotherThread();
                ::Sleep(300);
                say("outer hold still kept\n");
                {
                    const SignalHold again;
                    ::Sleep(100);
                }
                say("second write finished\n");
            }
            // The outer hold has ended; the ending takes effect.
            ::Sleep(INFINITE);
        },
        ::testing::ExitedWithCode(130), "outer hold still kept\\s+second write finished");
}

TEST(EndingEventsDeathTest, WithoutAHoldTheEndingIsAtOnce) {
    EXPECT_EXIT(
        {
            endOnAnotherThread();
            ::Sleep(10000);
            std::exit(0);
        },
        ::testing::ExitedWithCode(130), "");
}

TEST(EndingEventsDeathTest, CtrlCOnTheConsoleEndsWithStatus130) {
    EXPECT_EXIT(
        {
            installEndingHandlers();
            // A console of the test's own, to send the event on.
            ::FreeConsole();
            if (!::AllocConsole() || !::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
                say("no console to send Ctrl-C on\n");
                std::exit(99);
            }
            ::Sleep(5000);
            std::exit(0);
        },
        ::testing::ExitedWithCode(130), "");
}

// A crash (here on a thread of its own, outside GoogleTest's own handling
// of exceptions) gives the console back, then goes on to what handled it
// before (here an end with status 77 in place of Windows' crash report).
TEST(EndingEventsDeathTest, ACrashGivesTheConsoleBack) {
    EXPECT_EXIT(
        {
            static SayingKeeper keeper;
            ::SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG { ::ExitProcess(77); });
            installEndingHandlers();
            setConsoleKeeper(&keeper);
            std::thread([] { *static_cast<volatile int*>(nullptr) = 1; }).join();
            std::exit(0);
        },
        ::testing::ExitedWithCode(77), "console given back");
}

// So does an exception that nothing catches, before the terminate handler
// from before (here: an end with status 78).
TEST(EndingEventsDeathTest, AnUncaughtExceptionGivesTheConsoleBack) {
    EXPECT_EXIT(
        {
            static SayingKeeper keeper;
            std::set_terminate([] { std::_Exit(78); });
            installEndingHandlers();
            setConsoleKeeper(&keeper);
            std::thread([] { throw 1; }).join();
            std::exit(0);
        },
        ::testing::ExitedWithCode(78), "console given back");
}

}  // namespace
