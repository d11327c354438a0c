#include "platform/windows/ending_events.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <exception>

namespace orbitrant {

namespace {

// All that the handlers share. The locks are slim reader/writer locks,
// usable from the first instruction on (no initialisation to order).
SRWLOCK gEndingHold = SRWLOCK_INIT;    // shared by writes, exclusive by an ending
thread_local int tHoldDepth = 0;       // this thread's nested holds
SRWLOCK gConsoleLock = SRWLOCK_INIT;   // around every change of the console
std::atomic<DWORD> gConsoleOwner{0};   // the thread in the console lock; 0 none
ConsoleKeeper* gKeeper = nullptr;      // under gConsoleLock
INIT_ONCE gInstalled = INIT_ONCE_STATIC_INIT;
LPTOP_LEVEL_EXCEPTION_FILTER gPreviousFilter = nullptr;
std::terminate_handler gPreviousTerminate = nullptr;

void lockConsole() {
    ::AcquireSRWLockExclusive(&gConsoleLock);
    gConsoleOwner = ::GetCurrentThreadId();
}

void unlockConsole() {
    gConsoleOwner = 0;
    ::ReleaseSRWLockExclusive(&gConsoleLock);
}

[[noreturn]] void endNow(int status) {
    // A write in progress on another thread finishes first, and none starts
    // after: the hold is never given up.
    if (tHoldDepth == 0) ::AcquireSRWLockExclusive(&gEndingHold);
    lockConsole();
    if (gKeeper != nullptr) gKeeper->giveBack();
    // As Windows' own handler ends a process on Ctrl-C, with our status.
    ::ExitProcess(static_cast<UINT>(status));
}

BOOL WINAPI onControlEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        endNow(ending_status::interrupted);
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
        endNow(ending_status::hungUp);
    case CTRL_SHUTDOWN_EVENT:
        endNow(ending_status::terminated);
    default:
        return FALSE;
    }
}

// After a crash: the console given back, without waiting for a write (the
// program is ending anyway, and the crashed thread may be the writer). The
// crashed thread may be amid a change of the console; it does not wait for
// itself.
void giveBackAfterCrash() {
    if (gConsoleOwner == ::GetCurrentThreadId()) {
        if (gKeeper != nullptr) gKeeper->giveBack();
        return;
    }
    lockConsole();
    if (gKeeper != nullptr) gKeeper->giveBack();
    unlockConsole();
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
    giveBackAfterCrash();
    return gPreviousFilter != nullptr ? gPreviousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void onTerminate() {
    giveBackAfterCrash();
    if (gPreviousTerminate != nullptr) gPreviousTerminate();
    std::abort();
}

BOOL CALLBACK install(PINIT_ONCE, PVOID, PVOID*) {
    ::SetConsoleCtrlHandler(onControlEvent, TRUE);
    gPreviousFilter = ::SetUnhandledExceptionFilter(onUnhandledException);
    gPreviousTerminate = std::set_terminate(onTerminate);
    return TRUE;
}

}  // namespace

void installEndingHandlers() { ::InitOnceExecuteOnce(&gInstalled, install, nullptr, nullptr); }

void setConsoleKeeper(ConsoleKeeper* keeper) {
    lockConsole();
    gKeeper = keeper;
    unlockConsole();
}

ConsoleLock::ConsoleLock() { lockConsole(); }
ConsoleLock::~ConsoleLock() { unlockConsole(); }

void holdEndingEvents() {
    if (tHoldDepth++ == 0) ::AcquireSRWLockShared(&gEndingHold);
}

void releaseEndingEvents() {
    if (--tHoldDepth == 0) ::ReleaseSRWLockShared(&gEndingHold);
}

void endProcess(int status) { endNow(status); }

}  // namespace orbitrant
