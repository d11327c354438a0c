#include "platform/windows/game_directory.h"

#include <windows.h>

#include "platform/windows/paths.h"
#include "platform/windows/system_error.h"
#include "platform/windows/wide_text.h"

namespace orbitrant {

namespace {

// The current directory's absolute name.
FileResult<std::wstring> currentDirectory() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return lastFailure(".");
    std::wstring directory(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, directory.data());
    if (length == 0) return lastFailure(".");
    if (length >= size) return failureOfWindowsError(ERROR_FILENAME_EXCED_RANGE, ".");
    directory.resize(length);
    std::wstring full = fullPath(directory);
    if (full.empty()) return lastFailure(".");
    return full;
}

// `name` taken from `from` when it is an existing directory: its absolute
// name; else the failure, which names `name`.
FileResult<std::wstring> enter(const std::wstring& from, const std::string& name) {
    // An empty name is no directory, as chdir(2) says.
    if (name.empty()) return failureOfWindowsError(ERROR_FILE_NOT_FOUND, name);
    const std::optional<std::wstring> wide = wideFromUtf8(name);
    if (!wide) return failureOfWindowsError(ERROR_NO_UNICODE_TRANSLATION, name);
    std::wstring base = from;
    while (!base.empty() && base.back() == L'\\') base.pop_back();
    std::wstring path = fullPath(isAbsolutePath(*wide) ? *wide : base + L"\\" + *wide);
    if (path.empty()) return lastFailure(name);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastFailure(name);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return failureOfWindowsError(ERROR_DIRECTORY, name);
    return path;
}

}  // namespace

DirectoryResult<std::string> enterDirectories(const std::vector<std::string>& directories) {
    // The current directory as it is, as the program would find it without -C.
    FileResult<std::wstring> entered = currentDirectory();
    if (!entered) return DirectoryFailure{true, entered.failure()};
    for (const std::string& directory : directories) {
        entered = enter(*entered, directory);
        if (!entered) return DirectoryFailure{false, entered.failure()};
    }
    return utf8FromWide(*entered);
}

}  // namespace orbitrant
