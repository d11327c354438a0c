// What a store tells of itself: the notice of a rebuilt ZORVELIX.DAT, and a
// reading store beside a planet file that may not be written.

#include <gtest/gtest.h>


#include <filesystem>
#include <string>
#include <vector>

#include "rules/status_texts.h"
#include "store/planet_store.h"
#include "rules/wanderer_listing.h"
#include "support/failures.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

std::vector<PlanetRecord> planets(std::size_t count) {
    std::vector<PlanetRecord> records(count);
    records[1] = makeGamePlanet("Terra", 1);
    records[2] = makeWanderer("Alpha", 2);
    return records;
}

// A rebuild is said once, with the slot counts before and after; a new
// settings file, or one in line, says nothing.
struct NoticeCase {
    const char* name;
    int regens;  // ZORVELIX.DAT records; -1: no file
    std::vector<std::string> notices;
};

void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.name; }

class StoreNotices : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(StoreNotices, ARebuildIsSaidOnce) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets(250)));
    if (GetParam().regens >= 0) {
        const auto records = static_cast<std::size_t>(GetParam().regens);
        dir.writeFile("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(records)));
    }
    PlanetStore store(dir.files());
    ASSERT_TRUE(store.isOpen());
    std::vector<std::string> texts;
    for (const StoreNotice& notice : store.takeNotices()) {
        EXPECT_EQ(notice.kind, NoticeKind::settingsRebuilt);
        texts.push_back(notice.text);
    }
    EXPECT_EQ(texts, GetParam().notices);
    EXPECT_TRUE(store.takeNotices().empty()) << "handed over once";
}

INSTANTIATE_TEST_SUITE_P(
    Store, StoreNotices,
    ::testing::Values(NoticeCase{"Rebuilt", 200,
                                 {"Planet slots changed from 200 to 250: settings reset to the defaults; the old "
                                  "settings are in ZORVELIX.BAK."}},
                      NoticeCase{"Shrunk", 300,
                                 {"Planet slots changed from 300 to 250: settings reset to the defaults; the old "
                                  "settings are in ZORVELIX.BAK."}},
                      NoticeCase{"InLine", 250, {}}, NoticeCase{"Missing", -1, {}}, NoticeCase{"Empty", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file access under which TWPLAN.DAT opens for reading only: the system
// refuses to open it for writing with a failure of kind `error`.
class ReadOnlyPlanetFile final : public ForwardingFileAccess {
public:
    ReadOnlyPlanetFile(FileAccess& next, FailureKind error) : ForwardingFileAccess(next), error_(error) {}
    ReadOnlyPlanetFile(const ReadOnlyPlanetFile&) = delete;
    ReadOnlyPlanetFile& operator=(const ReadOnlyPlanetFile&) = delete;

    FileResult<FileHandle> open(const std::string& path, OpenMode mode) override {
        if (path.find("TWPLAN") != std::string::npos && mode != OpenMode::read) return FileFailure::of(error_, path);
        return next().open(path, mode);
    }

private:
    FailureKind error_;
};

// A planet file that may be read but not written: counted and reported, and
// changed by nothing. "Read-only" is said only of a read-only file or file
// system; a user who may not write it is told the system's reason.
struct NotWritableCase {
    const char* name;
    FailureKind error;   // what opening it for writing answers
    unsigned mode;       // the file's permissions
    StoreStatus status;
    const char* screen;
    const char* explained;
};

void PrintTo(const NotWritableCase& c, std::ostream* out) { *out << c.name; }

const NotWritableCase kNotWritable[] = {
    {"AnotherOwnersFile", FailureKind::permission, 0644, StoreStatus::planetFileNotWritable,
     "Cannot write TWPLAN.DAT: Permission denied.", "TWPLAN.DAT: Permission denied"},
    {"NotPermitted", FailureKind::notPermitted, 0664, StoreStatus::planetFileNotWritable,
     "Cannot write TWPLAN.DAT: Operation not permitted.", "TWPLAN.DAT: Operation not permitted"},
    {"ReadOnlyFile", FailureKind::permission, 0444, StoreStatus::planetFileReadOnly, "TWPLAN.DAT is read-only.",
     "TWPLAN.DAT is read-only"},
    {"ReadOnlyFileSystem", FailureKind::readOnly, 0644, StoreStatus::planetFileReadOnly, "TWPLAN.DAT is read-only.",
     "TWPLAN.DAT is read-only"},
};

class ReadOnlyPlanetFileTest : public ::testing::TestWithParam<NotWritableCase> {};

TEST_P(ReadOnlyPlanetFileTest, IsCountedAndReportedButNotChanged) {
    const NotWritableCase& c = GetParam();
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets(10)));
    std::filesystem::permissions(dir.at("TWPLAN.DAT"), static_cast<std::filesystem::perms>(c.mode));
    const Bytes before = dir.readFile("TWPLAN.DAT");
    ReadOnlyPlanetFile access(dir.access(), c.error);
    {
        PlanetStore reading(dir.files().through(access), StoreUse::read);
        ASSERT_TRUE(reading.isOpen());
        const WandererCount counted = countWanderers(reading);
        ASSERT_TRUE(counted.result.isDone());
        EXPECT_EQ(counted.shown, 1);
        const WandererReport report = writeReport(reading);
        EXPECT_EQ(report.rows, 1);
        EXPECT_TRUE(report.result.isDone());
    }
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT")) << "a reading store leaves the settings alone";
    {
        PlanetStore changing(dir.files().through(access));
        ASSERT_EQ(changing.openStatus(), c.status);
        EXPECT_EQ(screenText(openFailureOf(changing)), c.screen);
        EXPECT_EQ(explain(openFailureOf(changing)), c.explained);
    }
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), before);
    // Writable again, so that the directory can be removed on every system.
    std::filesystem::permissions(dir.at("TWPLAN.DAT"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

INSTANTIATE_TEST_SUITE_P(Store, ReadOnlyPlanetFileTest, ::testing::ValuesIn(kNotWritable),
                         [](const auto& info) { return std::string(info.param.name); });

// Failures name the file and give the system's reason.
TEST(StoreExplanationTest, NamesTheFileAndTheReason) {
    GameDirectory dir;
    {
        PlanetStore missing(dir.files());
        EXPECT_EQ(explain(openFailureOf(missing)), "TWPLAN.DAT: No such file or directory");
    }
    ASSERT_TRUE(std::filesystem::create_directory(dir.at("TWPLAN.DAT")));
    {
        PlanetStore directory(dir.files());
        EXPECT_EQ(explain(openFailureOf(directory)), "TWPLAN.DAT: Is a directory");
        EXPECT_EQ(screenText(openFailureOf(directory)), "Cannot open TWPLAN.DAT: Is a directory.");
        PlanetStore reading(dir.files(), StoreUse::read);
        EXPECT_EQ(explain(openFailureOf(reading)), "TWPLAN.DAT: Is a directory");
    }
}

}  // namespace
