// New files of the program's own: created new under a random name, never
// over what stands under a name already; names taken meanwhile are passed
// over, and any other failure is said at once.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "store/new_file.h"
#include "support/memory_file_access.h"

using namespace orbitrant;

namespace {

// Answers the first `taken` creations with "exists", as if another program
// had put a file under each name first; then, or for every call, a failure
// of kind `error`.
class TakenNames final : public ForwardingFileAccess {
public:
    TakenNames(FileAccess& next, int taken, std::optional<FailureKind> error = std::nullopt)
        : ForwardingFileAccess(next), taken_(taken), error_(error) {}

    FileResult<FileHandle> open(const std::string& name, OpenMode mode) override {
        // Creations alone are recorded and refused; opens in other modes go straight to the
        // wrapped access.
        if (mode == OpenMode::createNew) {
            tried.push_back(name);
            // Taken names are used up before `error_` counts. With taken 1 and noSpace, the first
            // creation answers exists and the second noSpace, so two names are tried.
            if (taken_ > 0) {
                --taken_;
                return FileFailure::of(FailureKind::exists, name);
            }
            if (error_) return FileFailure::of(*error_, name);
        }
        return ForwardingFileAccess::open(name, mode);
    }

    std::vector<std::string> tried;

private:
    int taken_;
    std::optional<FailureKind> error_;
};

TEST(NewFile, IsMadeUnderANameOfItsFormThatNoOtherCreationTakes) {
    MemoryFileAccess files;
    std::set<std::string> names;
    // The files stay in the same memory, so each creation meets the names made before it.
    // insert().second is false for a name seen earlier.
    for (int i = 0; i < 50; ++i) {
        const FileResult<NewFile> made = createNewFile(files, "", "ZORVELIX.", ".TMP");
        ASSERT_TRUE(made);
        EXPECT_TRUE(isNewFileName(made->name, "ZORVELIX.", ".TMP")) << made->name;
        EXPECT_TRUE(names.insert(made->name).second) << made->name;
        EXPECT_TRUE(files.close(made->handle));
    }
}

TEST(NewFile, TakesTheFolderBeforeItsName) {
    MemoryFileAccess files;
    // A permission failure ends the search at the first try, which leaves exactly one full name to
    // look at.
    TakenNames access(files, 0, FailureKind::permission);
    EXPECT_FALSE(createNewFile(access, "settings/", "ZORVELIX.", ".TMP"));
    ASSERT_EQ(access.tried.size(), 1u);
    EXPECT_EQ(access.tried[0].rfind("settings/ZORVELIX.", 0), 0u) << access.tried[0];
}

TEST(NewFile, PassesOverNamesTakenMeanwhileAndSaysOtherFailuresAtOnce) {
    struct Case {
        const char* what;
        int taken;
        std::optional<FailureKind> error;
        bool made;
        std::size_t tries;
        // Not compared when `made` is true, so the value in that row has no effect.
        FailureKind failure;  // when none was made
    };
    // Three taken names mean a fourth try that succeeds. With 100 taken, the search gives up after
    // 16 tries and passes on the last exists failure; other kinds end it on the try that meets
    // them.
    const Case cases[] = {
        {"three names taken", 3, std::nullopt, true, 4, FailureKind::other},
        {"every name taken", 100, std::nullopt, false, 16, FailureKind::exists},
        {"no permission", 0, FailureKind::permission, false, 1, FailureKind::permission},
        {"a full disk after a taken name", 1, FailureKind::noSpace, false, 2, FailureKind::noSpace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFileAccess files;
        TakenNames access(files, c.taken, c.error);
        const FileResult<NewFile> made = createNewFile(access, "", "ORBITRANT.", ".JNL");
        EXPECT_EQ(made.ok(), c.made);
        if (!c.made) {
            EXPECT_EQ(made.failure().kind, c.failure);
            EXPECT_EQ(made.failure().file, access.tried.back()) << "the name the creation failed on";
        }
        EXPECT_EQ(access.tried.size(), c.tries);
        // Each try must use a new name: a retry under the same one would make the set smaller than
        // the list.
        const std::set<std::string> distinct(access.tried.begin(), access.tried.end());
        EXPECT_EQ(distinct.size(), access.tried.size());
    }
}

TEST(NewFile, NamesOfOtherFormsAreNotItsOwn) {
    EXPECT_TRUE(isNewFileName("ORBITRANT.0123456789ABCDEF.JNL", "ORBITRANT.", ".JNL"));
    // The form is prefix, sixteen upper-case hexadecimal digits, suffix. The names here break it
    // by too few digits, lower-case digits, a seventeenth digit, another suffix, a lower-case
    // prefix, and having nothing at all.
    for (const char* name : {"ORBITRANT.1234.JNL", "ORBITRANT.0123456789abcdef.JNL", "ORBITRANT.0123456789ABCDEF0.JNL",
                             "ORBITRANT.0123456789ABCDEF.TMP", "orbitrant.0123456789ABCDEF.JNL", ""}) {
        EXPECT_FALSE(isNewFileName(name, "ORBITRANT.", ".JNL")) << name;
    }
}

}  // namespace
