// What every FileAccess must do, checked on the system's access of a real
// directory (the POSIX one, or the Windows one in a Windows build) and on
// the in-memory access alike, so that tests over files in memory mean what
// they say about the disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "support/failures.h"
#include "support/game_dir.h"
#include "support/memory_file_access.h"
#include "support/system_access.h"

using namespace orbitrant;

namespace {

// An access over an empty directory, with a way to put a file in it.
class AccessUnderTest {
public:
    // Virtual because the fixture destroys either kind through a pointer to this base.
    virtual ~AccessUnderTest() = default;
    // The access belongs to this object, so the reference, and handles opened through it, must not
    // be used after the object is gone.
    virtual FileAccess& files() = 0;
    virtual void put(const std::string& name, const Bytes& bytes) = 0;
    virtual void putDirectory(const std::string& name) = 0;
};

class OnDisk final : public AccessUnderTest {
public:
    FileAccess& files() override { return dir_.access(); }
    void put(const std::string& name, const Bytes& bytes) override { dir_.writeFile(name, bytes); }
    void putDirectory(const std::string& name) override {
        // create_directory gives false when the directory is there already, so a name used twice
        // fails here. The assertion leaves just this function; the calling test goes on.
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

// The parameter picks the implementation, and each test is run once for each one. The tests reach
// it through files() and set up their files through under_, so a test body need not know which it
// has.
class FileAccessContract : public ::testing::TestWithParam<Kind> {
protected:
    // A fresh object for each test gives it an empty directory, which the listing in
    // NamesAndIdentities relies on.
    void SetUp() override {
        if (GetParam() == Kind::disk) {
            under_ = std::make_unique<OnDisk>();
        } else {
            under_ = std::make_unique<InMemory>();
        }
    }
    FileAccess& files() { return under_->files(); }
    // Reads back through the access under test, with a handle of its own. A file that gives no
    // handle yields empty bytes, just as an empty file does, so compare the result with bytes that
    // are not empty.
    Bytes contents(const std::string& name) {
        const FileHandle file = handleOf(files().open(name, OpenMode::read));
        if (file == kNoFile) return {};
        // The buffer takes its length from the open handle, so readFully asks for exactly what is
        // there and a short file would be a failure.
        Bytes bytes(static_cast<std::size_t>(files().status(file)->size));
        EXPECT_TRUE(readFully(files(), file, bytes.data(), bytes.size(), 0));
        EXPECT_TRUE(files().close(file));
        return bytes;
    }

    std::unique_ptr<AccessUnderTest> under_;
};

TEST_P(FileAccessContract, OpensAsEachModeSays) {
    under_->put("DATA", Bytes{1, 2, 3});
    under_->putDirectory("FOLDER");
    EXPECT_EQ(failureKind(files().open("MISSING", OpenMode::read)), FailureKind::notFound);
    EXPECT_EQ(failedFile(files().open("MISSING", OpenMode::read)), "MISSING") << "the failure names the file";
    EXPECT_EQ(failureKind(files().open("MISSING", OpenMode::readWrite)), FailureKind::notFound);
    // createNew must not open what exists; DATA keeps its three bytes for the checks below.
    EXPECT_EQ(failureKind(files().open("DATA", OpenMode::createNew)), FailureKind::exists);
    EXPECT_EQ(failureKind(files().open("FOLDER", OpenMode::readWrite)), FailureKind::isDirectory);
    // A plain open for reading may succeed on a directory, as POSIX allows, so the refusal is
    // asked of openRegularFile, whereas an open for writing refuses by itself.
    EXPECT_EQ(failureKind(openRegularFile(files(), "FOLDER", OpenMode::read)), FailureKind::isDirectory);
    EXPECT_EQ(failedFile(openRegularFile(files(), "FOLDER", OpenMode::read)), "FOLDER");

    const FileHandle reading = handleOf(files().open("DATA", OpenMode::read));
    ASSERT_NE(reading, kNoFile);
    EXPECT_EQ(files().nameOf(reading), "DATA");
    EXPECT_EQ(files().status(reading)->kind, FileKind::regular);
    EXPECT_EQ(files().status(reading)->size, 3);
    const std::uint8_t byte = 9;
    // The handle is valid and the range lies within the file, which leaves the mode it was opened
    // with as the reason to refuse.
    const FileResult<std::size_t> refused = files().writeAt(reading, &byte, 1, 0);
    EXPECT_FALSE(refused) << "a file opened for reading was written";
    EXPECT_EQ(failedFile(refused), "DATA") << "a handle's failure names its file";
    EXPECT_TRUE(files().close(reading));

    const FileHandle replaced = handleOf(files().open("DATA", OpenMode::replace));
    ASSERT_NE(replaced, kNoFile);
    EXPECT_EQ(files().status(replaced)->size, 0) << "replace empties the file";
    // One byte at offset 4 of an empty file makes it 4 + 1 = 5 bytes long, and the four bytes
    // skipped must read as zero, as the contents below show.
    EXPECT_EQ(files().writeAt(replaced, &byte, 1, 4).valueOr(0), 1u);
    EXPECT_EQ(files().status(replaced)->size, 5) << "a write beyond the end lengthens the file";
    EXPECT_TRUE(files().close(replaced));
    EXPECT_EQ(contents("DATA"), (Bytes{0, 0, 0, 0, 9}));
    const FileHandle made = handleOf(files().open("NEW", OpenMode::createNew));
    ASSERT_NE(made, kNoFile);
    EXPECT_TRUE(files().close(made));
    EXPECT_TRUE(files().statusOf("NEW"));
}

// Records are written in order until one would end beyond the file. Of 10 bytes, the first write
// ends at 2 and the second at 6 + 4 = 10, which is just allowed; the third would end at 8 + 4 = 12
// and is refused. The fourth would fit, but the count of 2 tells that nothing after the failure is
// done. Contrast writeAt, which lengthens the file.
TEST_P(FileAccessContract, RecordWritesNeverGoBeyondTheEnd) {
    under_->put("DATA", Bytes(10, 0));
    const FileHandle file = handleOf(files().open("DATA", OpenMode::readWrite));
    ASSERT_NE(file, kNoFile);
    const std::uint8_t bytes[4] = {7, 7, 7, 7};
    const std::vector<RecordWrite> writes = {{0, bytes, 2}, {6, bytes, 4}, {8, bytes, 4}, {1, bytes, 1}};
    const RecordsWritten written = files().writeRecords(file, writes);
    EXPECT_EQ(written.count, 2u);
    ASSERT_TRUE(written.failure);
    EXPECT_EQ(written.failure->kind, FailureKind::pastEnd);
    EXPECT_EQ(written.failure->file, "DATA");
    EXPECT_TRUE(files().close(file));
    EXPECT_EQ(contents("DATA"), (Bytes{7, 7, 0, 0, 0, 0, 7, 7, 7, 7}));
}

// The steps build on each other: A's status is taken first and is the identity that C and later B
// are compared with, through the link and the renames.
TEST_P(FileAccessContract, NamesAndIdentities) {
    under_->put("A", Bytes{1});
    under_->put("B", Bytes{2});
    const FileResult<FileStatus> a = files().statusOf("A");
    ASSERT_TRUE(a);
    // Two files of equal size must still be told apart; identity does not come from name or
    // contents.
    EXPECT_FALSE(a->sameFileAs(*files().statusOf("B")));
    // A second name goes to the file a handle holds, not to what its name
    // leads to by the time of the link. (Windows links the path it has for
    // the handle, which wine keeps as the handle was opened: there the file
    // is not renamed meanwhile.)
    const FileResult<FileHandle> held = files().open("A", OpenMode::read);
    ASSERT_TRUE(held);
    // A link does not replace what stands under the new name, unlike the rename further down.
    EXPECT_EQ(failureKind(files().link(*held, "B")), FailureKind::exists);
#ifndef _WIN32
    // Moves the held file away and puts another one, holding 3, under its old name. A link made by
    // name would then give C the byte 3; one made by handle gives it 1.
    EXPECT_TRUE(files().rename("A", "HELD"));
    under_->put("A", Bytes{3});
#endif
    EXPECT_TRUE(files().link(*held, "C"));
    EXPECT_TRUE(files().close(*held));
    EXPECT_TRUE(files().statusOf("C")->sameFileAs(*a));
    EXPECT_EQ(contents("C"), Bytes{1});
#ifndef _WIN32
    EXPECT_TRUE(files().remove("A"));
    EXPECT_TRUE(files().rename("HELD", "A"));
#endif
    // rename takes over a name in use: the file that held 2 is gone, and B is now the file that
    // was A, as its identity and its byte 1 tell.
    EXPECT_TRUE(files().rename("A", "B"));
    EXPECT_TRUE(files().statusOf("B")->sameFileAs(*a)) << "a rename keeps the file";
    EXPECT_EQ(failureKind(files().statusOf("A")), FailureKind::notFound);
    EXPECT_EQ(failureKind(files().remove("A")), FailureKind::notFound);
    EXPECT_EQ(failedFile(files().remove("A")), "A");
    EXPECT_TRUE(files().remove("C"));
    EXPECT_EQ(contents("B"), Bytes{1});
    // With A renamed and C removed, one entry is left; a leftover temporary file or a B listed
    // twice would show here.
    EXPECT_EQ(files().listDirectory("").valueOr({}), std::vector<std::string>{"B"});
    // A name is matched without regard to case, and what comes back is the spelling in the
    // directory.
    EXPECT_EQ(resolveFileName(files(), "b"), "B");
}

// A file is renamed only onto a name that nothing stands under; what is
// renamed keeps its identity. Data syncs, and the running account trusts
// what it made.
TEST_P(FileAccessContract, RenamesOnlyToNewNamesSyncsAndTrustsItsOwnFiles) {
    // A and B hold different bytes so that a replaced B can be told from an untouched one.
    under_->put("A", Bytes{1});
    under_->put("B", Bytes{2});
    const FileHandle made = handleOf(files().open("MADE", OpenMode::createNew));
    ASSERT_NE(made, kNoFile);
    EXPECT_TRUE(files().syncData(made));
    EXPECT_EQ(files().trustOf(*files().status(made)), FileTrust::own);
    const FileResult<FileStatus> a = files().statusOf("A");
    // The refusal must leave both files as they were: B is read again, and A must still be there
    // for the rename to C.
    EXPECT_EQ(failureKind(files().renameNew("A", "B")), FailureKind::exists);
    EXPECT_EQ(failedFile(files().renameNew("A", "B")), "B") << "a rename's failure names the name being made";
    EXPECT_EQ(contents("B"), Bytes{2}) << "renameNew replaced a file";
    EXPECT_TRUE(files().renameNew("A", "C"));
    EXPECT_TRUE(files().statusOf("C")->sameFileAs(*a));
    EXPECT_FALSE(files().statusOf("A"));
    // D is free, so the missing source is what fails here.
    EXPECT_EQ(failureKind(files().renameNew("A", "D")), FailureKind::notFound);
    // The file that a handle holds open (and locked) is renamed all the same,
    // and its failures name it as it is named now.
    ASSERT_TRUE(files().tryLock(made, LockKind::exclusive, ByteRange::wholeFile()));
    EXPECT_TRUE(files().renameNew("MADE", "NAMED"));
    EXPECT_EQ(files().nameOf(made), "NAMED");
    // (Wine tells the renamed file's volume of the handle as 0; its file
    // index is the file's.)
    EXPECT_EQ(files().status(made)->inode, files().statusOf("NAMED")->inode);
    // This open gets a handle although the file is locked: the lock is noticed when another lock
    // is asked for, not at the open.
    const FileHandle other = handleOf(files().open("NAMED", OpenMode::readWriteEntry));
    ASSERT_NE(other, kNoFile);
    // A shared lock is the weaker request, yet an exclusive one elsewhere on the file keeps it
    // out.
    const FileResult<> held = files().tryLock(other, LockKind::shared, ByteRange::wholeFile());
    EXPECT_EQ(failureKind(held), FailureKind::heldByAnother) << "the lock went with the name";
    EXPECT_EQ(failedFile(held), "NAMED");
    EXPECT_TRUE(files().close(other));
    EXPECT_TRUE(files().close(made));
    EXPECT_EQ(failureKind(files().open("MISSING", OpenMode::readWriteEntry)), FailureKind::notFound);
}

// The first lock is held by one handle while the second is asked for by another; conflicts says
// whether the second must be refused.
struct LockCase {
    LockKind first;
    ByteRange firstRange;
    LockKind second;
    ByteRange secondRange;
    bool conflicts;
};

// A range is a start and a length, and a length of 0 runs on without end. {172, 172} covers bytes
// 172 to 343, so {344, 172} is clear of it, while {0, 173} reaches byte 172 and meets it. {344, 0}
// leaves {0, 344} free but covers byte 100000, far beyond the 1000 bytes of the file. Both handles
// are of one process, so locks owned by the process, as classic POSIX record locks are, would not
// conflict here.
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
        const FileHandle one = handleOf(files().open("TWPLAN.DAT", OpenMode::readWrite));
        const FileHandle two = handleOf(files().open("TWPLAN.DAT", OpenMode::readWrite));
        // A failed assertion ends the test, since without the first lock the second proves
        // nothing.
        ASSERT_TRUE(files().tryLock(one, c.first, c.firstRange));
        EXPECT_TRUE(files().tryLock(one, c.first, c.firstRange)) << "a handle's own lock is no conflict";
        const FileResult<> second = files().tryLock(two, c.second, c.secondRange);
        EXPECT_EQ(second.ok(), !c.conflicts) << c.secondRange.start;
        if (c.conflicts) {
            EXPECT_EQ(failureKind(second), FailureKind::heldByAnother);
            // Unlocking the same range must free it at once; the second handle then gets the very
            // lock it was refused, which shows that the refusal came from the first lock.
            EXPECT_TRUE(files().unlock(one, c.firstRange));
            EXPECT_TRUE(files().tryLock(two, c.second, c.secondRange)) << "not free after the unlock";
        }
        // Both handles are closed in each round, which also drops their locks, so that one row
        // does not disturb the next.
        EXPECT_TRUE(files().close(two));
        EXPECT_TRUE(files().close(one));
    }
    // Closing a handle gives its locks back.
    const FileHandle one = handleOf(files().open("TWPLAN.DAT", OpenMode::readWrite));
    const FileHandle two = handleOf(files().open("TWPLAN.DAT", OpenMode::readWrite));
    ASSERT_TRUE(files().tryLock(one, LockKind::exclusive, ByteRange::wholeFile()));
    // No unlock comes before the close, so the lock that two gets next can have been freed by the
    // close alone.
    EXPECT_TRUE(files().close(one));
    EXPECT_TRUE(files().tryLock(two, LockKind::exclusive, ByteRange::wholeFile()));
    EXPECT_TRUE(files().close(two));
}

// The disk run is named after the system's access, so the test's name differs between a POSIX and
// a Windows build.
INSTANTIATE_TEST_SUITE_P(Accesses, FileAccessContract, ::testing::Values(Kind::disk, Kind::memory),
                         [](const auto& info) {
                             return std::string(info.param == Kind::disk ? systemFileAccessName() : "Memory");
                         });

}  // namespace
