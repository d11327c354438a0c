#pragma once
// The file access of the system the tests run on (the POSIX one, or the
// Windows one in a Windows build), made for a directory as main makes it.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_access.h"

namespace orbitrant {

// The access to the existing directory `directory` (absolute); null, with a
// test failure added, when the directory cannot be opened.
std::unique_ptr<FileAccess> makeSystemFileAccess(const std::string& directory);

// The access's name in the names of tests ("Posix", "Windows").
const char* systemFileAccessName();

// Makes the file `path` `length` bytes long, without writing what it
// gains (a sparse file where the file system has them).
bool setFileLength(const std::string& path, std::int64_t length);

}  // namespace orbitrant
