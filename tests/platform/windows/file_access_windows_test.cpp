// What the Windows file access does that is Windows' own: names without
// regard to case, sharing with the game's handles, renames over open files,
// LockFileEx's ranges, identities, devices and long names.

#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "platform/windows/file_access.h"
#include "platform/windows/system_error.h"
#include "rules/list_file.h"
#include "store/file_replace.h"
#include "store/system_reason.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

std::wstring wide(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
}

// A handle of another program's (the game's, say), opened with the sharing
// it asks for; closed when it goes.
class OtherHolder {
public:
    OtherHolder(const std::string& path, DWORD sharing, DWORD access = GENERIC_READ | GENERIC_WRITE)
        : handle_(::CreateFileW(wide(path).c_str(), access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr)) {}
    ~OtherHolder() {
        if (held()) ::CloseHandle(handle_);
    }
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;

    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

TEST(WindowsFileAccess, NamesAreMatchedWithoutRegardToCase) {
    GameDirectory dir;
    dir.writeFile("target.dat", Bytes{1, 2, 3});
    FileAccess& files = dir.access();
    const FileHandle file = files.open("TARGET.DAT", OpenMode::read);
    ASSERT_NE(file, kNoFile) << systemReason(errno);
    const std::optional<FileStatus> opened = files.status(file);
    files.close(file);
    ASSERT_TRUE(opened);
    const std::optional<FileStatus> named = files.statusOf("Target.Dat");
    ASSERT_TRUE(named);
    EXPECT_TRUE(named->sameFileAs(*opened));
    EXPECT_EQ(named->size, 3);
    // The name as it is on disk, which messages show.
    EXPECT_EQ(resolveFileName(files, "TARGET.DAT"), "target.dat");
    EXPECT_EQ(files.open("TARGET.DAT", OpenMode::createNew), kNoFile);
    EXPECT_EQ(errno, EEXIST);
}

TEST(WindowsFileAccess, OpensBesideTheGamesHandleAndSaysWhenSharingIsRefused) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", Bytes(172, 0));
    FileAccess& files = dir.access();
    {
        // The game keeps its files open for reading and writing, sharing all.
        const OtherHolder game(dir.at("TWPLAN.DAT"), kShareAll);
        ASSERT_TRUE(game.held());
        const FileHandle file = files.open("TWPLAN.DAT", OpenMode::readWrite);
        ASSERT_NE(file, kNoFile) << systemReason(errno);
        const std::uint8_t byte = 7;
        EXPECT_EQ(files.writeAt(file, &byte, 1, 171), 1);
        files.close(file);
    }
    {
        // A holder that lets others read only: no writer may open it.
        const OtherHolder exclusive(dir.at("TWPLAN.DAT"), FILE_SHARE_READ, GENERIC_READ);
        ASSERT_TRUE(exclusive.held());
        errno = 0;
        EXPECT_EQ(files.open("TWPLAN.DAT", OpenMode::readWrite), kNoFile);
        EXPECT_EQ(errno, EBUSY);
        const FileHandle reading = files.open("TWPLAN.DAT", OpenMode::read);
        EXPECT_NE(reading, kNoFile) << "reading is shared";
        files.close(reading);
    }
    EXPECT_EQ(dir.readFile("TWPLAN.DAT")[171], 7);
}

TEST(WindowsFileAccess, OurOwnHandlesShareAsTheGamesDo) {
    GameDirectory dir;
    dir.writeFile("DATA", Bytes(10, 0));
    FileAccess& files = dir.access();
    const FileHandle one = files.open("DATA", OpenMode::readWrite);
    ASSERT_NE(one, kNoFile);
    // A program that asks for the file to itself is refused while we hold it.
    const OtherHolder alone(dir.at("DATA"), 0);
    EXPECT_FALSE(alone.held());
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // The game, sharing all, opens it.
    const OtherHolder game(dir.at("DATA"), kShareAll);
    EXPECT_TRUE(game.held());
    files.close(one);
}

TEST(WindowsFileAccess, ARenameOverAnOpenFileSaysItIsInUseAndKeepsIt) {
    GameDirectory dir;
    dir.writeFile("ZORVELIX.DAT", Bytes{1, 2, 3});
    dir.writeFile("ZORVELIX.TMP", Bytes{4, 5});
    FileAccess& files = dir.access();
    const FileHandle kept = files.open("ZORVELIX.DAT", OpenMode::readWrite);
    ASSERT_NE(kept, kNoFile);
    errno = 0;
    EXPECT_EQ(files.rename("ZORVELIX.TMP", "ZORVELIX.DAT"), -1);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(systemReason(errno), "Device or resource busy");
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), (Bytes{1, 2, 3}));
    EXPECT_TRUE(dir.exists("ZORVELIX.TMP"));

    // A whole replacement says the same, keeps the old file and removes
    // its temporary file.
    const std::optional<FileStatus> like = files.status(kept);
    ASSERT_TRUE(like);
    const std::optional<FileFailure> failure = replaceFile(
        files, TemporaryName{"", "ZORVELIX.", ".NEW"}, "ZORVELIX.DAT",
        [&](FileHandle fd) { return writeFully(files, fd, "new", 3, 0); }, *like);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->file, "ZORVELIX.DAT");
    EXPECT_EQ(failure->code, EBUSY);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), (Bytes{1, 2, 3}));
    for (const std::string& name : dir.access().listDirectory("")) {
        EXPECT_EQ(name.find(".NEW"), std::string::npos) << name << " was left";
    }

    files.close(kept);
    EXPECT_EQ(files.rename("ZORVELIX.TMP", "ZORVELIX.DAT"), 0) << systemReason(errno);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), (Bytes{4, 5}));
}

TEST(WindowsFileAccess, AFileOpenElsewhereMayBeRenamedAndRemovedItself) {
    GameDirectory dir;
    dir.writeFile("OLD", Bytes{1});
    FileAccess& files = dir.access();
    const FileHandle held = files.open("OLD", OpenMode::read);
    ASSERT_NE(held, kNoFile);
    EXPECT_EQ(files.link(held, "SECOND"), 0) << systemReason(errno);
    EXPECT_EQ(files.rename("OLD", "NEW"), 0) << systemReason(errno);
    EXPECT_EQ(files.remove("SECOND"), 0) << systemReason(errno);
    std::uint8_t byte = 0;
    EXPECT_EQ(files.readAt(held, &byte, 1, 0), 1);
    EXPECT_EQ(byte, 1);
    files.close(held);
    EXPECT_EQ(dir.readFile("NEW"), Bytes{1});
}

struct LockCase {
    const char* what;
    LockKind first;
    ByteRange firstRange;
    LockKind second;
    ByteRange secondRange;
    bool conflicts;
};

void PrintTo(const LockCase& c, std::ostream* out) { *out << c.what; }

class WindowsLocks : public ::testing::TestWithParam<LockCase> {};

TEST_P(WindowsLocks, OfTwoHandlesConflictAsLockFileExSays) {
    const LockCase& c = GetParam();
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", Bytes(1000, 0));
    FileAccess& files = dir.access();
    const FileHandle one = files.open("TWPLAN.DAT", OpenMode::readWrite);
    const FileHandle two = files.open("TWPLAN.DAT", OpenMode::readWrite);
    ASSERT_NE(one, kNoFile);
    ASSERT_NE(two, kNoFile);
    ASSERT_EQ(files.tryLock(one, c.first, c.firstRange), 0) << systemReason(errno);
    errno = 0;
    EXPECT_EQ(files.tryLock(two, c.second, c.secondRange), c.conflicts ? -1 : 0);
    if (c.conflicts) {
        EXPECT_EQ(errno, EAGAIN);
    } else {
        EXPECT_EQ(files.unlock(two, c.secondRange), 0);
    }
    EXPECT_EQ(files.unlock(one, c.firstRange), 0);
    EXPECT_EQ(files.tryLock(two, c.second, c.secondRange), 0) << "not free after the unlock";
    files.close(two);
    files.close(one);
}

constexpr std::int64_t kBeyond4G = (std::int64_t{1} << 36) + 4096;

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

TEST(WindowsFileAccess, AHandlesLocksAreKeptApartAndGivenBackWhole) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", Bytes(1000, 0));
    FileAccess& files = dir.access();
    const FileHandle one = files.open("TWPLAN.DAT", OpenMode::readWrite);
    const FileHandle two = files.open("TWPLAN.DAT", OpenMode::readWrite);
    ASSERT_EQ(files.tryLock(one, LockKind::exclusive, {0, 172}), 0);
    EXPECT_EQ(files.tryLock(one, LockKind::exclusive, {0, 172}), 0) << "the lock it holds";
    // No lock of one handle is turned into another in place.
    EXPECT_EQ(files.tryLock(one, LockKind::shared, {0, 172}), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(files.tryLock(one, LockKind::exclusive, {100, 172}), -1);
    EXPECT_EQ(errno, EINVAL);
    ASSERT_EQ(files.tryLock(one, LockKind::exclusive, {344, 172}), 0);
    // An unlock that would split a lock gives back none of it.
    EXPECT_EQ(files.unlock(one, {0, 100}), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(files.tryLock(two, LockKind::shared, {0, 1}), -1);
    // The whole file's unlock gives back every lock inside it.
    EXPECT_EQ(files.unlock(one, ByteRange::wholeFile()), 0);
    EXPECT_EQ(files.tryLock(two, LockKind::exclusive, ByteRange::wholeFile()), 0);
    EXPECT_EQ(files.unlock(two, ByteRange::wholeFile()), 0);
    // A closed handle's locks are free at once.
    ASSERT_EQ(files.tryLock(one, LockKind::exclusive, ByteRange::wholeFile()), 0);
    files.close(one);
    EXPECT_EQ(files.tryLock(two, LockKind::exclusive, ByteRange::wholeFile()), 0);
    files.close(two);
}

TEST(WindowsFileAccess, RecordWritesPastAShortenedEndAreRefused) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", Bytes(100, 1));
    FileAccess& files = dir.access();
    const FileHandle file = files.open("TWPLAN.DAT", OpenMode::readWrite);
    ASSERT_NE(file, kNoFile);
    {
        // Another program cuts the file to 50 bytes.
        const OtherHolder other(dir.at("TWPLAN.DAT"), kShareAll);
        ASSERT_TRUE(other.held());
        LARGE_INTEGER end{};
        end.QuadPart = 50;
        ASSERT_TRUE(::SetFilePointerEx(other.handle(), end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(other.handle()));
    }
    const std::uint8_t bytes[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    const std::vector<RecordWrite> writes = {{40, bytes, 10}, {45, bytes, 10}, {0, bytes, 1}};
    errno = 0;
    EXPECT_EQ(files.writeRecords(file, writes), 1u);
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(files.status(file)->size, 50) << "the file was lengthened";
    files.close(file);
    Bytes expected(50, 1);
    std::fill(expected.begin() + 40, expected.end(), 9);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), expected);
}

TEST(WindowsFileAccess, AFilesIdentityIsTheSameUnderEveryName) {
    GameDirectory dir;
    dir.writeFile("ZORVELIX.DAT", Bytes(30, 0));
    FileAccess& files = dir.access();
    const FileHandle settings = files.open("ZORVELIX.DAT", OpenMode::read);
    ASSERT_NE(settings, kNoFile);
    ASSERT_EQ(files.link(settings, "ZORVELIX.BAK"), 0) << systemReason(errno);
    files.close(settings);
    const std::optional<FileStatus> first = files.statusOf("ZORVELIX.DAT");
    const std::optional<FileStatus> second = files.statusOf("zorvelix.bak");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->inode, 0u);
    EXPECT_TRUE(first->sameFileAs(*second));
    const FileHandle file = files.open("ZORVELIX.BAK", OpenMode::read);
    ASSERT_NE(file, kNoFile);
    EXPECT_TRUE(files.status(file)->sameFileAs(*first));
    files.close(file);
    // A file put in its place is another.
    dir.writeFile("ZORVELIX.TMP", Bytes(30, 0));
    ASSERT_EQ(files.rename("ZORVELIX.TMP", "ZORVELIX.DAT"), 0) << systemReason(errno);
    EXPECT_FALSE(files.statusOf("ZORVELIX.DAT")->sameFileAs(*first));
    EXPECT_TRUE(files.statusOf("ZORVELIX.BAK")->sameFileAs(*first));
}

TEST(WindowsFileAccess, ReadGoesOnFromItsOwnPosition) {
    GameDirectory dir;
    dir.writeFile("NAMES", Bytes{1, 2, 3, 4, 5});
    FileAccess& files = dir.access();
    const FileHandle file = files.open("NAMES", OpenMode::read);
    ASSERT_NE(file, kNoFile);
    std::uint8_t bytes[3] = {};
    EXPECT_EQ(files.read(file, bytes, 2), 2);
    EXPECT_EQ(files.readAt(file, bytes, 1, 4), 1) << "a read at an offset moves no position";
    EXPECT_EQ(files.read(file, bytes, 3), 3);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(files.read(file, bytes, 3), 0) << "the end";
    files.close(file);
    EXPECT_EQ(files.read(file, bytes, 1), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(WindowsFileAccess, DevicesAreNoFilesAndAreNeverWaitedOn) {
    GameDirectory dir;
    FileAccess& files = dir.access();
    for (const char* device : {"NUL", "\\\\.\\NUL"}) {
        errno = 0;
        EXPECT_EQ(files.open(device, OpenMode::read), kNoFile) << device;
        EXPECT_EQ(errno, EINVAL) << device;
        EXPECT_EQ(files.statusOf(device)->kind, FileKind::other) << device;
    }
    // The console, where there is one, is a device as well.
    EXPECT_EQ(files.open("CON", OpenMode::readWrite), kNoFile);
}

TEST(WindowsFileAccess, NamesInUtf8AndLongPathsWork) {
    GameDirectory dir;
    FileAccess& files = dir.access();
    const std::string name = "Pl\xC3\xA1net \xE2\x98\x85.dat";
    const FileHandle made = files.open(name, OpenMode::createNew);
    ASSERT_NE(made, kNoFile) << systemReason(errno);
    files.close(made);
    EXPECT_EQ(files.listDirectory(""), std::vector<std::string>{name});
    EXPECT_TRUE(dir.exists(name));

    // A folder deeper than MAX_PATH characters.
    std::string deep;
    for (int level = 0; level < 12; ++level) {
        deep += (level == 0 ? "" : "/") + std::string(30, static_cast<char>('a' + level));
        std::filesystem::create_directory(std::filesystem::path(wide(dir.at(deep))));
    }
    ASSERT_GT(dir.at(deep).size(), 300u);
    const std::string file = deep + "/ZORVELIX.DAT";
    const FileHandle longOne = files.open(file, OpenMode::replace);
    ASSERT_NE(longOne, kNoFile) << systemReason(errno);
    EXPECT_EQ(files.writeAt(longOne, "x", 1, 0), 1);
    files.close(longOne);
    EXPECT_EQ(files.rename(file, deep + "/ZORVELIX.BAK"), 0) << systemReason(errno);
    EXPECT_EQ(files.listDirectory(deep), std::vector<std::string>{"ZORVELIX.BAK"});
    EXPECT_EQ(files.statusOf(dir.at(deep + "/ZORVELIX.BAK"))->size, 1) << "an absolute name";
}

TEST(WindowsFileAccess, TheDirectoryCannotBeRenamedAwayWhileItIsUsed) {
    GameDirectory outer;
    const std::string inside = outer.at("GAME");
    ASSERT_TRUE(std::filesystem::create_directory(wide(inside)));
    {
        WindowsFileAccess files(inside);
        ASSERT_TRUE(files.isOpen());
        EXPECT_FALSE(::MoveFileExW(wide(inside).c_str(), wide(outer.at("MOVED")).c_str(), 0));
        const FileHandle made = files.open("TWPLAN.DAT", OpenMode::createNew);
        EXPECT_NE(made, kNoFile) << "files are made inside it all the same";
        files.close(made);
        EXPECT_EQ(files.remove("TWPLAN.DAT"), 0);
    }
    EXPECT_TRUE(::MoveFileExW(wide(inside).c_str(), wide(outer.at("MOVED")).c_str(), 0));
}

// Anything but a regular file is refused at once as a list of names: a
// folder, a device that never ends.
TEST(WindowsFileAccess, OnlyARegularFileOpensAsAListOfNames) {
    GameDirectory dir;
    ASSERT_TRUE(std::filesystem::create_directory(wide(dir.at("folder"))));
    for (const char* name : {"folder", "NUL", "CON", "missing"}) {
        EXPECT_FALSE(ListFile(dir.access(), name).isOpen()) << name;
    }
    dir.writeText("names", "Vega\r\n");
    EXPECT_TRUE(ListFile(dir.access(), "NAMES").isOpen());
}

struct ErrorCase {
    DWORD error;
    int expected;
};

TEST(WindowsErrors, BecomeTheNearestErrnoWithTheTextsOfEverySystem) {
    const ErrorCase cases[] = {
        {ERROR_FILE_NOT_FOUND, ENOENT},     {ERROR_PATH_NOT_FOUND, ENOENT},     {ERROR_ACCESS_DENIED, EACCES},
        {ERROR_SHARING_VIOLATION, EBUSY},   {ERROR_LOCK_VIOLATION, EACCES},     {ERROR_FILE_EXISTS, EEXIST},
        {ERROR_ALREADY_EXISTS, EEXIST},     {ERROR_DISK_FULL, ENOSPC},          {ERROR_HANDLE_DISK_FULL, ENOSPC},
        {ERROR_WRITE_PROTECT, EROFS},       {ERROR_NOT_SAME_DEVICE, EXDEV},     {ERROR_NOT_SUPPORTED, ENOTSUP},
        {ERROR_INVALID_FUNCTION, ENOTSUP},  {ERROR_NOT_LOCKED, ENOLCK},         {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
        {ERROR_DIRECTORY, ENOTDIR},         {ERROR_INVALID_PARAMETER, EINVAL},  {ERROR_CRC, EIO},
        {ERROR_NETNAME_DELETED, EIO},       {ERROR_PRIVILEGE_NOT_HELD, EPERM},  {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(errnoFromWindowsError(c.error), c.expected) << c.error;
    // msvcrt words these otherwise; the program says them as everywhere.
    EXPECT_EQ(systemReason(EBUSY), "Device or resource busy");
    EXPECT_EQ(systemReason(ENOENT), "No such file or directory");
    EXPECT_EQ(systemReason(EACCES), "Permission denied");
    EXPECT_EQ(systemReason(ENOSPC), "No space left on device");
    EXPECT_EQ(systemReason(ENOTSUP), "Operation not supported");
}

}  // namespace

namespace {

// Where the system lets this account make symbolic links (Windows asks for a
// privilege or developer mode; wine 8 answers success and makes none).
bool symbolicLink(const std::string& target, const std::string& link) {
    ::CreateSymbolicLinkW(wide(link).c_str(), wide(target).c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD attributes = ::GetFileAttributesW(wide(link).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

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
    EXPECT_EQ(files.followLinks("ZORVELIX.DAT"), std::optional<std::string>("SETTINGS/REAL.DAT"));
    EXPECT_EQ(files.followLinks("SETTINGS/REAL.DAT"), std::optional<std::string>("SETTINGS/REAL.DAT"));
    EXPECT_EQ(files.followLinks("MISSING.DAT"), std::optional<std::string>("MISSING.DAT"));

    // Outside the directory: an absolute name, whose folder the store finds
    // at its last '/'.
    ASSERT_TRUE(symbolicLink(elsewhere.at("FAR.DAT"), dir.at("KESTRUM.RPT")));
    const std::optional<std::string> outside = files.followLinks("KESTRUM.RPT");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->substr(outside->rfind('/') + 1), "FAR.DAT") << *outside;
    EXPECT_TRUE(files.statusOf(*outside)->sameFileAs(*files.statusOf(elsewhere.at("FAR.DAT")))) << *outside;

    // One that leads nowhere.
    ASSERT_TRUE(symbolicLink(dir.at("GONE.DAT"), dir.at("BROKEN.DAT")));
    errno = 0;
    EXPECT_FALSE(files.followLinks("BROKEN.DAT"));
    EXPECT_EQ(errno, ENOENT);

    // A replacement never goes through a link.
    errno = 0;
    EXPECT_EQ(files.open("ZORVELIX.DAT", OpenMode::replace), kNoFile);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(dir.readFile("SETTINGS/REAL.DAT"), Bytes(30, 0));
}

}  // namespace
