#pragma once
// A standard handle of the test process pointed at a temporary file for a
// while, and what was written there.

#include <windows.h>

#include <string>

namespace orbitrant {

class RedirectedStandardHandle {
public:
    // `which`: STD_INPUT_HANDLE, STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
    explicit RedirectedStandardHandle(DWORD which) : which_(which), saved_(::GetStdHandle(which)) {
        wchar_t folder[MAX_PATH];
        wchar_t name[MAX_PATH];
        ::GetTempPathW(MAX_PATH, folder);
        ::GetTempFileNameW(folder, L"orb", 0, name);
        name_ = name;
        file_ = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        ::SetStdHandle(which_, file_);
    }
    ~RedirectedStandardHandle() {
        ::SetStdHandle(which_, saved_);
        ::CloseHandle(file_);
    }
    RedirectedStandardHandle(const RedirectedStandardHandle&) = delete;
    RedirectedStandardHandle& operator=(const RedirectedStandardHandle&) = delete;

    bool valid() const { return file_ != INVALID_HANDLE_VALUE; }

    // Everything written to the file so far.
    std::string written() const {
        std::string bytes;
        char buffer[4096];
        DWORD read = 0;
        LARGE_INTEGER offset{};
        OVERLAPPED at{};
        for (;;) {
            at.Offset = static_cast<DWORD>(offset.QuadPart);
            at.OffsetHigh = static_cast<DWORD>(offset.QuadPart >> 32);
            if (!::ReadFile(file_, buffer, sizeof buffer, &read, &at) || read == 0) break;
            bytes.append(buffer, read);
            offset.QuadPart += read;
        }
        return bytes;
    }

private:
    DWORD which_;
    HANDLE saved_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::wstring name_;
};

}  // namespace orbitrant
