#include "platform/windows/console_platform.h"

#include <windows.h>

namespace orbitrant {

WindowsConsolePlatform::WindowsConsolePlatform(const ConsoleOptions& options) : options_(options) {}
WindowsConsolePlatform::~WindowsConsolePlatform() { stop(); }

bool WindowsConsolePlatform::outputIsConsole() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool WindowsConsolePlatform::start() { return false; }
void WindowsConsolePlatform::stop() {}
void WindowsConsolePlatform::present(const ScreenCells&, int, int) {}
Key WindowsConsolePlatform::readKey() { return keys::escape; }
void WindowsConsolePlatform::bell() {}
void WindowsConsolePlatform::toneOn(int) {}
void WindowsConsolePlatform::wait(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }
void WindowsConsolePlatform::problem(Severity, std::string_view) {}

}  // namespace orbitrant
