// Root's walk to the game directory: which steps it takes, and what its
// refusal says.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/posix/directory_walk.h"

using namespace orbitrant;

namespace {

TEST(DirectoryWalk, RootStepsOutOfItsOwnDirectoriesOrWithinOneAccounts) {
    struct Case {
        std::uint32_t from;
        std::uint32_t to;
        bool safe;
    };
    const Case cases[] = {
        {0, 0, true},        {0, 1001, true},      {1001, 1001, true},
        {1001, 0, false},    {1001, 1002, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSafeStep(c.from, c.to), c.safe) << c.from << " to " << c.to;
}

// The way to mend it: root's directory on the way, another way in, or the
// account whose directory it is, where there is one to run as.
TEST(DirectoryWalk, TheRefusalSaysHowToMendIt) {
    struct Case {
        std::uint32_t to;
        std::string toName;
        bool toAnAccount;
        std::string mend;
    };
    const std::string ways = "make /srv/bbs root's, or give -C a way through root's directories";
    const Case cases[] = {
        {1001, "gameop", true, ways + ", or run Orbitrant as gameop"},
        {0, "root", true, ways},
        {4243, "user 4243", false, ways},
    };
    for (const Case& c : cases) {
        const UnsafeStep step{"/srv/bbs", 1002, c.to};
        EXPECT_EQ(unsafeStepLine(step, "/srv/bbs/tw2", "bbs", c.toName, c.toAnAccount),
                  "orbitrant: /srv/bbs/tw2: the way there leaves /srv/bbs, a directory of bbs's, for one of " +
                      c.toName + "'s; bbs could change where it leads, so root does not take it: " + c.mend +
                      "; nothing was done");
    }
}

}  // namespace
