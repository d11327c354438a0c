// New files of the program's own: created new under a random name, never
// over what stands under a name already; names taken meanwhile are passed
// over, and any other failure is said at once.

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "store/new_file.h"
#include "support/memory_file_access.h"

using namespace orbitrant;

namespace {

// Answers the first `taken` creations with "exists", as if another program
// had put a file under each name first; then, or for every call, `error`.
class TakenNames final : public ForwardingFileAccess {
public:
    TakenNames(FileAccess& next, int taken, int error = 0) : ForwardingFileAccess(next), taken_(taken), error_(error) {}

    FileHandle open(const std::string& name, OpenMode mode) override {
        if (mode == OpenMode::createNew) {
            tried.push_back(name);
            if (taken_ > 0) {
                --taken_;
                errno = EEXIST;
                return kNoFile;
            }
            if (error_ != 0) {
                errno = error_;
                return kNoFile;
            }
        }
        return ForwardingFileAccess::open(name, mode);
    }

    std::vector<std::string> tried;

private:
    int taken_;
    int error_;
};

TEST(NewFile, IsMadeUnderANameOfItsFormThatNoOtherCreationTakes) {
    MemoryFileAccess files;
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        const std::optional<NewFile> made = createNewFile(files, "", "ZORVELIX.", ".TMP");
        ASSERT_TRUE(made.has_value());
        EXPECT_TRUE(isNewFileName(made->name, "ZORVELIX.", ".TMP")) << made->name;
        EXPECT_TRUE(names.insert(made->name).second) << made->name;
        files.close(made->handle);
    }
}

TEST(NewFile, TakesTheFolderBeforeItsName) {
    MemoryFileAccess files;
    TakenNames access(files, 0, EACCES);
    EXPECT_FALSE(createNewFile(access, "settings/", "ZORVELIX.", ".TMP").has_value());
    ASSERT_EQ(access.tried.size(), 1u);
    EXPECT_EQ(access.tried[0].rfind("settings/ZORVELIX.", 0), 0u) << access.tried[0];
}

TEST(NewFile, PassesOverNamesTakenMeanwhileAndSaysOtherFailuresAtOnce) {
    struct Case {
        const char* what;
        int taken;
        int error;
        bool made;
        std::size_t tries;
        int errnoAfter;
    };
    const Case cases[] = {
        {"three names taken", 3, 0, true, 4, 0},
        {"every name taken", 100, 0, false, 16, EEXIST},
        {"no permission", 0, EACCES, false, 1, EACCES},
        {"a full disk after a taken name", 1, ENOSPC, false, 2, ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFileAccess files;
        TakenNames access(files, c.taken, c.error);
        const std::optional<NewFile> made = createNewFile(access, "", "ORBITRANT.", ".JNL");
        const int error = errno;
        EXPECT_EQ(made.has_value(), c.made);
        if (!c.made) {
            EXPECT_EQ(error, c.errnoAfter);
        }
        EXPECT_EQ(access.tried.size(), c.tries);
        const std::set<std::string> distinct(access.tried.begin(), access.tried.end());
        EXPECT_EQ(distinct.size(), access.tried.size());
    }
}

TEST(NewFile, NamesOfOtherFormsAreNotItsOwn) {
    EXPECT_TRUE(isNewFileName("ORBITRANT.0123456789ABCDEF.JNL", "ORBITRANT.", ".JNL"));
    for (const char* name : {"ORBITRANT.1234.JNL", "ORBITRANT.0123456789abcdef.JNL", "ORBITRANT.0123456789ABCDEF0.JNL",
                             "ORBITRANT.0123456789ABCDEF.TMP", "orbitrant.0123456789ABCDEF.JNL", ""}) {
        EXPECT_FALSE(isNewFileName(name, "ORBITRANT.", ".JNL")) << name;
    }
}

}  // namespace
