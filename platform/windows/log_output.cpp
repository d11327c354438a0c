/*
 * Writes text to the process's standard output or error in the form that the handle behind it
 * takes. writeLine builds the bytes of a log line and passes them to writeStandard, which makes
 * line feeds CR LF and then picks the console or the byte path. Both write loops run until their
 * text is used up and report a failure through the thread's last error, which writeStandard reads
 * straight after.
 */
#include "platform/windows/log_output.h"

#include <windows.h>

#include <algorithm>
#include <ctime>

#include "platform/local_time.h"
#include "platform/windows/system_error.h"
#include "platform/windows/wide_text.h"

namespace orbitrant {

namespace {

// The most UTF-16 units one WriteConsoleW is given: older consoles refuse
// larger writes.
constexpr std::size_t kConsoleChunk = 4096;

bool writeConsole(HANDLE console, std::wstring_view text) {
    while (!text.empty()) {
        // With 5000 units left and a high surrogate at index 4095, the chunk shrinks to 4095 and
        // the next round begins with that surrogate.
        std::size_t chunk = std::min(text.size(), kConsoleChunk);
        // A surrogate pair stays in one write.
        if (chunk < text.size() && chunk > 1 && text[chunk - 1] >= 0xD800 && text[chunk - 1] <= 0xDBFF) --chunk;
        DWORD written = 0;
        if (!::WriteConsoleW(console, text.data(), static_cast<DWORD>(chunk), &written, nullptr)) return false;
        // Success with nothing written could repeat this loop forever. The last error may still
        // hold an older call's code, so it is cleared for writeStandard to tell this case apart.
        if (written == 0) {
            ::SetLastError(ERROR_SUCCESS);
            return false;
        }
        text.remove_prefix(std::min<std::size_t>(written, text.size()));
    }
    return true;
}

bool writeFile(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!::WriteFile(file, bytes.data(), count, &written, nullptr)) return false;
        if (written == 0) {
            ::SetLastError(ERROR_SUCCESS);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

std::string windowsLineEndings(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The test looks at the input, not at `out`: "\n\n" becomes "\r\n\r\n", and "a\r\n" stays
        // as it is. A carriage return that ended an earlier call's text is not seen.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

FileResult<> writeStandard(StandardStream stream, std::string_view text) {
    HANDLE handle = ::GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    // GetStdHandle returns null without setting an error when the process has no such stream, so
    // the code is given here.
    if (handle == nullptr) return failureOfWindowsError(ERROR_INVALID_HANDLE, {});
    if (handle == INVALID_HANDLE_VALUE) return lastFailure({});
    const std::string bytes = windowsLineEndings(text);
    DWORD mode = 0;
    // A console takes UTF-16 whatever its code page; NUL, which is a
    // character device too, is not a console.
    const bool written = ::GetConsoleMode(handle, &mode) ? writeConsole(handle, wideFromUtf8Replacing(bytes))
                                                           : writeFile(handle, bytes);
    if (written) return {};
    // A write that took no byte and said nothing is a full device's.
    return ::GetLastError() == ERROR_SUCCESS ? FileFailure::of(FailureKind::noSpace, {}) : lastFailure({});
}

FileResult<> StandardLineOutput::writeLine(Severity severity, std::string_view text) {
    const LineDestination destination = stamp_ == LineStamp::localTime ? LineDestination::stampedLog
                                                                       : LineDestination::plain;
    return writeStandard(stream_, logLineBytes(text, severity, destination, localTime(std::time(nullptr))));
}

}  // namespace orbitrant
