#pragma once
// The ways a console program on Windows is ended from outside, and a crash:
// the console's control events (Ctrl-C, Ctrl-Break, the window closed,
// log-off, shutdown), an unhandled exception, and std::terminate. Each gives
// the console back first, as the signal guard does on POSIX systems.
//
// A control event comes on a thread of its own. Its handler waits until no
// write is in progress (SignalHold: the writers hold the ending hold shared,
// the handler takes it exclusively and keeps it), then, under the console
// lock, has the console given back, and ends the process with the status
// the POSIX build gives for the nearest signal, as a shell shows it:
//
//   Ctrl-C, Ctrl-Break       130  (128 + SIGINT)
//   window closed, log-off   129  (128 + SIGHUP: the terminal went away)
//   shutdown                 143  (128 + SIGTERM, as a system shutting down sends)
//
// rather than Windows' own STATUS_CONTROL_C_EXIT (0xC000013A), so that a
// scheduled .cmd or a test tells an interrupted run the same way on both
// systems. Windows ends the process on its own some seconds after a close,
// log-off or shutdown event if the handler has not.
//
// One file (ending_events.cpp) keeps all that the handlers share.

namespace orbitrant {

// What gives the console back when the program is ended from outside: the
// console platform, while it holds the console.
class ConsoleKeeper {
public:
    // Gives the console back as stop() does, without the problem lines.
    // Called under the console lock, on any thread.
    virtual void giveBack() noexcept = 0;

protected:
    ~ConsoleKeeper() = default;
};

// The exit statuses of the table above.
namespace ending_status {
inline constexpr int interrupted = 130;
inline constexpr int hungUp = 129;
inline constexpr int terminated = 143;
}  // namespace ending_status

// Installs the control handler, the crash filter and the terminate handler,
// once per process; later calls do nothing. Safe from any thread.
void installEndingHandlers();

// From now on `keeper` gives the console back (nullptr: nothing to give
// back). Takes the console lock.
void setConsoleKeeper(ConsoleKeeper* keeper);

// Held around every change of the console, so that an ending event gives it
// back between two changes, never amid one.
class ConsoleLock {
public:
    ConsoleLock();
    ~ConsoleLock();
    ConsoleLock(const ConsoleLock&) = delete;
    ConsoleLock& operator=(const ConsoleLock&) = delete;
};

// The hold of the ending events (SignalHold on Windows): while any thread
// holds it, an ending event waits. Holds nest on a thread.
void holdEndingEvents();
void releaseEndingEvents();

// Ends the process as a control event does, from the program's own thread
// (Ctrl-C read as a key, the console gone): waits for a write in progress on
// another thread, gives the console back, exits with `status`. Not to be
// called while this thread holds the ending hold.
[[noreturn]] void endProcess(int status);

}  // namespace orbitrant
