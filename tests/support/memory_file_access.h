#pragma once
// A FileAccess over files held in memory, so that the store and the rules
// can be tested with no disk: named files as byte vectors, handles, locks
// between handles with the shared/exclusive semantics of the real ones, and
// every name in one flat directory (no symbolic links).
//
//   MemoryFileAccess files;
//   files.setFile("TWPLAN.DAT", planetFileBytes({...}));
//   FakeClock clock;
//   PlanetStore store(GameFiles("/games/tw2", files, clock));

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_access.h"

namespace orbitrant {

class MemoryFileAccess final : public FileAccess {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Puts a regular file under `name` (replacing what was there).
    void setFile(const std::string& name, Bytes bytes);
    // Puts a directory under `name`.
    void setDirectory(const std::string& name);
    // Gives the file under `name` another owner or mode. The running account
    // is owner 0; files it creates are its own, with mode 0600.
    void setOwnership(const std::string& name, const FileOwnership& ownership);
    // The bytes of the file under `name`; none when there is no regular file.
    std::optional<Bytes> file(const std::string& name) const;
    bool exists(const std::string& name) const { return names_.count(name) != 0; }
    // How many handles are open.
    std::size_t openHandles() const { return open_.size(); }

    FileResult<FileHandle> open(const std::string& name, OpenMode mode) override;
    FileResult<> close(FileHandle file) override;
    std::string nameOf(FileHandle file) const override;
    FileResult<FileStatus> status(FileHandle file) override;
    FileResult<FileStatus> statusOf(const std::string& name) override;
    // No symbolic links here: an entry's status is its file's.
    FileResult<FileStatus> statusOfEntry(const std::string& name) override { return statusOf(name); }
    FileResult<std::size_t> readAt(FileHandle file, void* buffer, std::size_t count, std::int64_t offset) override;
    FileResult<std::size_t> writeAt(FileHandle file, const void* buffer, std::size_t count,
                                    std::int64_t offset) override;
    FileResult<std::size_t> read(FileHandle file, void* buffer, std::size_t count) override;
    RecordsWritten writeRecords(FileHandle file, std::span<const RecordWrite> records) override;
    RecordWriteCuts recordWriteCuts() const override { return cuts_; }
    // Where the records it writes are said to be cut by a kill.
    void cutRecordsAt(RecordWriteCuts cuts) { cuts_ = cuts; }
    FileResult<> sync(FileHandle file) override;
    FileResult<> syncData(FileHandle file) override;
    FileResult<> startSync(FileHandle file) override { return sync(file); }
    FileResult<> syncDirectory() override { return {}; }
    FileResult<> rename(const std::string& from, const std::string& to) override;
    FileResult<> link(FileHandle file, const std::string& to) override;
    FileResult<> renameNew(const std::string& from, const std::string& to) override;
    FileResult<> remove(const std::string& name) override;
    FileResult<> copyOwnership(FileHandle file, const FileStatus& like) override;
    FileTrust trustOf(const FileStatus& file) override;
    // A lock conflicts with the locks of the other handles of the same file
    // whose ranges overlap it, unless both are shared. A handle's new lock
    // replaces its lock of the same range; an unlock removes the handle's
    // locks that lie within the range.
    FileResult<> tryLock(FileHandle file, LockKind kind, ByteRange range) override;
    FileResult<> unlock(FileHandle file, ByteRange range) override;
    // The names of the directory; only the game directory ("") is held.
    FileResult<std::vector<std::string>> listDirectory(const std::string& folder) override;
    FileResult<std::string> followLinks(const std::string& name) override { return name; }

private:
    RecordWriteCuts cuts_ = RecordWriteCuts::atPageBoundaries;
    struct Node {
        Bytes bytes;
        FileKind kind = FileKind::regular;
        std::uint64_t inode = 0;
        FileOwnership ownership;
    };
    struct Handle {
        std::shared_ptr<Node> node;
        bool writable = false;
        std::int64_t position = 0;
        std::string name;  // as opened, or renamed to since
    };
    struct Lock {
        FileHandle file;
        const Node* node;
        LockKind kind;
        ByteRange range;
    };

    std::shared_ptr<Node> newNode(FileKind kind);
    // The open file `file`, or the failure of a call on a handle that is none.
    Expected<Handle*, FileFailure> handle(FileHandle file);
    void renamed(const std::string& from, const std::string& to);
    static FileStatus statusOfNode(const Node& node);

    std::map<std::string, std::shared_ptr<Node>> names_;
    std::map<FileHandle, Handle> open_;
    std::vector<Lock> locks_;
    FileHandle nextHandle_ = 3;
    std::uint64_t nextInode_ = 1;
};

}  // namespace orbitrant
