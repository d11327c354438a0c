/*
 * Keeps a map from names to shared nodes, and a second map from handle numbers to open files that
 * point at those same nodes, so a file's bytes outlive its name while a handle holds them. Calls
 * on a handle that can fail look it up through handle() first; calls on a name search the name
 * map. Reads and writes work straight on the node's vector, so a change shows at once through the
 * node's other handles and names. Locks are a plain list beside the handles, and closing a handle
 * drops its locks.
 */
#include "support/memory_file_access.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace orbitrant {

namespace {

// One device for all nodes, so the inode number alone tells two files apart.
constexpr std::uint64_t kDevice = 1;

// One past the range's last byte. Length 0 means "to the end of any file": {100, 50} ends at 150,
// {100, 0} at the largest offset.
std::int64_t endOf(ByteRange range) {
    return range.length == 0 ? std::numeric_limits<std::int64_t>::max() : range.start + range.length;
}

// Ranges are half open, so neighbours do not meet: {0, 10} and {10, 5} are apart, {0, 10} and {9,
// 1} overlap.
bool overlap(ByteRange a, ByteRange b) { return a.start < endOf(b) && b.start < endOf(a); }

bool within(ByteRange inner, ByteRange outer) {
    return inner.start >= outer.start && endOf(inner) <= endOf(outer);
}

}  // namespace

// Inode numbers count up and are not reused, so a file put in another's place under the same name
// can be told from it.
std::shared_ptr<MemoryFileAccess::Node> MemoryFileAccess::newNode(FileKind kind) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->inode = nextInode_++;
    node->ownership.permissions = kind == FileKind::directory ? 0755 : 0644;
    return node;
}

// Puts a new node under the name instead of changing the old one: handles already open keep the
// old bytes, as after a rename over the file.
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

// Returns a copy. An empty file gives an empty vector, a directory or a missing name gives none.
std::optional<MemoryFileAccess::Bytes> MemoryFileAccess::file(const std::string& name) const {
    const auto found = names_.find(name);
    if (found == names_.end() || found->second->kind != FileKind::regular) return std::nullopt;
    return found->second->bytes;
}

// The pointer goes into a std::map, so it stays good while other handles open and close, until
// this one is closed.
Expected<MemoryFileAccess::Handle*, FileFailure> MemoryFileAccess::handle(FileHandle file) {
    const auto found = open_.find(file);
    if (found == open_.end()) return FileFailure::of(FailureKind::io, std::string());
    return &found->second;
}

std::string MemoryFileAccess::nameOf(FileHandle file) const {
    const auto found = open_.find(file);
    return found == open_.end() ? std::string() : found->second.name;
}

// Open handles take on the new name, so that nameOf and later failures report it.
void MemoryFileAccess::renamed(const std::string& from, const std::string& to) {
    for (auto& [file, open] : open_) {
        if (open.name == from) open.name = to;
    }
}

FileStatus MemoryFileAccess::statusOfNode(const Node& node) {
    FileStatus status;
    status.device = kDevice;
    status.inode = node.inode;
    status.size = static_cast<std::int64_t>(node.bytes.size());
    status.kind = node.kind;
    status.ownership = node.ownership;
    // Read-only means that no class has a write bit: 0444 is, 0644 is not (0644 & 0222 is 0200).
    status.readOnly = (node.ownership.permissions & 0222) == 0;
    return status;
}

FileResult<FileHandle> MemoryFileAccess::open(const std::string& name, OpenMode mode) {
    const auto found = names_.find(name);
    std::shared_ptr<Node> node = found == names_.end() ? nullptr : found->second;
    switch (mode) {
        case OpenMode::read:
        case OpenMode::readWrite:
        case OpenMode::readWriteEntry:  // no links here
            if (!node) return FileFailure::of(FailureKind::notFound, name);
            // A directory opens for reading alone; its handle serves status and sync, while readAt
            // refuses it.
            if (mode != OpenMode::read && node->kind == FileKind::directory) {
                return FileFailure::of(FailureKind::isDirectory, name);
            }
            break;
        case OpenMode::createNew:
            if (node) return FileFailure::of(FailureKind::exists, name);
            // The name is free here, so the node is null and the shared code below creates it.
            [[fallthrough]];
        case OpenMode::replace:
            if (node && node->kind == FileKind::directory) return FileFailure::of(FailureKind::isDirectory, name);
            if (!node) {
                node = newNode(FileKind::regular);
                // Replaces the 0644 that newNode gives, which is meant for files a test puts there
                // itself.
                node->ownership.permissions = 0600;
                names_[name] = node;
            }
            // An existing file is emptied in place: it keeps its inode, ownership and links, and
            // its other open handles see it empty too.
            node->bytes.clear();
            break;
    }
    // Numbers are not given out twice, so a call on a closed handle fails instead of reaching a
    // later file.
    const FileHandle file = nextHandle_++;
    open_[file] = Handle{node, mode != OpenMode::read, 0, name};
    return file;
}

FileResult<> MemoryFileAccess::close(FileHandle file) {
    const Expected<Handle*, FileFailure> open = handle(file);
    if (!open) return open.failure();
    // Locks go before the handle: a Lock has a bare Node pointer, and the handle may be the last
    // owner of that node.
    std::erase_if(locks_, [&](const Lock& lock) { return lock.file == file; });
    open_.erase(file);
    return {};
}

FileResult<FileStatus> MemoryFileAccess::status(FileHandle file) {
    const Expected<Handle*, FileFailure> open = handle(file);
    if (!open) return open.failure();
    return statusOfNode(*(*open)->node);
}

FileResult<FileStatus> MemoryFileAccess::statusOf(const std::string& name) {
    const auto found = names_.find(name);
    if (found == names_.end()) return FileFailure::of(FailureKind::notFound, name);
    return statusOfNode(*found->second);
}

FileResult<std::size_t> MemoryFileAccess::readAt(FileHandle file, void* buffer, std::size_t count,
                                                 std::int64_t offset) {
    const Expected<Handle*, FileFailure> found = handle(file);
    if (!found) return found.failure();
    const Handle& open = **found;
    if (open.node->kind == FileKind::directory) return FileFailure::of(FailureKind::isDirectory, open.name);
    const Bytes& bytes = open.node->bytes;
    if (offset < 0) return FileFailure::of(FailureKind::io, open.name);
    // At or past the end a read succeeds with 0 bytes. Just before it the read is short: 10 bytes,
    // offset 8, count 4 moves 2.
    if (offset >= static_cast<std::int64_t>(bytes.size())) return std::size_t{0};
    const std::size_t moved = std::min(count, bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes.data() + offset, moved);
    return moved;
}

FileResult<std::size_t> MemoryFileAccess::writeAt(FileHandle file, const void* buffer, std::size_t count,
                                                  std::int64_t offset) {
    const Expected<Handle*, FileFailure> found = handle(file);
    if (!found) return found.failure();
    Handle& open = **found;
    if (!open.writable) return FileFailure::of(FailureKind::permission, open.name);
    if (offset < 0) return FileFailure::of(FailureKind::io, open.name);
    Bytes& bytes = open.node->bytes;
    const std::size_t end = static_cast<std::size_t>(offset) + count;
    // Grows the file when needed, with zeros in any gap: 2 bytes written at offset 6 of a 4-byte
    // file make it 8 long, with bytes 4 and 5 zero.
    if (bytes.size() < end) bytes.resize(end);
    std::memcpy(bytes.data() + offset, buffer, count);
    return count;
}

FileResult<std::size_t> MemoryFileAccess::read(FileHandle file, void* buffer, std::size_t count) {
    const Expected<Handle*, FileFailure> found = handle(file);
    if (!found) return found.failure();
    Handle& open = **found;
    // readAt leaves the position alone; it moves here, by what was really read, and stays put on a
    // failure.
    const FileResult<std::size_t> moved = readAt(file, buffer, count, open.position);
    if (moved) open.position += static_cast<std::int64_t>(*moved);
    return moved;
}

// Writes in the order given and stops at the first record that does not fit; those before it stay
// written and counted. In a 344-byte file, 172 bytes at 172 fit, and the same at 344 fail with
// pastEnd.
RecordsWritten MemoryFileAccess::writeRecords(FileHandle file, std::span<const RecordWrite> records) {
    RecordsWritten written;
    const Expected<Handle*, FileFailure> found = handle(file);
    if (!found) {
        written.failure = found.failure();
        return written;
    }
    Handle& open = **found;
    if (!open.writable) {
        written.failure = FileFailure::of(FailureKind::permission, open.name);
        return written;
    }
    Bytes& bytes = open.node->bytes;
    for (const RecordWrite& record : records) {
        // Never beyond the end of the file.
        if (record.offset < 0 || record.offset + static_cast<std::int64_t>(record.length) >
                                     static_cast<std::int64_t>(bytes.size())) {
            written.failure = FileFailure::of(FailureKind::pastEnd, open.name);
            return written;
        }
        std::memcpy(bytes.data() + record.offset, record.bytes, record.length);
        ++written.count;
    }
    return written;
}

// Writes are in the node already, so there is nothing to flush and just the handle is checked.
FileResult<> MemoryFileAccess::sync(FileHandle file) {
    const Expected<Handle*, FileFailure> open = handle(file);
    if (!open) return open.failure();
    return {};
}

FileResult<> MemoryFileAccess::syncData(FileHandle file) { return sync(file); }

FileResult<> MemoryFileAccess::rename(const std::string& from, const std::string& to) {
    const auto found = names_.find(from);
    if (found == names_.end()) return FileFailure::of(FailureKind::notFound, to);
    if (from == to) return {};
    const auto target = names_.find(to);
    if (target != names_.end() && target->second->kind == FileKind::directory) {
        return FileFailure::of(FailureKind::isDirectory, to);
    }
    // Takes its own share of the node first, since the erase makes `found` invalid and drops the
    // map's share. A regular file under `to` loses that name, but its open handles keep it.
    std::shared_ptr<Node> node = found->second;
    names_.erase(found);
    names_[to] = std::move(node);
    renamed(from, to);
    return {};
}

// Works from the handle, so it can name a file whose own name was removed. Both names then share
// one node and inode; the handle keeps the name it had.
FileResult<> MemoryFileAccess::link(FileHandle file, const std::string& to) {
    const Expected<Handle*, FileFailure> open = handle(file);
    if (!open) return open.failure();
    if (names_.count(to) != 0) return FileFailure::of(FailureKind::exists, to);
    names_[to] = (*open)->node;
    return {};
}

FileResult<> MemoryFileAccess::renameNew(const std::string& from, const std::string& to) {
    const auto found = names_.find(from);
    if (found == names_.end()) return FileFailure::of(FailureKind::notFound, to);
    // Unlike rename, refuses any taken name, and so also `from` equal to `to`.
    if (names_.count(to) != 0) return FileFailure::of(FailureKind::exists, to);
    std::shared_ptr<Node> node = found->second;
    names_.erase(found);
    names_[to] = std::move(node);
    renamed(from, to);
    return {};
}

FileResult<> MemoryFileAccess::remove(const std::string& name) {
    const auto found = names_.find(name);
    if (found == names_.end()) return FileFailure::of(FailureKind::notFound, name);
    if (found->second->kind == FileKind::directory) return FileFailure::of(FailureKind::isDirectory, name);
    // Takes away the name alone; the bytes last while a handle or another link holds the node.
    names_.erase(found);
    return {};
}

// Changes the node, so all its names and handles see it. A mode of 0755 in `like` arrives as 0644.
FileResult<> MemoryFileAccess::copyOwnership(FileHandle file, const FileStatus& like) {
    const Expected<Handle*, FileFailure> open = handle(file);
    if (!open) return open.failure();
    (*open)->node->ownership = like.ownership;
    (*open)->node->ownership.permissions &= 0666;  // read and write bits only
    return {};
}

// The owner is looked at first, so another owner's file is otherOwner whatever its mode. For owner
// 0, 0664 is writableByOthers and 0644 is own.
FileTrust MemoryFileAccess::trustOf(const FileStatus& file) {
    if (file.ownership.owner != 0) return FileTrust::otherOwner;
    if ((file.ownership.permissions & 022) != 0) return FileTrust::writableByOthers;
    return FileTrust::own;
}

FileResult<> MemoryFileAccess::tryLock(FileHandle file, LockKind kind, ByteRange range) {
    const Expected<Handle*, FileFailure> open = handle(file);
    if (!open) return open.failure();
    const Node* node = (*open)->node.get();
    for (const Lock& lock : locks_) {
        // Compares nodes, not names, so handles opened through two links to one file do conflict.
        // A handle's own locks never stand in its way.
        if (lock.file == file || lock.node != node || !overlap(lock.range, range)) continue;
        if (lock.kind == LockKind::exclusive || kind == LockKind::exclusive) {
            return FileFailure::of(FailureKind::heldByAnother, (*open)->name);
        }
    }
    // Done after the conflict check, so a refused change from shared to exclusive leaves the old
    // lock held.
    std::erase_if(locks_, [&](const Lock& lock) {
        return lock.file == file && lock.range.start == range.start && lock.range.length == range.length;
    });
    locks_.push_back(Lock{file, node, kind, range});
    return {};
}

FileResult<> MemoryFileAccess::unlock(FileHandle file, ByteRange range) {
    const Expected<Handle*, FileFailure> open = handle(file);
    if (!open) return open.failure();
    // A lock partly covered stays whole: {0, 10} survives an unlock of {0, 5} and goes with {0,
    // 0}. Finding none to remove is still a success.
    std::erase_if(locks_, [&](const Lock& lock) { return lock.file == file && within(lock.range, range); });
    return {};
}

FileResult<std::vector<std::string>> MemoryFileAccess::listDirectory(const std::string& folder) {
    if (!folder.empty()) return FileFailure::of(FailureKind::notFound, folder);
    std::vector<std::string> names;
    for (const auto& [name, node] : names_) {
        // Names with a slash, such as absolute paths, are not the game directory's; the rest come
        // out sorted, in map order.
        if (name.find('/') == std::string::npos) names.push_back(name);
    }
    return names;
}

}  // namespace orbitrant
