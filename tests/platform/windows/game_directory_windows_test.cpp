// The game directory of a run on Windows: -C directories entered in turn,
// each from the one before, an absolute one starting anew.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/windows/game_directory.h"
#include "rules/status_texts.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

// Goes through u8string because a path built from a plain std::string on Windows is decoded in the
// ANSI code page, which would garble a UTF-8 name outside ASCII.
std::filesystem::path pathOf(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// Compares the directories themselves, so letter case and separators do not matter. With the
// error_code overload a name that does not exist gives false instead of an exception, and the
// caller's EXPECT reports it.
bool sameDirectory(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(pathOf(a), pathOf(b), error);
}

TEST(WindowsGameDirectory, EachDirectoryIsEnteredFromTheOneBefore) {
    GameDirectory dir;
    std::filesystem::create_directories(pathOf(dir.at("BBS/TW2")));
    // Traced: the test's directory, down to BBS, back up, down to BBS again, then TW2. Looking
    // each name up from the starting directory would miss TW2, which exists only inside BBS.
    const DirectoryResult<std::string> entered = enterDirectories({dir.path(), "BBS", "..", "BBS", "TW2"});
    ASSERT_TRUE(entered) << texts::cannotEnterLine(entered.failure());
    EXPECT_TRUE(sameDirectory(*entered, dir.at("BBS/TW2"))) << *entered;
    EXPECT_TRUE(pathOf(*entered).is_absolute()) << *entered;
    EXPECT_EQ(entered->find('/'), std::string::npos) << "a name as Windows writes it: " << *entered;

    // An absolute directory starts anew.
    const DirectoryResult<std::string> again = enterDirectories({dir.at("BBS/TW2"), "..", dir.at("BBS/TW2")});
    ASSERT_TRUE(again) << texts::cannotEnterLine(again.failure());
    EXPECT_TRUE(sameDirectory(*again, dir.at("BBS/TW2")));

    // None: the current directory.
    const DirectoryResult<std::string> current = enterDirectories({});
    ASSERT_TRUE(current) << texts::cannotEnterLine(current.failure());
    const std::u8string here = std::filesystem::current_path().u8string();
    EXPECT_TRUE(sameDirectory(*current, std::string(here.begin(), here.end()))) << *current;
}

struct Refusal {
    std::string name;  // relative to the test's directory
    std::string problem;
};

TEST(WindowsGameDirectory, OneThatCannotBeEnteredIsSaidAsOnEverySystem) {
    GameDirectory dir;
    dir.writeText("TWPLAN.DAT", "");
    // The reasons are worded as POSIX systems word them, not as Windows describes its own error
    // codes. The empty name is refused too, not taken for the current directory.
    const Refusal refusals[] = {
        {"missing", "orbitrant: cannot enter the directory 'missing': No such file or directory"},
        {"TWPLAN.DAT", "orbitrant: cannot enter the directory 'TWPLAN.DAT': Not a directory"},
        {"", "orbitrant: cannot enter the directory '': No such file or directory"},
    };
    for (const Refusal& refusal : refusals) {
        const DirectoryResult<std::string> entered = enterDirectories({dir.path(), refusal.name});
        ASSERT_FALSE(entered) << refusal.name;
        EXPECT_FALSE(entered.failure().current);
        // The name as it was passed, without the directory it was looked up in.
        EXPECT_EQ(entered.failure().failure.file, refusal.name);
        EXPECT_EQ(texts::cannotEnterLine(entered.failure()), refusal.problem);
    }
}

}  // namespace
