#pragma once
// Windows paths as the file access and the game directory build them.

#include <string>

namespace orbitrant {

// Whether `path` names its place without the directory it is taken in
// ("C:\x", "C:x", "\x", "\\server\share\x").
bool isAbsolutePath(const std::wstring& path);

// The absolute form of `path` ("." and ".." resolved, '/' read as '\');
// one of MAX_PATH or more gets the "\\?\" prefix that lifts that limit.
// Empty on failure, with GetLastError() telling why.
std::wstring fullPath(std::wstring path);

}  // namespace orbitrant
