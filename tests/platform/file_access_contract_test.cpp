// What every FileAccess must do, checked on the system's access of a real
// directory (the POSIX one, or the Windows one in a Windows build) and on
// the in-memory access alike, so that tests over files in memory mean what
// they say about the disk.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "support/game_dir.h"
#include "support/memory_file_access.h"
#include "support/system_access.h"

using namespace orbitrant;

namespace {

// An access over an empty directory, with a way to put a file in it.
class AccessUnderTest {
public:
    virtual ~AccessUnderTest() = default;
    virtual FileAccess& files() = 0;
    virtual void put(const std::string& name, const Bytes& bytes) = 0;
    virtual void putDirectory(const std::string& name) = 0;
};

class OnDisk final : public AccessUnderTest {
public:
    FileAccess& files() override { return dir_.access(); }
    void put(const std::string& name, const Bytes& bytes) override { dir_.writeFile(name, bytes); }
    void putDirectory(const std::string& name) override {
        ASSERT_TRUE(std::filesystem::create_directory(dir_.at(name)));
    }

private:
    GameDirectory dir_;
};

class InMemory final : public AccessUnderTest {
public:
    FileAccess& files() override { return files_; }
    void put(const std::string& name, const Bytes& bytes) override { files_.setFile(name, bytes); }
    void putDirectory(const std::string& name) override { files_.setDirectory(name); }

private:
    MemoryFileAccess files_;
};

enum class Kind { disk, memory };

class FileAccessContract : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        if (GetParam() == Kind::disk) {
            under_ = std::make_unique<OnDisk>();
        } else {
            under_ = std::make_unique<InMemory>();
        }
    }
    FileAccess& files() { return under_->files(); }
    Bytes contents(const std::string& name) {
        const FileHandle file = files().open(name, OpenMode::read);
        if (file == kNoFile) return {};
        Bytes bytes(static_cast<std::size_t>(files().status(file)->size));
        EXPECT_TRUE(readFully(files(), file, bytes.data(), bytes.size(), 0));
        files().close(file);
        return bytes;
    }

    std::unique_ptr<AccessUnderTest> under_;
};

TEST_P(FileAccessContract, OpensAsEachModeSays) {
    under_->put("DATA", Bytes{1, 2, 3});
    under_->putDirectory("FOLDER");
    errno = 0;
    EXPECT_EQ(files().open("MISSING", OpenMode::read), kNoFile);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(files().open("MISSING", OpenMode::readWrite), kNoFile);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(files().open("DATA", OpenMode::createNew), kNoFile);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(files().open("FOLDER", OpenMode::readWrite), kNoFile);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(openRegularFile(files(), "FOLDER", OpenMode::read), kNoFile);
    EXPECT_EQ(errno, EISDIR);

    const FileHandle reading = files().open("DATA", OpenMode::read);
    ASSERT_NE(reading, kNoFile);
    EXPECT_EQ(files().status(reading)->kind, FileKind::regular);
    EXPECT_EQ(files().status(reading)->size, 3);
    const std::uint8_t byte = 9;
    EXPECT_EQ(files().writeAt(reading, &byte, 1, 0), -1) << "a file opened for reading was written";
    files().close(reading);

    const FileHandle replaced = files().open("DATA", OpenMode::replace);
    ASSERT_NE(replaced, kNoFile);
    EXPECT_EQ(files().status(replaced)->size, 0) << "replace empties the file";
    EXPECT_EQ(files().writeAt(replaced, &byte, 1, 4), 1);
    EXPECT_EQ(files().status(replaced)->size, 5) << "a write beyond the end lengthens the file";
    files().close(replaced);
    EXPECT_EQ(contents("DATA"), (Bytes{0, 0, 0, 0, 9}));
    const FileHandle made = files().open("NEW", OpenMode::createNew);
    ASSERT_NE(made, kNoFile);
    files().close(made);
    EXPECT_TRUE(files().statusOf("NEW").has_value());
}

TEST_P(FileAccessContract, RecordWritesNeverGoBeyondTheEnd) {
    under_->put("DATA", Bytes(10, 0));
    const FileHandle file = files().open("DATA", OpenMode::readWrite);
    ASSERT_NE(file, kNoFile);
    const std::uint8_t bytes[4] = {7, 7, 7, 7};
    const std::vector<RecordWrite> writes = {{0, bytes, 2}, {6, bytes, 4}, {8, bytes, 4}, {1, bytes, 1}};
    errno = 0;
    EXPECT_EQ(files().writeRecords(file, writes), 2u);
    EXPECT_EQ(errno, ENXIO);
    files().close(file);
    EXPECT_EQ(contents("DATA"), (Bytes{7, 7, 0, 0, 0, 0, 7, 7, 7, 7}));
}

TEST_P(FileAccessContract, NamesAndIdentities) {
    under_->put("A", Bytes{1});
    under_->put("B", Bytes{2});
    const std::optional<FileStatus> a = files().statusOf("A");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->sameFileAs(*files().statusOf("B")));
    // A second name goes to the file a handle holds, not to what its name
    // leads to by the time of the link. (Windows links the path it has for
    // the handle, which wine keeps as the handle was opened: there the file
    // is not renamed meanwhile.)
    const FileHandle held = files().open("A", OpenMode::read);
    ASSERT_NE(held, kNoFile);
    EXPECT_EQ(files().link(held, "B"), -1);
    EXPECT_EQ(errno, EEXIST);
#ifndef _WIN32
    EXPECT_EQ(files().rename("A", "HELD"), 0);
    under_->put("A", Bytes{3});
#endif
    EXPECT_EQ(files().link(held, "C"), 0);
    files().close(held);
    EXPECT_TRUE(files().statusOf("C")->sameFileAs(*a));
    EXPECT_EQ(contents("C"), Bytes{1});
#ifndef _WIN32
    EXPECT_EQ(files().remove("A"), 0);
    EXPECT_EQ(files().rename("HELD", "A"), 0);
#endif
    EXPECT_EQ(files().rename("A", "B"), 0);
    EXPECT_TRUE(files().statusOf("B")->sameFileAs(*a)) << "a rename keeps the file";
    EXPECT_FALSE(files().statusOf("A"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(files().remove("A"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(files().remove("C"), 0);
    EXPECT_EQ(contents("B"), Bytes{1});
    EXPECT_EQ(files().listDirectory(""), std::vector<std::string>{"B"});
    EXPECT_EQ(resolveFileName(files(), "b"), "B");
}

// A file is renamed only onto a name that nothing stands under; what is
// renamed keeps its identity. Data syncs, and the running account trusts
// what it made.
TEST_P(FileAccessContract, RenamesOnlyToNewNamesSyncsAndTrustsItsOwnFiles) {
    under_->put("A", Bytes{1});
    under_->put("B", Bytes{2});
    const FileHandle made = files().open("MADE", OpenMode::createNew);
    ASSERT_NE(made, kNoFile);
    EXPECT_TRUE(files().syncData(made).done());
    EXPECT_EQ(files().trustOf(*files().status(made)), FileTrust::own);
    const std::optional<FileStatus> a = files().statusOf("A");
    EXPECT_EQ(files().renameNew("A", "B").code, EEXIST);
    EXPECT_EQ(contents("B"), Bytes{2}) << "renameNew replaced a file";
    EXPECT_TRUE(files().renameNew("A", "C").done());
    EXPECT_TRUE(files().statusOf("C")->sameFileAs(*a));
    EXPECT_FALSE(files().statusOf("A"));
    EXPECT_EQ(files().renameNew("A", "D").code, ENOENT);
    // The file that a handle holds open (and locked) is renamed all the same.
    ASSERT_EQ(files().tryLock(made, LockKind::exclusive, ByteRange::wholeFile()), 0);
    EXPECT_TRUE(files().renameNew("MADE", "NAMED").done());
    // (Wine tells the renamed file's volume of the handle as 0; its file
    // index is the file's.)
    EXPECT_EQ(files().status(made)->inode, files().statusOf("NAMED")->inode);
    const FileHandle other = files().open("NAMED", OpenMode::readWriteEntry);
    ASSERT_NE(other, kNoFile);
    EXPECT_EQ(files().tryLock(other, LockKind::shared, ByteRange::wholeFile()), -1) << "the lock went with the name";
    files().close(other);
    files().close(made);
    EXPECT_EQ(files().open("MISSING", OpenMode::readWriteEntry), kNoFile);
    EXPECT_EQ(errno, ENOENT);
}

struct LockCase {
    LockKind first;
    ByteRange firstRange;
    LockKind second;
    ByteRange secondRange;
    bool conflicts;
};

TEST_P(FileAccessContract, LocksOfTwoHandlesConflictAsTwoProgramsDo) {
    const LockCase cases[] = {
        {LockKind::shared, ByteRange::wholeFile(), LockKind::shared, ByteRange::wholeFile(), false},
        {LockKind::shared, ByteRange::wholeFile(), LockKind::exclusive, {172, 172}, true},
        {LockKind::exclusive, {172, 172}, LockKind::exclusive, {344, 172}, false},
        {LockKind::exclusive, {172, 172}, LockKind::shared, {0, 173}, true},
        {LockKind::exclusive, {344, 0}, LockKind::shared, {0, 344}, false},
        {LockKind::exclusive, {344, 0}, LockKind::shared, {100000, 1}, true},
    };
    under_->put("TWPLAN.DAT", Bytes(1000, 0));
    for (const LockCase& c : cases) {
        const FileHandle one = files().open("TWPLAN.DAT", OpenMode::readWrite);
        const FileHandle two = files().open("TWPLAN.DAT", OpenMode::readWrite);
        ASSERT_EQ(files().tryLock(one, c.first, c.firstRange), 0);
        EXPECT_EQ(files().tryLock(one, c.first, c.firstRange), 0) << "a handle's own lock is no conflict";
        errno = 0;
        EXPECT_EQ(files().tryLock(two, c.second, c.secondRange), c.conflicts ? -1 : 0) << c.secondRange.start;
        if (c.conflicts) {
            EXPECT_EQ(errno, EAGAIN);
            files().unlock(one, c.firstRange);
            EXPECT_EQ(files().tryLock(two, c.second, c.secondRange), 0) << "not free after the unlock";
        }
        files().close(two);
        files().close(one);
    }
    // Closing a handle gives its locks back.
    const FileHandle one = files().open("TWPLAN.DAT", OpenMode::readWrite);
    const FileHandle two = files().open("TWPLAN.DAT", OpenMode::readWrite);
    ASSERT_EQ(files().tryLock(one, LockKind::exclusive, ByteRange::wholeFile()), 0);
    files().close(one);
    EXPECT_EQ(files().tryLock(two, LockKind::exclusive, ByteRange::wholeFile()), 0);
    files().close(two);
}

INSTANTIATE_TEST_SUITE_P(Accesses, FileAccessContract, ::testing::Values(Kind::disk, Kind::memory),
                         [](const auto& info) {
                             return std::string(info.param == Kind::disk ? systemFileAccessName() : "Memory");
                         });

}  // namespace
