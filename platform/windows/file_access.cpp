#include "platform/windows/file_access.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>

#include "platform/windows/paths.h"
#include "platform/windows/system_error.h"
#include "platform/windows/wide_text.h"

namespace orbitrant {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most bytes one ReadFile or WriteFile is asked to move.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;

bool startsWith(const std::wstring& text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && std::wstring_view(text).substr(0, prefix.size()) == prefix;
}

// The OVERLAPPED that names the offset `start`.
OVERLAPPED at(std::uint64_t start) {
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(start & 0xFFFFFFFFu);
    overlapped.OffsetHigh = static_cast<DWORD>(start >> 32);
    return overlapped;
}

bool isDirectory(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<FileStatus> statusOfHandle(HANDLE handle) {
    FileStatus status;
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        // A device or a pipe: no identity or size to tell.
        status.kind = FileKind::other;
        return status;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        failWithLastError();
        return std::nullopt;
    }
    status.device = info.dwVolumeSerialNumber;
    status.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    status.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::directory : FileKind::regular;
    status.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return status;
}

// The length of a lock of `range`: to the end and beyond is as far as an
// offset reaches.
std::uint64_t lockLength(ByteRange range) {
    if (range.length != 0) return static_cast<std::uint64_t>(range.length);
    return std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(range.start);
}

bool overlap(std::uint64_t start1, std::uint64_t length1, std::uint64_t start2, std::uint64_t length2) {
    return start1 < start2 + length2 && start2 < start1 + length1;
}

bool unlockRange(HANDLE handle, std::uint64_t start, std::uint64_t length) {
    OVERLAPPED overlapped = at(start);
    return ::UnlockFileEx(handle, 0, static_cast<DWORD>(length & 0xFFFFFFFFu), static_cast<DWORD>(length >> 32),
                          &overlapped) != 0;
}

// The final path of an open file, without the prefix of long paths
// ("\\?\C:\x", "\\?\UNC\server\share"); empty on failure.
std::wstring finalPath(HANDLE handle) {
    const DWORD size = ::GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size == 0) {
        failWithLastError();
        return std::wstring();
    }
    std::wstring path(size, L'\0');
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, path.data(), size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= size) {
        if (length == 0) failWithLastError();
        else errno = ENAMETOOLONG;
        return std::wstring();
    }
    path.resize(length);
    if (startsWith(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    if (startsWith(path, L"\\\\?\\")) return path.substr(4);
    return path;
}

}  // namespace

WindowsFileAccess::WindowsFileAccess(const std::string& directory) {
    const std::optional<std::wstring> wide = wideFromUtf8(directory);
    if (!wide) return;
    directory_ = fullPath(*wide);
    while (!directory_.empty() && directory_.back() == L'\\') directory_.pop_back();
    if (directory_.empty()) return;
    // Held without delete sharing: nobody renames or removes the directory
    // while the program works in it.
    const HANDLE handle = ::CreateFileW((directory_ + L"\\").c_str(), FILE_LIST_DIRECTORY,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failWithLastError();
        return;
    }
    directoryHandle_ = handle;
}

WindowsFileAccess::~WindowsFileAccess() {
    for (std::size_t index = 0; index < slots_.size(); ++index) {
        if (slots_[index].handle != nullptr) close(static_cast<FileHandle>(index));
    }
    if (directoryHandle_ != nullptr) ::CloseHandle(directoryHandle_);
}

WindowsFileAccess::Slot* WindowsFileAccess::slot(FileHandle file) {
    if (file < 0 || static_cast<std::size_t>(file) >= slots_.size() || slots_[file].handle == nullptr) {
        errno = EBADF;
        return nullptr;
    }
    return &slots_[static_cast<std::size_t>(file)];
}

std::wstring WindowsFileAccess::pathOf(const std::string& name) const {
    if (name.empty()) {
        errno = ENOENT;
        return std::wstring();
    }
    const std::optional<std::wstring> wide = wideFromUtf8(name);
    if (!wide) return std::wstring();
    return fullPath(isAbsolutePath(*wide) ? *wide : directory_ + L"\\" + *wide);
}

FileHandle WindowsFileAccess::open(const std::string& name, OpenMode mode) {
    const std::wstring path = pathOf(name);
    if (path.empty()) return kNoFile;
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    switch (mode) {
        case OpenMode::read: break;
        case OpenMode::readWrite: access |= GENERIC_WRITE; break;
        case OpenMode::readWriteEntry:
            access |= GENERIC_WRITE;
            flags |= FILE_FLAG_OPEN_REPARSE_POINT;
            break;
        case OpenMode::replace:
        case OpenMode::createNew:
            access |= GENERIC_WRITE;
            disposition = mode == OpenMode::replace ? CREATE_ALWAYS : CREATE_NEW;
            flags |= FILE_FLAG_OPEN_REPARSE_POINT;
            break;
    }
    if (mode == OpenMode::replace) {
        // Never through a link: one is refused before it could be emptied.
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            errno = ELOOP;
            return kNoFile;
        }
    }
    const HANDLE handle = ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A directory opens only for its own calls; CreateFileW says "access
        // denied" where POSIX says "is a directory".
        errno = error == ERROR_ACCESS_DENIED && isDirectory(path) ? EISDIR : errnoFromWindowsError(error);
        return kNoFile;
    }
    // A device (NUL, CON, COM1 and the like) or a pipe is no file to work
    // on; nothing waits on one.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        errno = EINVAL;
        return kNoFile;
    }
    if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            ::CloseHandle(handle);
            errno = ELOOP;
            return kNoFile;
        }
    }
    auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.handle == nullptr; });
    if (free == slots_.end()) {
        if (slots_.size() >= static_cast<std::size_t>(INT_MAX)) {
            ::CloseHandle(handle);
            errno = EMFILE;
            return kNoFile;
        }
        free = slots_.insert(slots_.end(), Slot{});
    }
    free->handle = handle;
    free->position = 0;
    free->locks.clear();
    return static_cast<FileHandle>(free - slots_.begin());
}

int WindowsFileAccess::close(FileHandle file) {
    Slot* open = slot(file);
    if (open == nullptr) return -1;
    // Windows gives a closed handle's locks back in its own time; they are
    // given back now, so that another holder may have them at once.
    for (const HeldLock& lock : open->locks) unlockRange(open->handle, lock.start, lock.length);
    open->locks.clear();
    const BOOL closed = ::CloseHandle(open->handle);
    open->handle = nullptr;
    return closed ? 0 : failWithLastError();
}

std::optional<FileStatus> WindowsFileAccess::status(FileHandle file) {
    Slot* open = slot(file);
    if (open == nullptr) return std::nullopt;
    return statusOfHandle(open->handle);
}

std::optional<FileStatus> WindowsFileAccess::statusOf(const std::string& name) {
    const std::wstring path = pathOf(name);
    if (path.empty()) return std::nullopt;
    // Attributes only: this opens beside any holder, a directory too.
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failWithLastError();
        return std::nullopt;
    }
    std::optional<FileStatus> status = statusOfHandle(handle);
    const int error = errno;
    ::CloseHandle(handle);
    errno = error;
    return status;
}

std::optional<FileStatus> WindowsFileAccess::statusOfEntry(const std::string& name) {
    const std::wstring path = pathOf(name);
    if (path.empty()) return std::nullopt;
    // The entry itself: a link (a reparse point) is opened, not followed.
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failWithLastError();
        return std::nullopt;
    }
    std::optional<FileStatus> status = statusOfHandle(handle);
    const int error = errno;
    BY_HANDLE_FILE_INFORMATION info{};
    if (status && ::GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        status->kind = FileKind::symbolicLink;
    }
    ::CloseHandle(handle);
    errno = error;
    return status;
}

std::int64_t WindowsFileAccess::readAt(FileHandle file, void* buffer, std::size_t count, std::int64_t offset) {
    Slot* open = slot(file);
    if (open == nullptr) return -1;
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    // An offset of its own in each call: the file's pointer is not used.
    OVERLAPPED overlapped = at(static_cast<std::uint64_t>(offset));
    DWORD moved = 0;
    if (!::ReadFile(open->handle, buffer, static_cast<DWORD>(std::min(count, kMostPerCall)), &moved, &overlapped)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
        return failWithLastError();
    }
    return moved;
}

std::int64_t WindowsFileAccess::writeAt(FileHandle file, const void* buffer, std::size_t count, std::int64_t offset) {
    Slot* open = slot(file);
    if (open == nullptr) return -1;
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    OVERLAPPED overlapped = at(static_cast<std::uint64_t>(offset));
    DWORD moved = 0;
    if (!::WriteFile(open->handle, buffer, static_cast<DWORD>(std::min(count, kMostPerCall)), &moved, &overlapped)) {
        return failWithLastError();
    }
    return moved;
}

std::int64_t WindowsFileAccess::read(FileHandle file, void* buffer, std::size_t count) {
    Slot* open = slot(file);
    if (open == nullptr) return -1;
    const std::int64_t moved = readAt(file, buffer, count, open->position);
    if (moved > 0) slots_[static_cast<std::size_t>(file)].position += moved;
    return moved;
}

std::size_t WindowsFileAccess::writeRecords(FileHandle file, std::span<const RecordWrite> records) {
    Slot* open = slot(file);
    if (open == nullptr) return 0;
    // The caller holds the lock that keeps other writers of ours away; the
    // file's length is checked once, and each record goes in one WriteFile
    // of exactly its bytes.
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(open->handle, &size)) {
        failWithLastError();
        return 0;
    }
    std::size_t written = 0;
    for (const RecordWrite& record : records) {
        if (record.offset < 0 || record.length > kMostPerCall ||
            record.offset + static_cast<std::int64_t>(record.length) > size.QuadPart) {
            errno = ENXIO;
            return written;
        }
        OVERLAPPED overlapped = at(static_cast<std::uint64_t>(record.offset));
        DWORD moved = 0;
        if (!::WriteFile(open->handle, record.bytes, static_cast<DWORD>(record.length), &moved, &overlapped)) {
            failWithLastError();
            return written;
        }
        if (moved != record.length) {
            errno = EIO;
            return written;
        }
        ++written;
    }
    return written;
}

int WindowsFileAccess::sync(FileHandle file) {
    Slot* open = slot(file);
    if (open == nullptr) return -1;
    return ::FlushFileBuffers(open->handle) ? 0 : failWithLastError();
}

CallResult WindowsFileAccess::syncData(FileHandle file) {
    Slot* open = slot(file);
    if (open == nullptr) return CallResult{EBADF};
    if (::FlushFileBuffers(open->handle)) return {};
    return CallResult{errnoFromWindowsError(::GetLastError())};
}

// NTFS journals the directory's entries itself, and the renames ask for
// write-through; there is no handle of a directory to flush.
int WindowsFileAccess::syncDirectory() { return 0; }

int WindowsFileAccess::rename(const std::string& from, const std::string& to) {
    const std::wstring source = pathOf(from);
    const std::wstring target = pathOf(to);
    if (source.empty() || target.empty()) return -1;
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if ((error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) && attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            errno = EISDIR;
            return -1;
        }
        // A file that some handle keeps open (this program's own included)
        // cannot be replaced: it is in use.
        if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) {
            errno = EBUSY;
            return -1;
        }
    }
    errno = errnoFromWindowsError(error);
    return -1;
}

int WindowsFileAccess::link(FileHandle file, const std::string& to) {
    const Slot* open = slot(file);
    if (open == nullptr) return -1;
    // The file the handle holds, by the path Windows has for it now.
    const std::wstring source = finalPath(open->handle);
    const std::wstring target = pathOf(to);
    if (source.empty() || target.empty()) return -1;
    return ::CreateHardLinkW(target.c_str(), source.c_str(), nullptr) ? 0 : failWithLastError();
}

CallResult WindowsFileAccess::renameNew(const std::string& from, const std::string& to) {
    const std::wstring source = pathOf(from);
    const std::wstring target = pathOf(to);
    if (source.empty() || target.empty()) return CallResult{errno != 0 ? errno : ENOENT};
    // Without MOVEFILE_REPLACE_EXISTING nothing under the new name is
    // replaced, a link included.
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return CallResult{EEXIST};
    return CallResult{errnoFromWindowsError(error)};
}

int WindowsFileAccess::remove(const std::string& name) {
    const std::wstring path = pathOf(name);
    if (path.empty()) return -1;
    if (::DeleteFileW(path.c_str())) return 0;
    const DWORD error = ::GetLastError();
    errno = error == ERROR_ACCESS_DENIED && isDirectory(path) ? EISDIR : errnoFromWindowsError(error);
    return -1;
}

// New files take the permissions of their folder; there is no owner, group
// or mode to carry over.
int WindowsFileAccess::copyOwnership(FileHandle file, const FileStatus&) { return slot(file) != nullptr ? 0 : -1; }

// A file tells no owner or mode here: who may write in the game folder is
// what its permissions say, and every file there is trusted as the folder
// is (a link is told apart by its kind, not here).
FileTrust WindowsFileAccess::trustOf(const FileStatus&) { return FileTrust::own; }

int WindowsFileAccess::tryLock(FileHandle file, LockKind kind, ByteRange range) {
    Slot* open = slot(file);
    if (open == nullptr) return -1;
    if (range.start < 0 || range.length < 0) {
        errno = EINVAL;
        return -1;
    }
    const auto start = static_cast<std::uint64_t>(range.start);
    const std::uint64_t length = lockLength(range);
    for (const HeldLock& held : open->locks) {
        // The lock the handle holds already.
        if (held.start == start && held.length == length && held.kind == kind) return 0;
        // Windows cannot turn a handle's lock into another in place (an
        // exclusive one over its own range would even be refused): the
        // store never asks for that.
        if (overlap(held.start, held.length, start, length)) {
            errno = EINVAL;
            return -1;
        }
    }
    OVERLAPPED overlapped = at(start);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (!::LockFileEx(open->handle, flags, 0, static_cast<DWORD>(length & 0xFFFFFFFFu),
                      static_cast<DWORD>(length >> 32), &overlapped)) {
        const DWORD error = ::GetLastError();
        errno = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EAGAIN : errnoFromWindowsError(error);
        return -1;
    }
    open->locks.push_back(HeldLock{start, length, kind});
    return 0;
}

int WindowsFileAccess::unlock(FileHandle file, ByteRange range) {
    Slot* open = slot(file);
    if (open == nullptr) return -1;
    if (range.start < 0 || range.length < 0) {
        errno = EINVAL;
        return -1;
    }
    const auto start = static_cast<std::uint64_t>(range.start);
    const std::uint64_t length = lockLength(range);
    // Each lock inside the range is given back whole; one that reaches out
    // of it would have to be split, which Windows cannot.
    int result = 0;
    std::vector<HeldLock> kept;
    for (const HeldLock& held : open->locks) {
        if (held.start >= start && held.start - start + held.length <= length) {
            if (!unlockRange(open->handle, held.start, held.length)) result = failWithLastError();
        } else {
            if (overlap(held.start, held.length, start, length)) {
                errno = EINVAL;
                result = -1;
            }
            kept.push_back(held);
        }
    }
    open->locks = std::move(kept);
    return result;
}

std::vector<std::string> WindowsFileAccess::listDirectory(const std::string& folder) {
    std::vector<std::string> names;
    const std::wstring path = folder.empty() ? directory_ : pathOf(folder);
    if (path.empty()) return names;
    const std::wstring pattern = path + (path.back() == L'\\' ? L"*" : L"\\*");
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                            FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        if (::GetLastError() != ERROR_FILE_NOT_FOUND) failWithLastError();
        return names;
    }
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(utf8FromWide(name));
    } while (::FindNextFileW(search, &entry));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        errno = errnoFromWindowsError(error);
        names.clear();
    }
    return names;
}

std::optional<std::string> WindowsFileAccess::followLinks(const std::string& name) {
    const std::wstring path = pathOf(name);
    if (path.empty()) return std::nullopt;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return name;  // no such entry: a new file goes under the name
    ::FindClose(search);
    // Only a symbolic link or a junction stands for another file; other
    // reparse points (deduplicated or cloud files) are files themselves.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || !IsReparseTagNameSurrogate(entry.dwReserved0)) {
        return name;
    }
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failWithLastError();  // a link that leads nowhere
        return std::nullopt;
    }
    std::wstring target = finalPath(handle);
    ::CloseHandle(handle);
    if (target.empty()) return std::nullopt;
    // Inside the game directory: relative to it, as the store names its
    // files; elsewhere absolute. Separated by '/', as the store splits names.
    const std::wstring directory = directoryHandle_ != nullptr ? finalPath(directoryHandle_) : std::wstring();
    if (!directory.empty() && target.size() > directory.size() + 1 && target[directory.size()] == L'\\' &&
        ::CompareStringOrdinal(target.data(), static_cast<int>(directory.size()), directory.data(),
                               static_cast<int>(directory.size()), TRUE) == CSTR_EQUAL) {
        target.erase(0, directory.size() + 1);
    }
    std::replace(target.begin(), target.end(), L'\\', L'/');
    return utf8FromWide(target);
}

}  // namespace orbitrant
