// What the Windows file access does that is Windows' own: names without
// regard to case, sharing with the game's handles, renames over open files,
// LockFileEx's ranges, identities, devices and long names.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "platform/system_reason.h"
#include "platform/windows/file_access.h"
#include "platform/windows/system_error.h"
#include "rules/list_file.h"
#include "store/file_replace.h"
#include "support/failures.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

// Takes the bytes of path as UTF-8 by way of std::u8string; a path built from a plain std::string
// would be read in the process's code page on Windows, and names beyond ASCII could come out
// wrong. The raw Win32 calls and std::filesystem calls below get their names through it.
std::wstring wide(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
}

// A handle of another program's (the game's, say), opened with the sharing
// it asks for; closed when it goes.
class OtherHolder {
public:
    // OPEN_EXISTING makes no file, so a missing name leaves nothing held, just as a refused
    // sharing does; neither throws, and a test asks held() before it relies on the handle. Sharing
    // works both ways: this open must allow what handles already open were granted, and they must
    // allow the access asked for here.
    OtherHolder(const std::string& path, DWORD sharing, DWORD access = GENERIC_READ | GENERIC_WRITE)
        : handle_(::CreateFileW(wide(path).c_str(), access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr)) {}
    // A refused open leaves no handle to give back, so nothing is closed then. Tests put a holder
    // in a block of its own to end its hold at a known step.
    ~OtherHolder() {
        if (held()) ::CloseHandle(handle_);
    }
    // A copy would close the same handle a second time, when the system may already have given its
    // value to another object.
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;

    // CreateFileW answers INVALID_HANDLE_VALUE on failure, not null, so a test against nullptr
    // would take a refused open for a held one.
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_;
};

// FILE_SHARE_DELETE belongs here too: Windows asks for it from each open handle before it lets the
// file be renamed or removed.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens, asks after and tries to create one file under three spellings. The status taken through
// the handle is compared with the one found by name, so it is the file's identity that must agree,
// not the text of the name.
TEST(WindowsFileAccess, NamesAreMatchedWithoutRegardToCase) {
    GameDirectory dir;
    dir.writeFile("target.dat", Bytes{1, 2, 3});
    FileAccess& files = dir.access();
    const FileResult<FileHandle> file = files.open("TARGET.DAT", OpenMode::read);
    ASSERT_TRUE(file) << file.failure();
    const FileResult<FileStatus> opened = files.status(*file);
    // Closed before the assertion on the status, since a failing ASSERT returns from the test and
    // would leave the handle open in the directory.
    EXPECT_TRUE(files.close(*file));
    ASSERT_TRUE(opened);
    const FileResult<FileStatus> named = files.statusOf("Target.Dat");
    ASSERT_TRUE(named);
    EXPECT_TRUE(named->sameFileAs(*opened));
    EXPECT_EQ(named->size, 3);
    // The name as it is on disk, which messages show.
    EXPECT_EQ(resolveFileName(files, "TARGET.DAT"), "target.dat");
    // A file that differs just in case counts as already there, so createNew must refuse instead
    // of making a second one.
    EXPECT_EQ(failureKind(files.open("TARGET.DAT", OpenMode::createNew)), FailureKind::exists);
}

// Two holders take turns on the same file. The first shares everything and a write goes through;
// the second shares reading alone, which must stop a writer and still let a reader in.
TEST(WindowsFileAccess, OpensBesideTheGamesHandleAndSaysWhenSharingIsRefused) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", Bytes(172, 0));
    FileAccess& files = dir.access();
    {
        // The game keeps its files open for reading and writing, sharing all.
        const OtherHolder game(dir.at("TWPLAN.DAT"), kShareAll);
        ASSERT_TRUE(game.held());
        const FileResult<FileHandle> file = files.open("TWPLAN.DAT", OpenMode::readWrite);
        ASSERT_TRUE(file) << file.failure();
        const std::uint8_t byte = 7;
        // Offset 171 is the last byte of the 172, so the write stays inside the file. valueOr(0)
        // turns a failure into a count that can't match 1.
        EXPECT_EQ(files.writeAt(*file, &byte, 1, 171).valueOr(0), 1u);
        EXPECT_TRUE(files.close(*file));
    }
    {
        // A holder that lets others read only: no writer may open it.
        const OtherHolder exclusive(dir.at("TWPLAN.DAT"), FILE_SHARE_READ, GENERIC_READ);
        ASSERT_TRUE(exclusive.held());
        const FileResult<FileHandle> writing = files.open("TWPLAN.DAT", OpenMode::readWrite);
        EXPECT_EQ(failureKind(writing), FailureKind::busy);
        EXPECT_EQ(failedFile(writing), "TWPLAN.DAT");
        // EXPECT_EQ goes on after a mismatch, so failure() is read under this check, when there is
        // one to read.
        if (!writing) {
            EXPECT_EQ(writing.failure().code, static_cast<int>(ERROR_SHARING_VIOLATION)) << "the system's code";
        }
        // Succeeds because the holder allows other readers and this open asks for no writing; it
        // must in turn allow the reading the holder already has.
        const FileHandle reading = handleOf(files.open("TWPLAN.DAT", OpenMode::read));
        EXPECT_NE(reading, kNoFile) << "reading is shared";
        (void)files.close(reading);
    }
    // Read once both holders are gone: the byte written beside the first holder is in the file,
    // and the refused open changed nothing.
    EXPECT_EQ(dir.readFile("TWPLAN.DAT")[171], 7);
}

// The reverse of the test before: our handle comes first, and the later openers show what sharing
// it allows.
TEST(WindowsFileAccess, OurOwnHandlesShareAsTheGamesDo) {
    GameDirectory dir;
    dir.writeFile("DATA", Bytes(10, 0));
    FileAccess& files = dir.access();
    const FileHandle one = handleOf(files.open("DATA", OpenMode::readWrite));
    ASSERT_NE(one, kNoFile);
    // A program that asks for the file to itself is refused while we hold it.
    const OtherHolder alone(dir.at("DATA"), 0);
    // Sharing of 0 tolerates no other open handle, so the one held in `one` is enough to refuse
    // it.
    EXPECT_FALSE(alone.held());
    // The error is the one CreateFileW set in the holder's constructor; held() makes no system
    // call that could replace it. A system call put between the two could.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // The game, sharing all, opens it.
    const OtherHolder game(dir.at("DATA"), kShareAll);
    // This holder asks for both reading and writing, so it opens just if our handle shares both.
    EXPECT_TRUE(game.held());
    EXPECT_TRUE(files.close(one));
}

// One open handle on the target blocks first a plain rename, then a whole replacement. Both must
// report busy with the target's name and leave its bytes alone; once the handle is closed, the
// same rename goes through.
TEST(WindowsFileAccess, ARenameOverAnOpenFileSaysItIsInUseAndKeepsIt) {
    GameDirectory dir;
    dir.writeFile("ZORVELIX.DAT", Bytes{1, 2, 3});
    dir.writeFile("ZORVELIX.TMP", Bytes{4, 5});
    FileAccess& files = dir.access();
    const FileHandle kept = handleOf(files.open("ZORVELIX.DAT", OpenMode::readWrite));
    ASSERT_NE(kept, kNoFile);
    const FileResult<> renamed = files.rename("ZORVELIX.TMP", "ZORVELIX.DAT");
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.failure().kind, FailureKind::busy);
    EXPECT_EQ(renamed.failure().file, "ZORVELIX.DAT");
    EXPECT_EQ(systemReason(renamed.failure()), "Device or resource busy");
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), (Bytes{1, 2, 3}));
    // A refused rename must leave the source as well, and the last step of this test needs it for
    // the second try.
    EXPECT_TRUE(dir.exists("ZORVELIX.TMP"));

    // A whole replacement says the same, keeps the old file and removes
    // its temporary file.
    const FileResult<FileStatus> like = files.status(kept);
    ASSERT_TRUE(like);
    // The new content is written to a temporary file with the given prefix and suffix, and the
    // failure comes at the final rename. By then the callback has written its three bytes, so
    // there is a finished temporary file to clear away.
    const FileResult<> replaced = replaceFile(
        files, TemporaryName{"", "ZORVELIX.", ".NEW"}, "ZORVELIX.DAT",
        [&](FileHandle fd) { return writeFully(files, fd, "new", 3, 0); }, *like);
    EXPECT_EQ(failureKind(replaced), FailureKind::busy);
    EXPECT_EQ(failedFile(replaced), "ZORVELIX.DAT") << "the rename's failure names the file it would replace";
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), (Bytes{1, 2, 3}));
    // The middle part of the temporary name is not known here, so the whole directory is searched
    // for the suffix.
    for (const std::string& name : dir.access().listDirectory("").valueOr({})) {
        EXPECT_EQ(name.find(".NEW"), std::string::npos) << name << " was left";
    }

    // Ends the hold on the target; nothing else changes before the rename is tried again, so its
    // success shows that the open handle was what stood in the way.
    EXPECT_TRUE(files.close(kept));
    const FileResult<> free = files.rename("ZORVELIX.TMP", "ZORVELIX.DAT");
    EXPECT_TRUE(free) << free.failure();
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), (Bytes{4, 5}));
}

// Here the open file is the one being renamed or removed, not the one being replaced. That works
// because our handles share deletion, and the handle goes on reading the same data through each
// change of name.
TEST(WindowsFileAccess, AFileOpenElsewhereMayBeRenamedAndRemovedItself) {
    GameDirectory dir;
    dir.writeFile("OLD", Bytes{1});
    FileAccess& files = dir.access();
    const FileHandle held = handleOf(files.open("OLD", OpenMode::read));
    ASSERT_NE(held, kNoFile);
    // Gives the file a second name, so that removing one later takes away a name and not the data.
    EXPECT_TRUE(files.link(held, "SECOND"));
    EXPECT_TRUE(files.rename("OLD", "NEW"));
    EXPECT_EQ(files.nameOf(held), "NEW") << "a handle is named as its file is named now";
    EXPECT_TRUE(files.remove("SECOND"));
    std::uint8_t byte = 0;
    // The handle follows the file, not the name it was opened under: OLD is gone by now and SECOND
    // removed, yet the byte is still read.
    EXPECT_EQ(files.readAt(held, &byte, 1, 0).valueOr(0), 1u);
    EXPECT_EQ(byte, 1);
    EXPECT_TRUE(files.close(held));
    EXPECT_EQ(dir.readFile("NEW"), Bytes{1});
}

// One pair of locks: the first is taken on one handle, the second then asked for on another, and
// `conflicts` says whether the second must be refused.
struct LockCase {
    // Serves as the test's name as well, so it must be unique among the cases and made of letters
    // and digits, as GoogleTest requires of parameter names.
    const char* what;
    LockKind first;
    // Start, then length; a length of 0 reaches to the end of all possible offsets, so {0, 0} is
    // the whole file and {344, 0} everything from byte 344 on.
    ByteRange firstRange;
    LockKind second;
    ByteRange secondRange;
    bool conflicts;
};

// GoogleTest finds this by argument lookup and prints the case's name on a failure, in place of
// the raw bytes of the struct.
void PrintTo(const LockCase& c, std::ostream* out) { *out << c.what; }

class WindowsLocks : public ::testing::TestWithParam<LockCase> {};

// Both handles belong to this one process and still conflict, because LockFileEx ties a lock to
// the handle it was taken through, not to the process.
TEST_P(WindowsLocks, OfTwoHandlesConflictAsLockFileExSays) {
    const LockCase& c = GetParam();
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", Bytes(1000, 0));
    FileAccess& files = dir.access();
    const FileHandle one = handleOf(files.open("TWPLAN.DAT", OpenMode::readWrite));
    const FileHandle two = handleOf(files.open("TWPLAN.DAT", OpenMode::readWrite));
    ASSERT_NE(one, kNoFile);
    ASSERT_NE(two, kNoFile);
    const FileResult<> first = files.tryLock(one, c.first, c.firstRange);
    ASSERT_TRUE(first) << first.failure();
    const FileResult<> second = files.tryLock(two, c.second, c.secondRange);
    EXPECT_EQ(second.ok(), !c.conflicts);
    if (c.conflicts) {
        EXPECT_EQ(failureKind(second), FailureKind::heldByAnother);
    } else {
        // Given back so that the last tryLock starts with `two` holding nothing, whichever branch
        // was taken.
        EXPECT_TRUE(files.unlock(two, c.secondRange));
    }
    EXPECT_TRUE(files.unlock(one, c.firstRange));
    // Once the first lock is gone the second must succeed in every case. It is not unlocked again;
    // closing the handle gives it back.
    EXPECT_TRUE(files.tryLock(two, c.second, c.secondRange)) << "not free after the unlock";
    EXPECT_TRUE(files.close(two));
    EXPECT_TRUE(files.close(one));
}

// 68719480832, which Win32 takes as two 32-bit halves: 16 high and 4096 low. A lock "to the end"
// whose length stopped at four gigabytes would not reach this byte.
constexpr std::int64_t kBeyond4G = (std::int64_t{1} << 36) + 4096;

// The ranges meet at their edges on purpose. {172, 172} covers bytes 172 to 343, so {343, 1} hits
// its last byte while {344, 172} starts just past it. {0, 344} ends at 343, right before {344, 0}
// begins. {INT64_MAX - 1, 1} is the last byte a signed 64-bit end can enclose.
INSTANTIATE_TEST_SUITE_P(
    Ranges, WindowsLocks,
    ::testing::Values(
        LockCase{"SharedBesideShared", LockKind::shared, {0, 0}, LockKind::shared, {0, 0}, false},
        LockCase{"ExclusiveOverShared", LockKind::shared, {0, 0}, LockKind::exclusive, {172, 172}, true},
        LockCase{"SharedOverExclusive", LockKind::exclusive, {172, 172}, LockKind::shared, {343, 1}, true},
        LockCase{"ExclusiveBesideExclusive", LockKind::exclusive, {172, 172}, LockKind::exclusive, {344, 172}, false},
        LockCase{"ToTheEndCoversBeyondFourGigabytes", LockKind::exclusive, {344, 0}, LockKind::shared, {kBeyond4G, 1},
                 true},
        LockCase{"WholeFileCoversTheLastByteThereIs", LockKind::exclusive, {0, 0}, LockKind::exclusive,
                 {INT64_MAX - 1, 1}, true},
        LockCase{"ToTheEndLeavesWhatLiesBefore", LockKind::exclusive, {344, 0}, LockKind::exclusive, {0, 344}, false}),
    [](const auto& info) { return std::string(info.param.what); });

// Follows the locks of one handle through repeats, overlaps and unlocks, with the second handle as
// the probe that shows what is really held after each step.
TEST(WindowsFileAccess, AHandlesLocksAreKeptApartAndGivenBackWhole) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", Bytes(1000, 0));
    FileAccess& files = dir.access();
    const FileHandle one = handleOf(files.open("TWPLAN.DAT", OpenMode::readWrite));
    const FileHandle two = handleOf(files.open("TWPLAN.DAT", OpenMode::readWrite));
    ASSERT_TRUE(files.tryLock(one, LockKind::exclusive, {0, 172}));
    EXPECT_TRUE(files.tryLock(one, LockKind::exclusive, {0, 172})) << "the lock it holds";
    // No lock of one handle is turned into another in place.
    const FileResult<> turned = files.tryLock(one, LockKind::shared, {0, 172});
    // The kind is `other` and not heldByAnother, because the lock in the way belongs to the asking
    // handle itself; waiting for another holder would not help.
    EXPECT_EQ(failureKind(turned), FailureKind::other);
    if (!turned) {
        EXPECT_EQ(turned.failure().code, static_cast<int>(ERROR_INVALID_PARAMETER));
    }
    // Bytes 100 to 271 overlap the held 0 to 171 in part, which is neither the same lock again nor
    // a separate one, so it is refused.
    EXPECT_EQ(failureKind(files.tryLock(one, LockKind::exclusive, {100, 172})), FailureKind::other);
    // Lies clear of the first lock, so the handle now holds two: bytes 0 to 171 and 344 to 515.
    ASSERT_TRUE(files.tryLock(one, LockKind::exclusive, {344, 172}));
    // An unlock that would split a lock gives back none of it.
    EXPECT_EQ(failureKind(files.unlock(one, {0, 100})), FailureKind::other);
    // Byte 0 lies within the part the refused unlock named, so this shows that not even that part
    // was let go.
    EXPECT_FALSE(files.tryLock(two, LockKind::shared, {0, 1}));
    // The whole file's unlock gives back every lock inside it.
    EXPECT_TRUE(files.unlock(one, ByteRange::wholeFile()));
    // An exclusive lock on everything succeeds just if both earlier locks are gone; one left over
    // would refuse it.
    EXPECT_TRUE(files.tryLock(two, LockKind::exclusive, ByteRange::wholeFile()));
    EXPECT_TRUE(files.unlock(two, ByteRange::wholeFile()));
    // A closed handle's locks are free at once.
    ASSERT_TRUE(files.tryLock(one, LockKind::exclusive, ByteRange::wholeFile()));
    EXPECT_TRUE(files.close(one));
    EXPECT_TRUE(files.tryLock(two, LockKind::exclusive, ByteRange::wholeFile()));
    EXPECT_TRUE(files.close(two));
}

// The file shrinks behind an open handle, and a batch of records is then written through it.
// Records go in order up to the first that would pass the current end; that one is refused, and
// those after it are not tried.
TEST(WindowsFileAccess, RecordWritesPastAShortenedEndAreRefused) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", Bytes(100, 1));
    FileAccess& files = dir.access();
    const FileHandle file = handleOf(files.open("TWPLAN.DAT", OpenMode::readWrite));
    ASSERT_NE(file, kNoFile);
    {
        // Another program cuts the file to 50 bytes.
        const OtherHolder other(dir.at("TWPLAN.DAT"), kShareAll);
        ASSERT_TRUE(other.held());
        LARGE_INTEGER end{};
        end.QuadPart = 50;
        // SetEndOfFile cuts at the handle's current position, so the position has to be moved to
        // 50 first.
        ASSERT_TRUE(::SetFilePointerEx(other.handle(), end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(other.handle()));
    }
    const std::uint8_t bytes[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    // Offset, bytes, length. The first record covers 40 to 49 and just fits in 50 bytes; the
    // second would run from 45 to 54; the third would fit, but follows the refused one.
    const std::vector<RecordWrite> writes = {{40, bytes, 10}, {45, bytes, 10}, {0, bytes, 1}};
    const RecordsWritten written = files.writeRecords(file, writes);
    EXPECT_EQ(written.count, 1u);
    ASSERT_TRUE(written.failure);
    EXPECT_EQ(written.failure->kind, FailureKind::pastEnd);
    EXPECT_EQ(written.failure->file, "TWPLAN.DAT");
    // A plain write at 45 would have stretched the file to 55 bytes.
    EXPECT_EQ(files.status(file)->size, 50) << "the file was lengthened";
    EXPECT_TRUE(files.close(file));
    Bytes expected(50, 1);
    // Bytes 0 to 39 keep their 1 and 40 to 49 hold the first record's 9. Byte 0 still being 1
    // shows that the third record was left out.
    std::fill(expected.begin() + 40, expected.end(), 9);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), expected);
}

// Gives one file two names, then puts a new file under the first. Identity must go with the file:
// equal under both names and through a handle, and different once the name leads to another file.
TEST(WindowsFileAccess, AFilesIdentityIsTheSameUnderEveryName) {
    GameDirectory dir;
    dir.writeFile("ZORVELIX.DAT", Bytes(30, 0));
    FileAccess& files = dir.access();
    const FileHandle regens = handleOf(files.open("ZORVELIX.DAT", OpenMode::read));
    ASSERT_NE(regens, kNoFile);
    const FileResult<> linked = files.link(regens, "ZORVELIX.BAK");
    ASSERT_TRUE(linked) << linked.failure();
    EXPECT_TRUE(files.close(regens));
    const FileResult<FileStatus> first = files.statusOf("ZORVELIX.DAT");
    const FileResult<FileStatus> second = files.statusOf("zorvelix.bak");
    ASSERT_TRUE(first && second);
    // Makes sure that a file number was filled in; two numbers left at zero would be equal as
    // well.
    EXPECT_NE(first->inode, 0u);
    EXPECT_TRUE(first->sameFileAs(*second));
    const FileHandle file = handleOf(files.open("ZORVELIX.BAK", OpenMode::read));
    ASSERT_NE(file, kNoFile);
    EXPECT_TRUE(files.status(file)->sameFileAs(*first));
    EXPECT_TRUE(files.close(file));
    // A file put in its place is another.
    dir.writeFile("ZORVELIX.TMP", Bytes(30, 0));
    // The target may be replaced here because each handle on it has been closed by now.
    ASSERT_TRUE(files.rename("ZORVELIX.TMP", "ZORVELIX.DAT"));
    // `first` was taken before the rename and still describes the old file, which lives on under
    // ZORVELIX.BAK.
    EXPECT_FALSE(files.statusOf("ZORVELIX.DAT")->sameFileAs(*first));
    EXPECT_TRUE(files.statusOf("ZORVELIX.BAK")->sameFileAs(*first));
}

TEST(WindowsFileAccess, ReadGoesOnFromItsOwnPosition) {
    GameDirectory dir;
    dir.writeFile("NAMES", Bytes{1, 2, 3, 4, 5});
    FileAccess& files = dir.access();
    const FileHandle file = handleOf(files.open("NAMES", OpenMode::read));
    ASSERT_NE(file, kNoFile);
    std::uint8_t bytes[3] = {};
    // Moves the position from 0 to 2. The fallback of 9 is a count none of these reads can give,
    // so a failure is not mistaken for the 0 that marks the end.
    EXPECT_EQ(files.read(file, bytes, 2).valueOr(9), 2u);
    EXPECT_EQ(files.readAt(file, bytes, 1, 4).valueOr(9), 1u) << "a read at an offset moves no position";
    // Continues at position 2 and gets 3, 4 and 5. Had readAt moved the position past offset 4,
    // nothing would have been left to read.
    EXPECT_EQ(files.read(file, bytes, 3).valueOr(9), 3u);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(files.read(file, bytes, 3).valueOr(9), 0u) << "the end";
    EXPECT_TRUE(files.close(file));
    // The end of the file is a success with a count of 0, whereas a closed handle is a failure
    // with a code of its own.
    const FileResult<std::size_t> closed = files.read(file, bytes, 1);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.failure().code, static_cast<int>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(systemReason(closed.failure()), "Bad file descriptor");
}

// Opening a device is refused, yet asking for its status works and reports the kind `other`, so a
// caller can tell a device from a missing name.
TEST(WindowsFileAccess, DevicesAreNoFilesAndAreNeverWaitedOn) {
    GameDirectory dir;
    FileAccess& files = dir.access();
    for (const char* device : {"NUL", "\\\\.\\NUL"}) {
        EXPECT_EQ(failureKind(files.open(device, OpenMode::read)), FailureKind::notRegular) << device;
        EXPECT_EQ(files.statusOf(device)->kind, FileKind::other) << device;
    }
    // The console, where there is one, is a device as well.
    EXPECT_FALSE(files.open("CON", OpenMode::readWrite));
}

TEST(WindowsFileAccess, NamesInUtf8AndLongPathsWork) {
    GameDirectory dir;
    FileAccess& files = dir.access();
    // Holds a two-byte and a three-byte UTF-8 sequence and a space. The listing below must give
    // back the same bytes, so the name has to survive the way to UTF-16 and back.
    const std::string name = "Pl\xC3\xA1net \xE2\x98\x85.dat";
    const FileResult<FileHandle> made = files.open(name, OpenMode::createNew);
    ASSERT_TRUE(made) << made.failure();
    EXPECT_TRUE(files.close(*made));
    EXPECT_EQ(files.listDirectory("").valueOr({}), std::vector<std::string>{name});
    // A name that is no UTF-8 is said so, naming it.
    const FileResult<FileHandle> notUtf8 = files.open("\xC3(", OpenMode::createNew);
    // 0xC3 opens a two-byte sequence and '(' can't continue it, so the name has no UTF-16 form.
    // The failure still carries the raw bytes as they were given.
    ASSERT_FALSE(notUtf8);
    EXPECT_EQ(notUtf8.failure().file, "\xC3(");
    EXPECT_EQ(systemReason(notUtf8.failure()), "Invalid or incomplete multibyte or wide character");
    EXPECT_TRUE(dir.exists(name));

    // A folder deeper than MAX_PATH characters.
    std::string deep;
    // Twelve folders with names of 30 letters and 11 slashes between them make 371 characters,
    // before the directory's own path is added. create_directory makes one level at a time, so
    // each is made as the path grows.
    for (int level = 0; level < 12; ++level) {
        deep += (level == 0 ? "" : "/") + std::string(30, static_cast<char>('a' + level));
        std::filesystem::create_directory(std::filesystem::path(wide(dir.at(deep))));
    }
    // MAX_PATH is 260, so this guards the purpose of the test should the depth or the name length
    // be changed.
    ASSERT_GT(dir.at(deep).size(), 300u);
    const std::string file = deep + "/ZORVELIX.DAT";
    const FileResult<FileHandle> longOne = files.open(file, OpenMode::replace);
    ASSERT_TRUE(longOne) << longOne.failure();
    EXPECT_EQ(files.writeAt(*longOne, "x", 1, 0).valueOr(0), 1u);
    EXPECT_TRUE(files.close(*longOne));
    // Both names are over the limit, so each side of the rename must take long paths, not just the
    // open.
    const FileResult<> renamed = files.rename(file, deep + "/ZORVELIX.BAK");
    EXPECT_TRUE(renamed) << renamed.failure();
    EXPECT_EQ(files.listDirectory(deep).valueOr({}), std::vector<std::string>{"ZORVELIX.BAK"});
    EXPECT_EQ(files.statusOf(dir.at(deep + "/ZORVELIX.BAK"))->size, 1) << "an absolute name";
}

// The folder is moved with the same call twice, inside and after the lifetime of the file access.
// The first must fail and the second succeed, which ties the refusal to the object and not to the
// folder.
TEST(WindowsFileAccess, TheDirectoryCannotBeRenamedAwayWhileItIsUsed) {
    GameDirectory outer;
    const std::string inside = outer.at("GAME");
    ASSERT_TRUE(std::filesystem::create_directory(wide(inside)));
    {
        WindowsFileAccess files(inside);
        ASSERT_TRUE(files.isOpen());
        EXPECT_FALSE(::MoveFileExW(wide(inside).c_str(), wide(outer.at("MOVED")).c_str(), 0));
        const FileResult<FileHandle> made = files.open("TWPLAN.DAT", OpenMode::createNew);
        EXPECT_TRUE(made) << "files are made inside it all the same";
        // Closed before the removal and before the block ends, so no open file inside the folder
        // can affect the move that follows.
        if (made) (void)files.close(*made);
        EXPECT_TRUE(files.remove("TWPLAN.DAT"));
    }
    EXPECT_TRUE(::MoveFileExW(wide(inside).c_str(), wide(outer.at("MOVED")).c_str(), 0));
}

// Anything but a regular file is refused at once as a list of names: a
// folder, a device that never ends.
TEST(WindowsFileAccess, OnlyARegularFileOpensAsAListOfNames) {
    GameDirectory dir;
    ASSERT_TRUE(std::filesystem::create_directory(wide(dir.at("folder"))));
    for (const char* name : {"folder", "NUL", "CON", "missing"}) {
        // The list is a temporary and gone after each check. A missing name is among them, so it
        // must come out as not open too, not as an empty list.
        EXPECT_FALSE(ListFile(dir.access(), name).isOpen()) << name;
    }
    dir.writeText("names", "Vega\r\n");
    // Opened under another case than it was written in, so a list's name is matched as other
    // files' names are.
    EXPECT_TRUE(ListFile(dir.access(), "NAMES").isOpen());
}

// Each Win32 error code the file access meets becomes a kind, made in one
// place; its reason is worded as on every system, and the failure names its
// file and keeps the system's code.
TEST(WindowsErrors, BecomeKindsWithTheTextsOfEverySystem) {
    // Six codes share the kind `other` with six different texts, so the kind alone can't give the
    // reason; the code must be kept for it. ERROR_LOCK_VIOLATION is a permission failure in this
    // table, while a tryLock refused by another handle is expected as heldByAnother in the tests
    // above.
    const struct {
        DWORD error;
        FailureKind kind;
        const char* reason;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, FailureKind::notFound, "No such file or directory"},
        {ERROR_PATH_NOT_FOUND, FailureKind::notFound, "No such file or directory"},
        {ERROR_ACCESS_DENIED, FailureKind::permission, "Permission denied"},
        {ERROR_LOCK_VIOLATION, FailureKind::permission, "Permission denied"},
        {ERROR_SHARING_VIOLATION, FailureKind::busy, "Device or resource busy"},
        {ERROR_FILE_EXISTS, FailureKind::exists, "File exists"},
        {ERROR_ALREADY_EXISTS, FailureKind::exists, "File exists"},
        {ERROR_DISK_FULL, FailureKind::noSpace, "No space left on device"},
        {ERROR_HANDLE_DISK_FULL, FailureKind::noSpace, "No space left on device"},
        {ERROR_WRITE_PROTECT, FailureKind::readOnly, "Read-only file system"},
        {ERROR_NOT_SUPPORTED, FailureKind::notSupported, "Operation not supported"},
        {ERROR_INVALID_FUNCTION, FailureKind::notSupported, "Operation not supported"},
        {ERROR_FILENAME_EXCED_RANGE, FailureKind::nameTooLong, "File name too long"},
        {ERROR_DIRECTORY, FailureKind::notDirectory, "Not a directory"},
        {ERROR_PRIVILEGE_NOT_HELD, FailureKind::notPermitted, "Operation not permitted"},
        {ERROR_CANT_RESOLVE_FILENAME, FailureKind::loop, "Too many levels of symbolic links"},
        {ERROR_CRC, FailureKind::io, "Input/output error"},
        {ERROR_NETNAME_DELETED, FailureKind::io, "Input/output error"},
        {ERROR_NOT_SAME_DEVICE, FailureKind::other, "Invalid cross-device link"},
        {ERROR_NOT_LOCKED, FailureKind::other, "No locks available"},
        {ERROR_INVALID_PARAMETER, FailureKind::other, "Invalid argument"},
        {ERROR_TOO_MANY_OPEN_FILES, FailureKind::other, "Too many open files"},
        {ERROR_INVALID_HANDLE, FailureKind::other, "Bad file descriptor"},
        {ERROR_NOT_ENOUGH_MEMORY, FailureKind::other, "Cannot allocate memory"},
    };
    for (const auto& c : cases) {
        const FileFailure failure = failureOfWindowsError(c.error, "TWPLAN.DAT");
        EXPECT_EQ(failure.kind, c.kind) << c.error;
        EXPECT_EQ(failure.code, static_cast<int>(c.error));
        EXPECT_EQ(failure.file, "TWPLAN.DAT");
        EXPECT_EQ(systemReason(failure), c.reason) << c.error;
    }
    // What GetLastError() holds when the failure is made.
    ::SetLastError(ERROR_DISK_FULL);
    // Must come straight after SetLastError: the value is one per thread, and another system call
    // in between could replace it.
    const FileFailure last = lastFailure("KESTRUM.RPT");
    EXPECT_EQ(last.kind, FailureKind::noSpace);
    EXPECT_EQ(last.file, "KESTRUM.RPT");
}

}  // namespace

namespace {

// Where the system lets this account make symbolic links (Windows asks for a
// privilege or developer mode; wine 8 answers success and makes none).
bool symbolicLink(const std::string& target, const std::string& link) {
    ::CreateSymbolicLinkW(wide(link).c_str(), wide(target).c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    // Judges by what is on disk and not by the call's answer. GetFileAttributesW describes the
    // link itself, not its target. INVALID_FILE_ATTRIBUTES has all bits set, so without the first
    // test a link that was not made would seem to have the reparse flag.
    const DWORD attributes = ::GetFileAttributesW(wide(link).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Covers links to a file inside the directory, to one outside it and to nothing, with plain and
// missing names for comparison. The first link also tells whether the account can make links at
// all; if not, the test is skipped.
TEST(WindowsFileAccess, LinksAreFollowedToTheFileTheyLeadTo) {
    GameDirectory dir;
    GameDirectory elsewhere;
    ASSERT_TRUE(std::filesystem::create_directory(wide(dir.at("SETTINGS"))));
    dir.writeFile("SETTINGS/REAL.DAT", Bytes(30, 0));
    elsewhere.writeFile("FAR.DAT", Bytes(30, 0));
    if (!symbolicLink(dir.at("SETTINGS/REAL.DAT"), dir.at("ZORVELIX.DAT"))) {
        GTEST_SKIP() << "no symbolic links for this account";
    }
    FileAccess& files = dir.access();
    // A target inside the directory comes back relative to it and with '/', in the form the other
    // calls take.
    EXPECT_EQ(files.followLinks("ZORVELIX.DAT").valueOr(""), "SETTINGS/REAL.DAT");
    EXPECT_EQ(files.followLinks("SETTINGS/REAL.DAT").valueOr(""), "SETTINGS/REAL.DAT");
    // A name with nothing behind it is returned as it stands, so a file yet to be made can be
    // passed through; a link whose target is gone is a failure instead, as shown below.
    EXPECT_EQ(files.followLinks("MISSING.DAT").valueOr(""), "MISSING.DAT");

    // Outside the directory: an absolute name, whose folder the store finds
    // at its last '/'.
    ASSERT_TRUE(symbolicLink(elsewhere.at("FAR.DAT"), dir.at("KESTRUM.RPT")));
    const FileResult<std::string> outside = files.followLinks("KESTRUM.RPT");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->substr(outside->rfind('/') + 1), "FAR.DAT") << *outside;
    // Compared by identity, since the same file may be spelled in different ways in an absolute
    // path.
    EXPECT_TRUE(files.statusOf(*outside)->sameFileAs(*files.statusOf(elsewhere.at("FAR.DAT")))) << *outside;

    // One that leads nowhere.
    ASSERT_TRUE(symbolicLink(dir.at("GONE.DAT"), dir.at("BROKEN.DAT")));
    EXPECT_EQ(failureKind(files.followLinks("BROKEN.DAT")), FailureKind::notFound);
    // The failure names the link that was asked about, not the missing target it leads to.
    EXPECT_EQ(failedFile(files.followLinks("BROKEN.DAT")), "BROKEN.DAT");

    // A replacement never goes through a link.
    EXPECT_EQ(failureKind(files.open("ZORVELIX.DAT", OpenMode::replace)), FailureKind::loop);
    // The refusal must come before anything is emptied: the file behind the link still has its 30
    // bytes.
    EXPECT_EQ(dir.readFile("SETTINGS/REAL.DAT"), Bytes(30, 0));
}

}  // namespace
