// The -C directories entered on a POSIX system: each from the one before,
// without leaving the current directory, and the problem line of one that
// cannot be entered.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/directory_walk.h"
#include "platform/posix/game_directory.h"
#include "rules/status_texts.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

std::string currentDirectory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

// How the directories are opened: as chdir(2) would take each, or a name
// at a time with every link followed by hand, as root walks them.
enum class Way { wholeNames, nameByName };

// The directories opened, then entered as the running account: the
// descriptor, or the directory that could not be entered.
DirectoryResult<int> enter(Way way, const std::vector<std::string>& directories) {
    DirectoryResult<int> opened = DirectoryFailure{};
    if (way == Way::wholeNames) {
        opened = openDirectories(directories);
    } else {
        const Expected<int, WalkStopped> walked = walkToDirectories(directories, "the start");
        if (walked) {
            opened = *walked;
        } else if (walked.failure().directory) {
            opened = *walked.failure().directory;
        } else {
            ADD_FAILURE() << "a step refused: out of " << walked.failure().unsafe->folder;
            return DirectoryFailure{};
        }
    }
    if (!opened) return opened;
    if (const DirectoryResult<void> entered = mayEnter(*opened, directories); !entered) {
        ::close(*opened);
        return entered.failure();
    }
    return opened;
}

class EnterDirectories : public ::testing::TestWithParam<Way> {};

// The identity of a directory, by descriptor or by name.
std::pair<dev_t, ino_t> identityOf(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? std::pair(status.st_dev, status.st_ino) : std::pair(dev_t{}, ino_t{});
}
std::pair<dev_t, ino_t> identityOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? std::pair(status.st_dev, status.st_ino) : std::pair(dev_t{}, ino_t{});
}

// The directories are entered without leaving the current directory: the
// answer is the last one's descriptor.
TEST_P(EnterDirectories, EntersEachInTurnEachRelativeToTheOneBefore) {
    GameDirectory dir;
    ASSERT_EQ(::mkdir(dir.at("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.at("a/b").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("a/b", dir.at("to-b").c_str()), 0);
    ASSERT_EQ(::symlink((dir.path() + "/to-b/..").c_str(), dir.at("to-a").c_str()), 0);
    const std::string before = currentDirectory();
    struct Case {
        std::vector<std::string> directories;
        std::string expected;
    };
    const Case cases[] = {
        {{dir.path(), "a", "b"}, dir.path() + "/a/b"},
        {{dir.path() + "/a", "b", ".."}, dir.path() + "/a"},
        {{dir.path() + "/a", dir.path()}, dir.path()},
        {{}, before},
        {{"."}, before},
        // Links, relative and absolute, a link's ".." the directory above
        // where it led.
        {{dir.path(), "to-b"}, dir.path() + "/a/b"},
        {{dir.path() + "/to-a", "b"}, dir.path() + "/a/b"},
    };
    for (const Case& c : cases) {
        const DirectoryResult<int> entered = enter(GetParam(), c.directories);
        ASSERT_TRUE(entered) << c.expected << ": " << texts::cannotEnterLine(entered.failure());
        EXPECT_EQ(identityOf(*entered), identityOf(c.expected)) << c.expected;
        ::close(*entered);
        EXPECT_EQ(currentDirectory(), before);
    }
}

TEST_P(EnterDirectories, ADirectoryThatCannotBeEnteredIsOneLineNamingIt) {
    GameDirectory dir;
    dir.writeText("plain-file", "not a directory\n");
    ASSERT_EQ(::mkdir(dir.at("closed").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("loop", dir.at("loop").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", dir.at("dangling").c_str()), 0);
    const std::string before = currentDirectory();
    struct Case {
        std::vector<std::string> directories;
        std::string named;
        std::string reason;
    };
    std::vector<Case> cases = {
        {{dir.path(), "missing"}, "'missing'", "No such file or directory"},
        {{dir.path(), "plain-file"}, "'plain-file'", "Not a directory"},
        {{""}, "''", "No such file or directory"},
        {{dir.path(), ".", "gone", "."}, "'gone'", "No such file or directory"},
        {{dir.path(), "loop"}, "'loop'", "Too many levels of symbolic links"},
        {{dir.path(), "dangling"}, "'dangling'", "No such file or directory"},
    };
    // Without the right to search it, a directory is not entered (root may
    // search any).
    if (::geteuid() != 0) cases.push_back({{dir.path(), "closed"}, "'closed'", "Permission denied"});
    for (const Case& c : cases) {
        const DirectoryResult<int> entered = enter(GetParam(), c.directories);
        ASSERT_FALSE(entered) << c.named;
        EXPECT_FALSE(entered.failure().current);
        const std::string problem = texts::cannotEnterLine(entered.failure());
        EXPECT_EQ(problem.rfind("orbitrant: cannot enter the directory ", 0), 0u) << problem;
        EXPECT_NE(problem.find(c.named), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
        EXPECT_EQ(currentDirectory(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Posix, EnterDirectories, ::testing::Values(Way::wholeNames, Way::nameByName),
                         [](const auto& info) { return info.param == Way::wholeNames ? "WholeNames" : "NameByName"; });

}  // namespace
