/*
 * Checks the file layer in three parts: how a game file's name is matched to a directory entry,
 * how whole transfers are made out of partial calls, and how the POSIX access treats names, links,
 * permissions and directories. The transfer tests put a FaultyFileAccess before the real one,
 * which shortens or fails a chosen call and counts them, so they see the retry loop as well as its
 * result. The POSIX tests arrange links, modes and owners by direct system calls and then look at
 * them through the access. One more test reads the process's signal mask before, during and after
 * a SignalHold. Files are made in GameDirectory objects that belong to the single test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>

#include "platform/file_access.h"
#include "platform/posix/file_access.h"
#include "platform/signal_hold.h"
#include "support/faulty_file_access.h"
#include "support/failures.h"
#include "support/game_dir.h"
#include "support/test_names.h"

using namespace orbitrant;

// The files put in the directory and the name that a request for TWPLAN.DAT must then give.
struct ResolveCase {
    const char* what;
    std::vector<std::string> present;
    std::string expected;
};

void PrintTo(const ResolveCase& c, std::ostream* out) { *out << c.what; }

class ResolveFileNameTest : public ::testing::TestWithParam<ResolveCase> {
protected:
    GameDirectory dir;
};

// The contents do not matter, since the choice is made by name; the requested name is the same in
// every case, and the directory is what varies.
TEST_P(ResolveFileNameTest, PicksTheEntryToOpen) {
    for (const std::string& name : GetParam().present) {
        dir.writeText(name, "x");
    }
    EXPECT_EQ(resolveFileName(dir.access(), "TWPLAN.DAT"), GetParam().expected);
}

// An exact match wins, then the first in byte order among names that differ in case alone:
// "TwPlan.dat" comes before "twplan.dat" because 'T' is 84 and 't' is 116. Without a match the
// requested name comes back as it is, so a caller still has a name to open or create. A longer or
// shorter name is no match.
INSTANTIATE_TEST_SUITE_P(
    FileAccess, ResolveFileNameTest,
    ::testing::Values(ResolveCase{"none", {}, "TWPLAN.DAT"},
                      ResolveCase{"upper", {"TWPLAN.DAT"}, "TWPLAN.DAT"},
                      ResolveCase{"lower", {"twplan.dat"}, "twplan.dat"},
                      ResolveCase{"mixed", {"TwPlan.Dat"}, "TwPlan.Dat"},
                      ResolveCase{"upper wins", {"twplan.dat", "TWPLAN.DAT"}, "TWPLAN.DAT"},
                      ResolveCase{"first sorted", {"twplan.dat", "TwPlan.dat"}, "TwPlan.dat"},
                      ResolveCase{"similar names only", {"TWPLAN.DA", "XTWPLAN.DAT", "TWPLAN.DAT.BAK"},
                                  "TWPLAN.DAT"}),
    NamedBy<&ResolveCase::what>());

class TransferTest : public ::testing::Test {
protected:
    // The file is 100 zero bytes and the source counts from 1 to 40, so a byte that was not
    // written, or one written to the wrong place, differs from what is expected.
    void SetUp() override {
        dir.writeFile("DATA.BIN", Bytes(100, 0));
        fd = handleOf(dir.access().open("DATA.BIN", OpenMode::readWrite));
        ASSERT_NE(fd, kNoFile);
        for (std::size_t i = 0; i < source.size(); ++i) {
            source[i] = static_cast<std::uint8_t>(i + 1);
        }
    }
    void TearDown() override { EXPECT_TRUE(dir.access().close(fd)); }

    GameDirectory dir;
    FileHandle fd = kNoFile;
    Bytes source = Bytes(40);
};

// Each next call must go on where the last one stopped, in the buffer and in the file alike. Of 40
// bytes from offset 30, the first call writes 7 (30 to 36), the second 1 (37), and the third the
// remaining 32 (38 to 69), hence three calls.
TEST_F(TransferTest, ShortTransfersAreContinued) {
    FaultyFileAccess files(dir.access());
    files.shortenCall(FileOperation::writeAt, 1, 7);
    files.shortenCall(FileOperation::writeAt, 2, 1);
    ASSERT_TRUE(writeFully(files, fd, source.data(), source.size(), 30));
    EXPECT_EQ(files.calls(FileOperation::writeAt), 3);

    // The read is cut after 3 bytes and must fetch the other 37 from offset 33.
    files.shortenCall(FileOperation::readAt, 1, 3);
    Bytes back(40);
    ASSERT_TRUE(readFully(files, fd, back.data(), back.size(), 30));
    EXPECT_EQ(back, source);
    const Bytes file = dir.readFile("DATA.BIN");
    // The transfer stays within the file, so the length must not change.
    EXPECT_EQ(file.size(), 100u);
    EXPECT_EQ(Bytes(file.begin() + 30, file.begin() + 70), source);
}

// An interrupted call has moved nothing, so it is made again with the same bytes and offset, and
// the caller never hears of it. The first call of each kind is the one that fails.
TEST_F(TransferTest, InterruptedCallsAreRetried) {
    FaultyFileAccess files(dir.access());
    files.failCall(FileOperation::writeAt, 1, "", FailureKind::interrupted);
    files.failCall(FileOperation::readAt, 1, "", FailureKind::interrupted);
    EXPECT_TRUE(writeFully(files, fd, source.data(), source.size(), 0));
    Bytes back(40);
    EXPECT_TRUE(readFully(files, fd, back.data(), back.size(), 0));
    EXPECT_EQ(back, source);
}

TEST_F(TransferTest, ErrorsAndEmptyTransfersEndTheLoop) {
    {
        // Each block has its own wrapper, so that calls are numbered and counted from the start
        // again.
        FaultyFileAccess files(dir.access());
        // The second call fails after 5 bytes have gone out. The caller gets that call's own
        // failure, not a partial success, and the count of 2 shows that no further attempt is
        // made.
        files.failCall(FileOperation::writeAt, 2, "", FailureKind::noSpace);
        files.shortenCall(FileOperation::writeAt, 1, 5);
        const FileResult<> written = writeFully(files, fd, source.data(), source.size(), 0);
        EXPECT_EQ(failureKind(written), FailureKind::noSpace) << "the failure of the call";
        EXPECT_EQ(failedFile(written), "DATA.BIN");
        EXPECT_EQ(files.calls(FileOperation::writeAt), 2);
    }
    {
        FaultyFileAccess files(dir.access());
        // A write that reports success but moves 0 bytes would keep the loop going for ever if it
        // were simply continued, so it ends as an io failure after the one call.
        files.shortenCall(FileOperation::writeAt, 1, 0);
        const FileResult<> written = writeFully(files, fd, source.data(), source.size(), 0);
        EXPECT_EQ(failureKind(written), FailureKind::io) << "a write that moves nothing";
        EXPECT_EQ(failedFile(written), "DATA.BIN");
        EXPECT_EQ(files.calls(FileOperation::writeAt), 1);
    }
    Bytes back(40);
    // Bytes 80 to 119 are asked for and the file ends at 100, so the read comes up 20 short. That
    // is a failure and not a shorter success, so a caller need not check a length.
    const FileResult<> read = readFully(dir.access(), fd, back.data(), back.size(), 80);  // only 20 bytes there
    EXPECT_EQ(failureKind(read), FailureKind::pastEnd);
    EXPECT_EQ(failedFile(read), "DATA.BIN");
}

TEST(SignalHoldTest, BlocksEndingSignalsAndRestoresTheMask) {
    sigset_t before;
    // With no new set given, sigprocmask changes nothing and reports the present mask, whatever
    // its first argument.
    ASSERT_EQ(sigprocmask(SIG_SETMASK, nullptr, &before), 0);
    // SIGINT must be open to begin with, or finding it blocked later would say nothing about the
    // hold.
    ASSERT_EQ(sigismember(&before, SIGINT), 0);
    {
        // The hold lasts as long as this object; the end of the block restores the mask, so the
        // reading during it has to be taken inside.
        const SignalHold hold;
        sigset_t during;
        ASSERT_EQ(sigprocmask(SIG_SETMASK, nullptr, &during), 0);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
            EXPECT_EQ(sigismember(&during, signal), 1) << signal;
        }
    }
    sigset_t after;
    ASSERT_EQ(sigprocmask(SIG_SETMASK, nullptr, &after), 0);
    // Compared with the mask from before and not with "unblocked", since the process may have been
    // started with some of these signals blocked already.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
        EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
    }
}

// Every name is taken from the access's own directory, whatever the current
// directory is; an absolute name stands for itself.
TEST(PosixFileAccessTest, NamesAreTakenFromItsDirectory) {
    GameDirectory dir;
    GameDirectory elsewhere;
    dir.writeText("TWPLAN.DAT", "here");
    elsewhere.writeText("NAMES.TXT", "there");
    FileAccess& files = dir.access();

    ASSERT_TRUE(files.statusOf("TWPLAN.DAT"));
    EXPECT_EQ(files.statusOf("TWPLAN.DAT")->size, 4);
    EXPECT_EQ(failureKind(files.statusOf("NAMES.TXT")), FailureKind::notFound);
    const FileHandle absolute = handleOf(openRegularFile(files, elsewhere.at("NAMES.TXT"), OpenMode::read));
    ASSERT_NE(absolute, kNoFile);
    char text[5] = {};
    EXPECT_EQ(files.read(absolute, text, 5).valueOr(0), 5u);
    // The five letters fill the buffer and leave no terminating zero, so the length has to be
    // given.
    EXPECT_EQ(std::string(text, 5), "there");
    EXPECT_TRUE(files.close(absolute));

    const FileHandle made = handleOf(files.open("NEW.TMP", OpenMode::createNew));
    ASSERT_NE(made, kNoFile);
    EXPECT_EQ(failureKind(files.open("NEW.TMP", OpenMode::createNew)), FailureKind::exists);
    EXPECT_TRUE(files.rename("NEW.TMP", "NEW.DAT"));
    // The handle was opened as NEW.TMP, a name that is gone by now; the link works because the
    // handle still leads to the file.
    EXPECT_TRUE(files.link(made, "NEW.BAK")) << "the open file, by its handle, under a second name";
    EXPECT_TRUE(files.close(made));
    EXPECT_TRUE(files.statusOf("NEW.DAT")->sameFileAs(*files.statusOf("NEW.BAK")));
    // Removing one name leaves the file under the other, which is what makes a second name usable
    // as a backup.
    EXPECT_TRUE(files.remove("NEW.DAT"));
    EXPECT_TRUE(dir.exists("NEW.BAK"));
    EXPECT_FALSE(dir.exists("NEW.DAT"));
    EXPECT_TRUE(files.syncDirectory());

    // A directory is listed in no promised order, so the names are sorted before they are
    // compared.
    std::vector<std::string> names = files.listDirectory("").valueOr({});
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"NEW.BAK", "TWPLAN.DAT"}));
    EXPECT_EQ(files.listDirectory(elsewhere.path()).valueOr({}), std::vector<std::string>{"NAMES.TXT"});
    EXPECT_EQ(failureKind(files.listDirectory("MISSING")), FailureKind::notFound);
}

// A link is followed to the file itself, through links of links, each
// relative one taken beside its link; a link to a file not there yet leads
// to where that file goes.
TEST(PosixFileAccessTest, FollowsLinksToTheFileItself) {
    GameDirectory dir;
    GameDirectory elsewhere;
    elsewhere.writeText("KESTRUM.RPT", "old");
    ASSERT_EQ(::mkdir(elsewhere.at("sub").c_str(), 0755), 0);
    elsewhere.writeText("sub/ZORVELIX.DAT", "settings");
    ASSERT_EQ(::symlink(elsewhere.at("KESTRUM.RPT").c_str(), dir.at("KESTRUM.RPT").c_str()), 0);
    ASSERT_EQ(::symlink("sub/ZORVELIX.DAT", elsewhere.at("LINK").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.at("LINK").c_str(), dir.at("ZORVELIX.DAT").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", dir.at("BROKEN").c_str()), 0);
    // A link to itself has no end, so the walk must give up with a failure instead of going round
    // for ever.
    ASSERT_EQ(::symlink("LOOP", dir.at("LOOP").c_str()), 0);
    dir.writeText("PLAIN", "x");
    FileAccess& files = dir.access();
    EXPECT_EQ(files.followLinks("KESTRUM.RPT").valueOr(""), elsewhere.at("KESTRUM.RPT"));
    EXPECT_EQ(files.followLinks("ZORVELIX.DAT").valueOr(""), elsewhere.path() + "/sub/ZORVELIX.DAT");
    // A name that is no link comes back unchanged and is not made absolute; a missing one does
    // too, so a file can be created under it.
    EXPECT_EQ(files.followLinks("PLAIN").valueOr(""), "PLAIN");
    EXPECT_EQ(files.followLinks("MISSING").valueOr(""), "MISSING");
    // The relative target of a link in the access's own directory stays relative, and so is a name
    // that the same access can use.
    EXPECT_EQ(files.followLinks("BROKEN").valueOr(""), "nowhere");
    ASSERT_EQ(::symlink(elsewhere.at("new/KESTRUM.RPT").c_str(), dir.at("NEW").c_str()), 0);
    EXPECT_EQ(files.followLinks("NEW").valueOr(""), elsewhere.at("new/KESTRUM.RPT")) << "its folder missing too";
    EXPECT_EQ(failureKind(files.followLinks("LOOP")), FailureKind::loop);
}

// An entry's own status tells a link as a link, a broken one too; the status
// of a name is that of the file the link leads to.
TEST(PosixFileAccessTest, TellsAnEntryThatIsALinkFromTheFileItLeadsTo) {
    GameDirectory dir;
    dir.writeText("PLAIN", "x");
    ASSERT_EQ(::symlink("PLAIN", dir.at("LINK").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", dir.at("BROKEN").c_str()), 0);
    // A FIFO is neither a file, a directory nor a link. Its status is asked by name because
    // opening one for reading would wait for a writer.
    ASSERT_EQ(::mkfifo(dir.at("FIFO").c_str(), 0600), 0);
    FileAccess& files = dir.access();
    EXPECT_EQ(files.statusOfEntry("PLAIN")->kind, FileKind::regular);
    EXPECT_EQ(files.statusOfEntry("LINK")->kind, FileKind::symbolicLink);
    EXPECT_EQ(files.statusOf("LINK")->kind, FileKind::regular);
    // Following the link must end at the very file that PLAIN is, not just at some regular file.
    EXPECT_TRUE(files.statusOf("LINK")->sameFileAs(*files.statusOfEntry("PLAIN")));
    EXPECT_EQ(files.statusOfEntry("BROKEN")->kind, FileKind::symbolicLink);
    EXPECT_EQ(failureKind(files.statusOf("BROKEN")), FailureKind::notFound);
    EXPECT_EQ(files.statusOfEntry("FIFO")->kind, FileKind::other);
    EXPECT_EQ(failureKind(files.statusOfEntry("MISSING")), FailureKind::notFound);
}

// What stands under a name is never followed by an open of the entry itself,
// nor replaced by renameNew, a link that leads nowhere included.
TEST(PosixFileAccessTest, EntriesAreNeverFollowedOrReplaced) {
    GameDirectory dir;
    dir.writeText("PLAIN", "x");
    dir.writeText("FROM", "y");
    ASSERT_EQ(::symlink("PLAIN", dir.at("LINK").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", dir.at("BROKEN").c_str()), 0);
    FileAccess& files = dir.access();
    // The link leads to a good file, so an open that followed it would succeed; the loop failure
    // is how POSIX answers an open told not to follow a link (ELOOP).
    EXPECT_EQ(failureKind(files.open("LINK", OpenMode::readWriteEntry)), FailureKind::loop);
    // BROKEN has no file behind it, so a check that followed the link would take the name for
    // free; the entry itself is what counts.
    EXPECT_EQ(failureKind(files.renameNew("FROM", "BROKEN")), FailureKind::exists);
    EXPECT_EQ(failureKind(files.renameNew("FROM", "LINK")), FailureKind::exists);
    EXPECT_EQ(files.statusOfEntry("BROKEN")->kind, FileKind::symbolicLink);
    // Neither refusal may have had an effect: PLAIN was not written through the link, and FROM
    // still has its name.
    EXPECT_EQ(dir.readText("PLAIN"), "x");
    EXPECT_EQ(dir.readText("FROM"), "y");
}

// A file made by the program takes the planet file's read and write bits
// alone, whatever else that file carries; a second name never goes through a
// link that stands under it.
TEST(PosixFileAccessTest, MadeFilesTakeOnlyReadAndWriteBitsAndSecondNamesFollowNoLink) {
    GameDirectory dir;
    dir.writeText("LIKE", "x");
    ASSERT_EQ(::symlink("nowhere", dir.at("BROKEN").c_str()), 0);
    FileAccess& files = dir.access();
    // The result is the mode masked with 0666: 06755 loses its set-id and execute bits and leaves
    // 0644, 01777 loses the sticky bit and leaves 0666, and 0111 or 04000 has nothing to leave.
    const struct {
        mode_t like;
        mode_t made;
    } cases[] = {{06755, 0644}, {01777, 0666}, {0640, 0640}, {0111, 0}, {04000, 0}};
    for (const auto& c : cases) {
        // chmod sets the bits exactly, where a mode given at creation would be cut by the umask.
        ASSERT_EQ(::chmod(dir.at("LIKE").c_str(), c.like), 0);
        const FileHandle made = handleOf(files.open("MADE", OpenMode::createNew));
        ASSERT_NE(made, kNoFile);
        // The status of LIKE is read anew in each round, after its chmod, so the bits copied are
        // those of this case.
        EXPECT_TRUE(files.copyOwnership(made, *files.statusOf("LIKE")));
        EXPECT_EQ(files.status(made)->ownership.permissions, static_cast<std::uint32_t>(c.made)) << std::oct << c.like;
        // A link that leads nowhere still takes up the name; the check after the loop that
        // "nowhere" does not exist shows that nothing was made through it.
        EXPECT_EQ(failureKind(files.link(made, "BROKEN")), FailureKind::exists);
        EXPECT_TRUE(files.close(made));
        // The name must be free again, since createNew fails on a file that exists.
        ASSERT_TRUE(files.remove("MADE"));
    }
    EXPECT_EQ(files.statusOfEntry("BROKEN")->kind, FileKind::symbolicLink);
    EXPECT_FALSE(dir.exists("nowhere"));
}

// A second name that the system refuses is told apart from other failures:
// Linux answers EPERM for a file system without second names (as for a
// directory, which is how it is refused here), and the rebuild's backup is
// then a copy.
TEST(PosixFileAccessTest, ASecondNameRefusedIsNotSupported) {
    GameDirectory dir;
    ASSERT_EQ(::mkdir(dir.at("FOLDER").c_str(), 0755), 0);
    FileAccess& files = dir.access();
    // A directory opens for reading, which gives a valid handle that the system will not link, so
    // the refusal can be had without a special file system.
    const FileHandle folder = handleOf(files.open("FOLDER", OpenMode::read));
    ASSERT_NE(folder, kNoFile);
    const FileResult<> linked = files.link(folder, "SECOND");
    EXPECT_EQ(failureKind(linked), FailureKind::notSupported);
    // The failure names SECOND and not FOLDER, although the handle given is FOLDER's.
    EXPECT_EQ(failedFile(linked), "SECOND") << "the name being made";
    EXPECT_TRUE(files.close(folder));
}

// The running account trusts a file it owns that no one else may write.
TEST(PosixFileAccessTest, TrustsOnlyTheAccountsOwnFilesThatOthersCannotWrite) {
    GameDirectory dir;
    dir.writeText("FILE", "x");
    FileAccess& files = dir.access();
    // What others may read does not matter: 0644 is still the account's own. A write bit for the
    // group (0020) or for others (0002) is enough to lose that.
    const struct {
        mode_t mode;
        FileTrust trust;
    } cases[] = {{0600, FileTrust::own}, {0644, FileTrust::own}, {0620, FileTrust::writableByOthers},
                 {0602, FileTrust::writableByOthers}};
    for (const auto& c : cases) {
        ASSERT_EQ(::chmod(dir.at("FILE").c_str(), c.mode), 0);
        EXPECT_EQ(files.trustOf(*files.statusOf("FILE")), c.trust) << std::oct << c.mode;
    }
    // Only a privileged process can give a file away, so this part is left out in an ordinary run.
    // The mode is set back to 0600 first, which leaves the owner as the one reason for the answer.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(dir.at("FILE").c_str(), 0600), 0);
        ASSERT_EQ(::chown(dir.at("FILE").c_str(), 4242, 4242), 0);
        EXPECT_EQ(files.trustOf(*files.statusOf("FILE")), FileTrust::otherOwner);
    }
}

TEST(PosixFileAccessTest, ADirectoryIsOpenedAsChdirWouldEnterIt) {
    GameDirectory dir;
    dir.writeText("file", "x");
    ASSERT_EQ(::mkdir(dir.at("sub").c_str(), 0755), 0);
    // The result is a bare descriptor that the caller owns and has to close. The path is absolute,
    // so the starting directory has no bearing on it.
    const FileResult<int> opened = openDirectory(kCurrentDirectory, dir.at("sub"));
    ASSERT_TRUE(opened);
    ::close(*opened);
    EXPECT_EQ(failureKind(openDirectory(kCurrentDirectory, dir.at("file"))), FailureKind::notDirectory);
    EXPECT_EQ(failedFile(openDirectory(kCurrentDirectory, dir.at("file"))), dir.at("file"));
    EXPECT_EQ(failureKind(openDirectory(kCurrentDirectory, dir.at("missing"))), FailureKind::notFound);
    // An empty path is not taken to mean the current directory; it fails as chdir does with
    // ENOENT.
    EXPECT_EQ(failureKind(openDirectory(kCurrentDirectory, "")), FailureKind::notFound);
}
