/*
 * Gives the tests Windows file access for a directory, and sets file lengths through a handle of
 * its own, opened and closed within the call.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <filesystem>

#include "platform/windows/file_access.h"
#include "support/system_access.h"

namespace orbitrant {

std::unique_ptr<FileAccess> makeSystemFileAccess(const std::string& directory) {
    auto access = std::make_unique<WindowsFileAccess>(directory);
    if (!access->isOpen()) {
        ADD_FAILURE() << "cannot open " << directory;
        return nullptr;
    }
    return access;
}

const char* systemFileAccessName() { return "Windows"; }

bool setFileLength(const std::string& path, std::int64_t length) {
    // Going through u8string makes the path be read as UTF-8 and not in the system's code page.
    const std::wstring name = std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
    // Shares the file with nobody, so this fails while another handle to it is open for reading or
    // writing.
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Sparse where the file system allows it (NTFS); else the length alone.
    DWORD returned = 0;
    ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end{};
    end.QuadPart = length;
    // The order matters: SetEndOfFile sets the length at the current file pointer.
    const bool done = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
    ::CloseHandle(file);
    return done;
}

}  // namespace orbitrant
