/*
 * Makes path names absolute for the Win32 calls and adds the long-name prefix where it is needed.
 * fullPath asks GetFullPathNameW for the size, then for the text. Its callers must read the last
 * error of a failure before they make another Win32 call.
 */
#include "platform/windows/paths.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

namespace orbitrant {

namespace {

bool startsWith(const std::wstring& text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && std::wstring_view(text).substr(0, prefix.size()) == prefix;
}

}  // namespace

bool isAbsolutePath(const std::wstring& path) {
    return (!path.empty() && (path.front() == L'\\' || path.front() == L'/')) || (path.size() >= 2 && path[1] == L':');
}

std::wstring fullPath(std::wstring path) {
    if (startsWith(path, L"\\\\?\\")) return path;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return std::wstring();
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    // The size counts the ending zero, a successful length does not. A length not below the size
    // means that the name grew between the calls, as when the current directory changed.
    if (length == 0 || length >= size) {
        if (length != 0) ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return std::wstring();
    }
    full.resize(length);
    // (The margin: the names that the store puts beside a file.)
    if (full.size() < MAX_PATH - 16 || startsWith(full, L"\\\\.\\")) return full;
    // Names of 244 units (MAX_PATH, 260, less 16) or more come here. "\\server\share\x" loses its
    // two leading backslashes and becomes "\\?\UNC\server\share\x".
    if (startsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace orbitrant
