#include "platform/windows/log_output.h"

#include <windows.h>

#include <ctime>

#include "platform/local_time.h"

namespace orbitrant {

bool writeStandard(StandardStream stream, std::string_view bytes) {
    HANDLE handle = ::GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool StandardLineOutput::writeLine(Severity severity, std::string_view text) {
    const LineDestination destination = stamp_ == LineStamp::localTime ? LineDestination::stampedLog
                                                                       : LineDestination::plain;
    return writeStandard(stream_, logLineBytes(text, severity, destination, localTime(std::time(nullptr))));
}

}  // namespace orbitrant
