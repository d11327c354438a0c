#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>

#include "platform/file_access.h"
#include "support/faulty_file_access.h"
#include "support/game_dir.h"

using namespace orbitrant;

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

TEST_P(ResolveFileNameTest, PicksTheEntryToOpen) {
    for (const std::string& name : GetParam().present) {
        dir.writeText(name, "x");
    }
    EXPECT_EQ(resolveFileName("TWPLAN.DAT"), GetParam().expected);
}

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
    [](const ::testing::TestParamInfo<ResolveCase>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            c = c == ' ' ? '_' : c;
        }
        return name;
    });

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.writeFile("DATA.BIN", Bytes(100, 0));
        fd = posixFileAccess().open("DATA.BIN", O_RDWR, 0);
        ASSERT_GE(fd, 0);
        for (std::size_t i = 0; i < source.size(); ++i) {
            source[i] = static_cast<std::uint8_t>(i + 1);
        }
    }
    void TearDown() override { posixFileAccess().close(fd); }

    GameDirectory dir;
    int fd = -1;
    Bytes source = Bytes(40);
};

TEST_F(TransferTest, ShortTransfersAreContinued) {
    FaultyFileAccess files;
    files.shortenCall(FileOperation::writeAt, 1, 7);
    files.shortenCall(FileOperation::writeAt, 2, 1);
    ASSERT_TRUE(writeFully(fd, source.data(), source.size(), 30));
    EXPECT_EQ(files.calls(FileOperation::writeAt), 3);

    files.shortenCall(FileOperation::readAt, 1, 3);
    Bytes back(40);
    ASSERT_TRUE(readFully(fd, back.data(), back.size(), 30));
    EXPECT_EQ(back, source);
    const Bytes file = dir.readFile("DATA.BIN");
    EXPECT_EQ(file.size(), 100u);
    EXPECT_EQ(Bytes(file.begin() + 30, file.begin() + 70), source);
}

TEST_F(TransferTest, InterruptedCallsAreRetried) {
    FaultyFileAccess files;
    files.failCall(FileOperation::writeAt, 1, "", EINTR);
    files.failCall(FileOperation::readAt, 1, "", EINTR);
    EXPECT_TRUE(writeFully(fd, source.data(), source.size(), 0));
    Bytes back(40);
    EXPECT_TRUE(readFully(fd, back.data(), back.size(), 0));
    EXPECT_EQ(back, source);
}

TEST_F(TransferTest, ErrorsAndEmptyTransfersEndTheLoop) {
    {
        FaultyFileAccess files;
        files.failCall(FileOperation::writeAt, 2);
        files.shortenCall(FileOperation::writeAt, 1, 5);
        EXPECT_FALSE(writeFully(fd, source.data(), source.size(), 0));
        EXPECT_EQ(files.calls(FileOperation::writeAt), 2);
    }
    {
        FaultyFileAccess files;
        files.shortenCall(FileOperation::writeAt, 1, 0);
        EXPECT_FALSE(writeFully(fd, source.data(), source.size(), 0));
        EXPECT_EQ(files.calls(FileOperation::writeAt), 1);
    }
    Bytes back(40);
    EXPECT_FALSE(readFully(fd, back.data(), back.size(), 80));  // only 20 bytes there
}

TEST(SignalHoldTest, BlocksEndingSignalsAndRestoresTheMask) {
    sigset_t before;
    ASSERT_EQ(sigprocmask(SIG_SETMASK, nullptr, &before), 0);
    ASSERT_EQ(sigismember(&before, SIGINT), 0);
    {
        const SignalHold hold;
        sigset_t during;
        ASSERT_EQ(sigprocmask(SIG_SETMASK, nullptr, &during), 0);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
            EXPECT_EQ(sigismember(&during, signal), 1) << signal;
        }
    }
    sigset_t after;
    ASSERT_EQ(sigprocmask(SIG_SETMASK, nullptr, &after), 0);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
        EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
    }
}
