#include "platform/windows/file_access.h"

#include <windows.h>

#include <algorithm>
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

// The status of an open file, whose failures name `name`.
FileResult<FileStatus> statusOfHandle(HANDLE handle, const std::string& name) {
    FileStatus status;
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        // A device or a pipe: no identity or size to tell.
        status.kind = FileKind::other;
        return status;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return lastFailure(name);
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
// ("\\?\C:\x", "\\?\UNC\server\share"); the failure names `name`.
FileResult<std::wstring> finalPath(HANDLE handle, const std::string& name) {
    const DWORD size = ::GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size == 0) return lastFailure(name);
    std::wstring path(size, L'\0');
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, path.data(), size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return lastFailure(name);
    if (length >= size) return failureOfWindowsError(ERROR_FILENAME_EXCED_RANGE, name);
    path.resize(length);
    if (startsWith(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    if (startsWith(path, L"\\\\?\\")) return path.substr(4);
    return path;
}

// What a name that is not UTF-8 answers.
FileFailure notUtf8(const std::string& name) { return failureOfWindowsError(ERROR_NO_UNICODE_TRANSLATION, name); }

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
    if (handle == INVALID_HANDLE_VALUE) return;
    directoryHandle_ = handle;
}

WindowsFileAccess::~WindowsFileAccess() {
    for (std::size_t index = 0; index < slots_.size(); ++index) {
        if (slots_[index].handle != nullptr) (void)close(static_cast<FileHandle>(index));
    }
    if (directoryHandle_ != nullptr) ::CloseHandle(directoryHandle_);
}

Expected<WindowsFileAccess::Slot*, FileFailure> WindowsFileAccess::slot(FileHandle file) {
    if (file < 0 || static_cast<std::size_t>(file) >= slots_.size() || slots_[file].handle == nullptr) {
        return failureOfWindowsError(ERROR_INVALID_HANDLE, std::string());
    }
    return &slots_[static_cast<std::size_t>(file)];
}

std::string WindowsFileAccess::nameOf(FileHandle file) const {
    if (file < 0 || static_cast<std::size_t>(file) >= slots_.size() || slots_[file].handle == nullptr) return {};
    return slots_[static_cast<std::size_t>(file)].name;
}

void WindowsFileAccess::renamed(const std::string& from, const std::string& to) {
    for (Slot& open : slots_) {
        if (open.handle != nullptr && open.name == from) open.name = to;
    }
}

FileResult<std::wstring> WindowsFileAccess::pathOf(const std::string& name) const {
    if (name.empty()) return failureOfWindowsError(ERROR_FILE_NOT_FOUND, name);
    const std::optional<std::wstring> wide = wideFromUtf8(name);
    if (!wide) return notUtf8(name);
    std::wstring path = fullPath(isAbsolutePath(*wide) ? *wide : directory_ + L"\\" + *wide);
    if (path.empty()) return lastFailure(name);
    return path;
}

FileResult<FileHandle> WindowsFileAccess::open(const std::string& name, OpenMode mode) {
    const FileResult<std::wstring> path = pathOf(name);
    if (!path) return path.failure();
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
        const DWORD attributes = ::GetFileAttributesW(path->c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return FileFailure::of(FailureKind::loop, name);
        }
    }
    const HANDLE handle = ::CreateFileW(path->c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A directory opens only for its own calls; CreateFileW says "access
        // denied" where POSIX says "is a directory".
        if (error == ERROR_ACCESS_DENIED && isDirectory(*path)) {
            return FileFailure{FailureKind::isDirectory, static_cast<int>(error), name};
        }
        return failureOfWindowsError(error, name);
    }
    // A device (NUL, CON, COM1 and the like) or a pipe is no file to work
    // on; nothing waits on one.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return FileFailure::of(FailureKind::notRegular, name);
    }
    if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            ::CloseHandle(handle);
            return FileFailure::of(FailureKind::loop, name);
        }
    }
    auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.handle == nullptr; });
    if (free == slots_.end()) {
        if (slots_.size() >= static_cast<std::size_t>(INT_MAX)) {
            ::CloseHandle(handle);
            return failureOfWindowsError(ERROR_TOO_MANY_OPEN_FILES, name);
        }
        free = slots_.insert(slots_.end(), Slot{});
    }
    free->handle = handle;
    free->name = name;
    free->position = 0;
    free->locks.clear();
    return static_cast<FileHandle>(free - slots_.begin());
}

FileResult<> WindowsFileAccess::close(FileHandle file) {
    const Expected<Slot*, FileFailure> found = slot(file);
    if (!found) return found.failure();
    Slot* open = *found;
    // Windows gives a closed handle's locks back in its own time; they are
    // given back now, so that another holder may have them at once.
    for (const HeldLock& lock : open->locks) unlockRange(open->handle, lock.start, lock.length);
    open->locks.clear();
    const BOOL closed = ::CloseHandle(open->handle);
    open->handle = nullptr;
    std::string name = std::move(open->name);
    open->name.clear();
    if (!closed) return lastFailure(std::move(name));
    return {};
}

FileResult<FileStatus> WindowsFileAccess::status(FileHandle file) {
    const Expected<Slot*, FileFailure> open = slot(file);
    if (!open) return open.failure();
    return statusOfHandle((*open)->handle, (*open)->name);
}

FileResult<FileStatus> WindowsFileAccess::statusOf(const std::string& name) {
    const FileResult<std::wstring> path = pathOf(name);
    if (!path) return path.failure();
    // Attributes only: this opens beside any holder, a directory too.
    const HANDLE handle = ::CreateFileW(path->c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastFailure(name);
    FileResult<FileStatus> status = statusOfHandle(handle, name);
    ::CloseHandle(handle);
    return status;
}

FileResult<FileStatus> WindowsFileAccess::statusOfEntry(const std::string& name) {
    const FileResult<std::wstring> path = pathOf(name);
    if (!path) return path.failure();
    // The entry itself: a link (a reparse point) is opened, not followed.
    const HANDLE handle = ::CreateFileW(path->c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastFailure(name);
    FileResult<FileStatus> status = statusOfHandle(handle, name);
    BY_HANDLE_FILE_INFORMATION info{};
    if (status && ::GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        status->kind = FileKind::symbolicLink;
    }
    ::CloseHandle(handle);
    return status;
}

FileResult<std::size_t> WindowsFileAccess::readAt(FileHandle file, void* buffer, std::size_t count,
                                                  std::int64_t offset) {
    const Expected<Slot*, FileFailure> open = slot(file);
    if (!open) return open.failure();
    if (offset < 0) return failureOfWindowsError(ERROR_INVALID_PARAMETER, (*open)->name);
    // An offset of its own in each call: the file's pointer is not used.
    OVERLAPPED overlapped = at(static_cast<std::uint64_t>(offset));
    DWORD moved = 0;
    if (!::ReadFile((*open)->handle, buffer, static_cast<DWORD>(std::min(count, kMostPerCall)), &moved, &overlapped)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) return std::size_t{0};
        return failureOfWindowsError(error, (*open)->name);
    }
    return std::size_t{moved};
}

FileResult<std::size_t> WindowsFileAccess::writeAt(FileHandle file, const void* buffer, std::size_t count,
                                                   std::int64_t offset) {
    const Expected<Slot*, FileFailure> open = slot(file);
    if (!open) return open.failure();
    if (offset < 0) return failureOfWindowsError(ERROR_INVALID_PARAMETER, (*open)->name);
    OVERLAPPED overlapped = at(static_cast<std::uint64_t>(offset));
    DWORD moved = 0;
    if (!::WriteFile((*open)->handle, buffer, static_cast<DWORD>(std::min(count, kMostPerCall)), &moved, &overlapped)) {
        return lastFailure((*open)->name);
    }
    return std::size_t{moved};
}

FileResult<std::size_t> WindowsFileAccess::read(FileHandle file, void* buffer, std::size_t count) {
    const Expected<Slot*, FileFailure> open = slot(file);
    if (!open) return open.failure();
    const FileResult<std::size_t> moved = readAt(file, buffer, count, (*open)->position);
    if (moved) (*open)->position += static_cast<std::int64_t>(*moved);
    return moved;
}

RecordsWritten WindowsFileAccess::writeRecords(FileHandle file, std::span<const RecordWrite> records) {
    RecordsWritten result;
    const Expected<Slot*, FileFailure> found = slot(file);
    if (!found) {
        result.failure = found.failure();
        return result;
    }
    Slot* open = *found;
    // The caller holds the lock that keeps other writers of ours away; the
    // file's length is checked once, and each record goes in one WriteFile
    // of exactly its bytes.
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(open->handle, &size)) {
        result.failure = lastFailure(open->name);
        return result;
    }
    for (const RecordWrite& record : records) {
        if (record.offset < 0 || record.length > kMostPerCall ||
            record.offset + static_cast<std::int64_t>(record.length) > size.QuadPart) {
            result.failure = FileFailure::of(FailureKind::pastEnd, open->name);
            return result;
        }
        OVERLAPPED overlapped = at(static_cast<std::uint64_t>(record.offset));
        DWORD moved = 0;
        if (!::WriteFile(open->handle, record.bytes, static_cast<DWORD>(record.length), &moved, &overlapped)) {
            result.failure = lastFailure(open->name);
            return result;
        }
        if (moved != record.length) {
            result.failure = FileFailure::of(FailureKind::io, open->name);
            return result;
        }
        ++result.count;
    }
    return result;
}

FileResult<> WindowsFileAccess::sync(FileHandle file) { return syncData(file); }

FileResult<> WindowsFileAccess::syncData(FileHandle file) {
    const Expected<Slot*, FileFailure> open = slot(file);
    if (!open) return open.failure();
    if (!::FlushFileBuffers((*open)->handle)) return lastFailure((*open)->name);
    return {};
}

// Windows starts no writing of a file's data without waiting for it:
// FlushFileBuffers does it all.
FileResult<> WindowsFileAccess::startSync(FileHandle file) {
    const Expected<Slot*, FileFailure> open = slot(file);
    if (!open) return open.failure();
    return {};
}

// NTFS journals the directory's entries itself, and the renames ask for
// write-through; there is no handle of a directory to flush.
FileResult<> WindowsFileAccess::syncDirectory() { return {}; }

FileResult<> WindowsFileAccess::rename(const std::string& from, const std::string& to) {
    const FileResult<std::wstring> source = pathOf(from);
    if (!source) return source.failure();
    const FileResult<std::wstring> target = pathOf(to);
    if (!target) return target.failure();
    if (::MoveFileExW(source->c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        renamed(from, to);
        return {};
    }
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(target->c_str());
    if ((error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) && attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return FileFailure{FailureKind::isDirectory, static_cast<int>(error), to};
        }
        // A file that some handle keeps open (this program's own included)
        // cannot be replaced: it is in use.
        if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return FileFailure{FailureKind::busy, static_cast<int>(error), to};
    }
    return failureOfWindowsError(error, to);
}

FileResult<> WindowsFileAccess::link(FileHandle file, const std::string& to) {
    const Expected<Slot*, FileFailure> open = slot(file);
    if (!open) return open.failure();
    // The file the handle holds, by the path Windows has for it now.
    const FileResult<std::wstring> source = finalPath((*open)->handle, nameOf(file));
    if (!source) return source.failure();
    const FileResult<std::wstring> target = pathOf(to);
    if (!target) return target.failure();
    if (!::CreateHardLinkW(target->c_str(), source->c_str(), nullptr)) return lastFailure(to);
    return {};
}

FileResult<> WindowsFileAccess::renameNew(const std::string& from, const std::string& to) {
    const FileResult<std::wstring> source = pathOf(from);
    if (!source) return source.failure();
    const FileResult<std::wstring> target = pathOf(to);
    if (!target) return target.failure();
    // Without MOVEFILE_REPLACE_EXISTING nothing under the new name is
    // replaced, a link included.
    if (!::MoveFileExW(source->c_str(), target->c_str(), MOVEFILE_WRITE_THROUGH)) return lastFailure(to);
    renamed(from, to);
    return {};
}

FileResult<> WindowsFileAccess::remove(const std::string& name) {
    const FileResult<std::wstring> path = pathOf(name);
    if (!path) return path.failure();
    if (::DeleteFileW(path->c_str())) return {};
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED && isDirectory(*path)) {
        return FileFailure{FailureKind::isDirectory, static_cast<int>(error), name};
    }
    return failureOfWindowsError(error, name);
}

// New files take the permissions of their folder; there is no owner, group
// or mode to carry over.
FileResult<> WindowsFileAccess::copyOwnership(FileHandle file, const FileStatus&) {
    const Expected<Slot*, FileFailure> open = slot(file);
    if (!open) return open.failure();
    return {};
}

// A file tells no owner or mode here: who may write in the game folder is
// what its permissions say, and every file there is trusted as the folder
// is (a link is told apart by its kind, not here).
FileTrust WindowsFileAccess::trustOf(const FileStatus&) { return FileTrust::own; }

FileResult<> WindowsFileAccess::tryLock(FileHandle file, LockKind kind, ByteRange range) {
    const Expected<Slot*, FileFailure> found = slot(file);
    if (!found) return found.failure();
    Slot* open = *found;
    if (range.start < 0 || range.length < 0) return failureOfWindowsError(ERROR_INVALID_PARAMETER, open->name);
    const auto start = static_cast<std::uint64_t>(range.start);
    const std::uint64_t length = lockLength(range);
    for (const HeldLock& held : open->locks) {
        // The lock the handle holds already.
        if (held.start == start && held.length == length && held.kind == kind) return {};
        // Windows cannot turn a handle's lock into another in place (an
        // exclusive one over its own range would even be refused): the
        // store never asks for that.
        if (overlap(held.start, held.length, start, length)) {
            return failureOfWindowsError(ERROR_INVALID_PARAMETER, open->name);
        }
    }
    OVERLAPPED overlapped = at(start);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (!::LockFileEx(open->handle, flags, 0, static_cast<DWORD>(length & 0xFFFFFFFFu),
                      static_cast<DWORD>(length >> 32), &overlapped)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
            return FileFailure{FailureKind::heldByAnother, static_cast<int>(error), open->name};
        }
        return failureOfWindowsError(error, open->name);
    }
    open->locks.push_back(HeldLock{start, length, kind});
    return {};
}

FileResult<> WindowsFileAccess::unlock(FileHandle file, ByteRange range) {
    const Expected<Slot*, FileFailure> found = slot(file);
    if (!found) return found.failure();
    Slot* open = *found;
    if (range.start < 0 || range.length < 0) return failureOfWindowsError(ERROR_INVALID_PARAMETER, open->name);
    const auto start = static_cast<std::uint64_t>(range.start);
    const std::uint64_t length = lockLength(range);
    // Each lock inside the range is given back whole; one that reaches out
    // of it would have to be split, which Windows cannot.
    FileResult<> result;
    std::vector<HeldLock> kept;
    for (const HeldLock& held : open->locks) {
        if (held.start >= start && held.start - start + held.length <= length) {
            if (!unlockRange(open->handle, held.start, held.length)) result = lastFailure(open->name);
        } else {
            if (overlap(held.start, held.length, start, length)) {
                result = failureOfWindowsError(ERROR_INVALID_PARAMETER, open->name);
            }
            kept.push_back(held);
        }
    }
    open->locks = std::move(kept);
    return result;
}

FileResult<std::vector<std::string>> WindowsFileAccess::listDirectory(const std::string& folder) {
    const std::string shown = folder.empty() ? std::string(".") : folder;
    const FileResult<std::wstring> path = folder.empty() ? FileResult<std::wstring>(directory_) : pathOf(folder);
    if (!path) return path.failure();
    if (path->empty()) return failureOfWindowsError(ERROR_PATH_NOT_FOUND, shown);
    const std::wstring pattern = *path + (path->back() == L'\\' ? L"*" : L"\\*");
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                            FIND_FIRST_EX_LARGE_FETCH);
    std::vector<std::string> names;
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return names;  // not even "." and ".."
        return failureOfWindowsError(error, shown);
    }
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(utf8FromWide(name));
    } while (::FindNextFileW(search, &entry));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return failureOfWindowsError(error, shown);
    return names;
}

FileResult<std::string> WindowsFileAccess::followLinks(const std::string& name) {
    const FileResult<std::wstring> path = pathOf(name);
    if (!path) return path.failure();
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileExW(path->c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return name;  // no such entry: a new file goes under the name
    ::FindClose(search);
    // Only a symbolic link or a junction stands for another file; other
    // reparse points (deduplicated or cloud files) are files themselves.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || !IsReparseTagNameSurrogate(entry.dwReserved0)) {
        return name;
    }
    const HANDLE handle = ::CreateFileW(path->c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastFailure(name);  // a link that leads nowhere
    const FileResult<std::wstring> final = finalPath(handle, name);
    ::CloseHandle(handle);
    if (!final) return final.failure();
    std::wstring target = *final;
    // Inside the game directory: relative to it, as the store names its
    // files; elsewhere absolute. Separated by '/', as the store splits names.
    const std::wstring directory =
        directoryHandle_ != nullptr ? finalPath(directoryHandle_, ".").valueOr(std::wstring()) : std::wstring();
    if (!directory.empty() && target.size() > directory.size() + 1 && target[directory.size()] == L'\\' &&
        ::CompareStringOrdinal(target.data(), static_cast<int>(directory.size()), directory.data(),
                               static_cast<int>(directory.size()), TRUE) == CSTR_EQUAL) {
        target.erase(0, directory.size() + 1);
    }
    std::replace(target.begin(), target.end(), L'\\', L'/');
    return utf8FromWide(target);
}

}  // namespace orbitrant
