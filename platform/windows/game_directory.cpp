#include "platform/windows/game_directory.h"

#include <windows.h>

#include <cerrno>

#include "platform/windows/paths.h"
#include "platform/windows/system_error.h"
#include "platform/windows/wide_text.h"
#include "store/system_reason.h"

namespace orbitrant {

namespace {

// The current directory's absolute name; empty (errno set) when it cannot
// be told.
std::wstring currentDirectory() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) {
        failWithLastError();
        return std::wstring();
    }
    std::wstring directory(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, directory.data());
    if (length == 0 || length >= size) {
        if (length == 0) failWithLastError();
        else errno = ENAMETOOLONG;
        return std::wstring();
    }
    directory.resize(length);
    return fullPath(directory);
}

// `name` taken from `from` when it is an existing directory: its absolute
// name; else empty, with errno set.
std::wstring enter(const std::wstring& from, const std::string& name) {
    // An empty name is no directory, as chdir(2) says.
    if (name.empty()) {
        errno = ENOENT;
        return std::wstring();
    }
    const std::optional<std::wstring> wide = wideFromUtf8(name);
    if (!wide) return std::wstring();
    std::wstring base = from;
    while (!base.empty() && base.back() == L'\\') base.pop_back();
    const std::wstring path = fullPath(isAbsolutePath(*wide) ? *wide : base + L"\\" + *wide);
    if (path.empty()) return std::wstring();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        failWithLastError();
        return std::wstring();
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
        return std::wstring();
    }
    return path;
}

}  // namespace

std::optional<std::string> enterDirectories(const std::vector<std::string>& directories, std::string& problem) {
    problem.clear();
    // The current directory as it is, as the program would find it without -C.
    std::wstring entered = currentDirectory();
    if (entered.empty()) {
        problem = "orbitrant: cannot enter the current directory: " + systemReason(errno);
        return std::nullopt;
    }
    for (const std::string& directory : directories) {
        entered = enter(entered, directory);
        if (entered.empty()) {
            problem = "orbitrant: cannot enter the directory '" + directory + "': " + systemReason(errno);
            return std::nullopt;
        }
    }
    return utf8FromWide(entered);
}

}  // namespace orbitrant
