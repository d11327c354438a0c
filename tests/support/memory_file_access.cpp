#include "support/memory_file_access.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace orbitrant {

namespace {

constexpr std::uint64_t kDevice = 1;

std::int64_t endOf(ByteRange range) {
    return range.length == 0 ? std::numeric_limits<std::int64_t>::max() : range.start + range.length;
}

bool overlap(ByteRange a, ByteRange b) { return a.start < endOf(b) && b.start < endOf(a); }

bool within(ByteRange inner, ByteRange outer) {
    return inner.start >= outer.start && endOf(inner) <= endOf(outer);
}

}  // namespace

std::shared_ptr<MemoryFileAccess::Node> MemoryFileAccess::newNode(FileKind kind) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->inode = nextInode_++;
    node->ownership.permissions = kind == FileKind::directory ? 0755 : 0644;
    return node;
}

void MemoryFileAccess::setFile(const std::string& name, Bytes bytes) {
    auto node = newNode(FileKind::regular);
    node->bytes = std::move(bytes);
    names_[name] = std::move(node);
}

void MemoryFileAccess::setDirectory(const std::string& name) { names_[name] = newNode(FileKind::directory); }

void MemoryFileAccess::setOwnership(const std::string& name, const FileOwnership& ownership) {
    const auto found = names_.find(name);
    if (found != names_.end()) found->second->ownership = ownership;
}

std::optional<MemoryFileAccess::Bytes> MemoryFileAccess::file(const std::string& name) const {
    const auto found = names_.find(name);
    if (found == names_.end() || found->second->kind != FileKind::regular) return std::nullopt;
    return found->second->bytes;
}

MemoryFileAccess::Handle* MemoryFileAccess::handle(FileHandle file) {
    const auto found = open_.find(file);
    if (found == open_.end()) {
        errno = EBADF;
        return nullptr;
    }
    return &found->second;
}

FileStatus MemoryFileAccess::statusOfNode(const Node& node) {
    FileStatus status;
    status.device = kDevice;
    status.inode = node.inode;
    status.size = static_cast<std::int64_t>(node.bytes.size());
    status.kind = node.kind;
    status.ownership = node.ownership;
    status.readOnly = (node.ownership.permissions & 0222) == 0;
    return status;
}

FileHandle MemoryFileAccess::open(const std::string& name, OpenMode mode) {
    const auto found = names_.find(name);
    std::shared_ptr<Node> node = found == names_.end() ? nullptr : found->second;
    switch (mode) {
        case OpenMode::read:
        case OpenMode::readWrite:
        case OpenMode::readWriteEntry:  // no links here
            if (!node) {
                errno = ENOENT;
                return kNoFile;
            }
            if (mode != OpenMode::read && node->kind == FileKind::directory) {
                errno = EISDIR;
                return kNoFile;
            }
            break;
        case OpenMode::createNew:
            if (node) {
                errno = EEXIST;
                return kNoFile;
            }
            [[fallthrough]];
        case OpenMode::replace:
            if (node && node->kind == FileKind::directory) {
                errno = EISDIR;
                return kNoFile;
            }
            if (!node) {
                node = newNode(FileKind::regular);
                node->ownership.permissions = 0600;
                names_[name] = node;
            }
            node->bytes.clear();
            break;
    }
    const FileHandle file = nextHandle_++;
    open_[file] = Handle{node, mode != OpenMode::read, 0};
    return file;
}

int MemoryFileAccess::close(FileHandle file) {
    if (handle(file) == nullptr) return -1;
    std::erase_if(locks_, [&](const Lock& lock) { return lock.file == file; });
    open_.erase(file);
    return 0;
}

std::optional<FileStatus> MemoryFileAccess::status(FileHandle file) {
    const Handle* open = handle(file);
    if (open == nullptr) return std::nullopt;
    return statusOfNode(*open->node);
}

std::optional<FileStatus> MemoryFileAccess::statusOf(const std::string& name) {
    const auto found = names_.find(name);
    if (found == names_.end()) {
        errno = ENOENT;
        return std::nullopt;
    }
    return statusOfNode(*found->second);
}

std::int64_t MemoryFileAccess::readAt(FileHandle file, void* buffer, std::size_t count, std::int64_t offset) {
    const Handle* open = handle(file);
    if (open == nullptr) return -1;
    if (open->node->kind == FileKind::directory) {
        errno = EISDIR;
        return -1;
    }
    const Bytes& bytes = open->node->bytes;
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    if (offset >= static_cast<std::int64_t>(bytes.size())) return 0;
    const std::size_t moved = std::min(count, bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes.data() + offset, moved);
    return static_cast<std::int64_t>(moved);
}

std::int64_t MemoryFileAccess::writeAt(FileHandle file, const void* buffer, std::size_t count, std::int64_t offset) {
    Handle* open = handle(file);
    if (open == nullptr) return -1;
    if (!open->writable || offset < 0) {
        errno = open->writable ? EINVAL : EBADF;
        return -1;
    }
    Bytes& bytes = open->node->bytes;
    const std::size_t end = static_cast<std::size_t>(offset) + count;
    if (bytes.size() < end) bytes.resize(end);
    std::memcpy(bytes.data() + offset, buffer, count);
    return static_cast<std::int64_t>(count);
}

std::int64_t MemoryFileAccess::read(FileHandle file, void* buffer, std::size_t count) {
    Handle* open = handle(file);
    if (open == nullptr) return -1;
    const std::int64_t moved = readAt(file, buffer, count, open->position);
    if (moved > 0) open->position += moved;
    return moved;
}

std::size_t MemoryFileAccess::writeRecords(FileHandle file, std::span<const RecordWrite> records) {
    Handle* open = handle(file);
    if (open == nullptr) return 0;
    if (!open->writable) {
        errno = EBADF;
        return 0;
    }
    Bytes& bytes = open->node->bytes;
    std::size_t written = 0;
    for (const RecordWrite& record : records) {
        // Never beyond the end of the file.
        if (record.offset < 0 || record.offset + static_cast<std::int64_t>(record.length) >
                                     static_cast<std::int64_t>(bytes.size())) {
            errno = ENXIO;
            return written;
        }
        std::memcpy(bytes.data() + record.offset, record.bytes, record.length);
        ++written;
    }
    return written;
}

int MemoryFileAccess::sync(FileHandle file) { return handle(file) == nullptr ? -1 : 0; }

CallResult MemoryFileAccess::syncData(FileHandle file) {
    return CallResult{handle(file) == nullptr ? EBADF : 0};
}

int MemoryFileAccess::rename(const std::string& from, const std::string& to) {
    const auto found = names_.find(from);
    if (found == names_.end()) {
        errno = ENOENT;
        return -1;
    }
    if (from == to) return 0;
    const auto target = names_.find(to);
    if (target != names_.end() && target->second->kind == FileKind::directory) {
        errno = EISDIR;
        return -1;
    }
    std::shared_ptr<Node> node = found->second;
    names_.erase(found);
    names_[to] = std::move(node);
    return 0;
}

int MemoryFileAccess::link(FileHandle file, const std::string& to) {
    const Handle* open = handle(file);
    if (open == nullptr) {
        errno = EBADF;
        return -1;
    }
    if (names_.count(to) != 0) {
        errno = EEXIST;
        return -1;
    }
    names_[to] = open->node;
    return 0;
}

CallResult MemoryFileAccess::renameNew(const std::string& from, const std::string& to) {
    const auto found = names_.find(from);
    if (found == names_.end()) return CallResult{ENOENT};
    if (names_.count(to) != 0) return CallResult{EEXIST};
    std::shared_ptr<Node> node = found->second;
    names_.erase(found);
    names_[to] = std::move(node);
    return {};
}

int MemoryFileAccess::remove(const std::string& name) {
    const auto found = names_.find(name);
    if (found == names_.end()) {
        errno = ENOENT;
        return -1;
    }
    if (found->second->kind == FileKind::directory) {
        errno = EISDIR;
        return -1;
    }
    names_.erase(found);
    return 0;
}

int MemoryFileAccess::copyOwnership(FileHandle file, const FileStatus& like) {
    Handle* open = handle(file);
    if (open == nullptr) return -1;
    open->node->ownership = like.ownership;
    open->node->ownership.permissions &= 0666;  // read and write bits only
    return 0;
}

FileTrust MemoryFileAccess::trustOf(const FileStatus& file) {
    if (file.ownership.owner != 0) return FileTrust::otherOwner;
    if ((file.ownership.permissions & 022) != 0) return FileTrust::writableByOthers;
    return FileTrust::own;
}

int MemoryFileAccess::tryLock(FileHandle file, LockKind kind, ByteRange range) {
    const Handle* open = handle(file);
    if (open == nullptr) return -1;
    const Node* node = open->node.get();
    for (const Lock& lock : locks_) {
        if (lock.file == file || lock.node != node || !overlap(lock.range, range)) continue;
        if (lock.kind == LockKind::exclusive || kind == LockKind::exclusive) {
            errno = EAGAIN;
            return -1;
        }
    }
    std::erase_if(locks_, [&](const Lock& lock) {
        return lock.file == file && lock.range.start == range.start && lock.range.length == range.length;
    });
    locks_.push_back(Lock{file, node, kind, range});
    return 0;
}

int MemoryFileAccess::unlock(FileHandle file, ByteRange range) {
    if (handle(file) == nullptr) return -1;
    std::erase_if(locks_, [&](const Lock& lock) { return lock.file == file && within(lock.range, range); });
    return 0;
}

std::vector<std::string> MemoryFileAccess::listDirectory(const std::string& folder) {
    std::vector<std::string> names;
    if (!folder.empty()) {
        errno = ENOENT;
        return names;
    }
    for (const auto& [name, node] : names_) {
        if (name.find('/') == std::string::npos) names.push_back(name);
    }
    return names;
}

}  // namespace orbitrant
