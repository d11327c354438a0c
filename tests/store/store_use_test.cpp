// What a store tells of itself: the notice of a rebuilt ZORVELIX.DAT, and a
// reading store beside a planet file that may not be written.

#include <gtest/gtest.h>


#include <algorithm>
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
    std::vector<PlanetRecord> records(std::max<std::size_t>(count, 3));
    records[1] = makeGamePlanet("Terra", 1);
    records[2] = makeWanderer("Alpha", 2);
    records.resize(count);
    return records;
}

// A rebuild is said once, with the slot counts before and after, what was
// kept and where the old file is; a new settings file, or one in line, says
// nothing. The settings records differ from slot to slot, but where a case
// says otherwise.
struct NoticeCase {
    const char* name;
    std::size_t slots;     // TWPLAN.DAT records
    int regens;            // ZORVELIX.DAT records; -1: no file
    bool onlyDefaults;     // every settings record a copy of record 0
    bool olderBackup;      // a ZORVELIX.BAK stands there already
    std::vector<std::string> notices;
};

// The test library finds this by the argument's type, so it must stay in the same namespace as
// NoticeCase; a failure then shows the case name.
void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.name; }

class StoreNotices : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(StoreNotices, ARebuildIsSaidOnce) {
    const NoticeCase& c = GetParam();
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets(c.slots)));
    if (c.regens >= 0) {
        std::vector<RegenRecord> records(static_cast<std::size_t>(c.regens));
        for (std::size_t i = 0; i < records.size() && !c.onlyDefaults; ++i) {
            records[i].oreAmount = static_cast<std::int32_t>(i);
        }
        dir.writeFile("ZORVELIX.DAT", regenFileBytes(records));
    }
    const Bytes backup(45, 0x42);
    if (c.olderBackup) dir.writeFile("ZORVELIX.BAK", backup);
    PlanetStore store(dir.files());
    ASSERT_TRUE(store.isOpen());
    std::vector<std::string> texts;
    for (const StoreNotice& notice : store.takeNotices()) {
        EXPECT_EQ(notice.kind, NoticeKind::regenRebuilt);
        texts.push_back(notice.text);
    }
    EXPECT_EQ(texts, c.notices);
    EXPECT_TRUE(store.takeNotices().empty()) << "handed over once";
    const bool keptTheOlderBackup = !c.notices.empty() && c.notices[0].find("left as it was") != std::string::npos;
    if (c.olderBackup && (c.notices.empty() || keptTheOlderBackup)) {
        EXPECT_EQ(dir.readFile("ZORVELIX.BAK"), backup);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Store, StoreNotices,
    ::testing::Values(
        NoticeCase{"Grown", 250, 200, false, false,
                   {"Planet slots changed from 200 to 250: the settings of slots 1 to 199 were kept, new slots take "
                    "the defaults; the old file is in ZORVELIX.BAK."}},
        NoticeCase{"Shrunk", 250, 300, false, true,
                   {"Planet slots changed from 300 to 250: the settings of slots 1 to 249 were kept, those of slots "
                    "250 to 299 were dropped; the old file is in ZORVELIX.BAK."}},
        NoticeCase{"ByOneSlot", 3, 4, false, false,
                   {"Planet slots changed from 4 to 3: the settings of slots 1 to 2 were kept, those of slot 3 were "
                    "dropped; the old file is in ZORVELIX.BAK."}},
        NoticeCase{"ToOneSlot", 1, 200, false, false,
                   {"Planet slots changed from 200 to 1: the defaults were kept, the settings of slots 1 to 199 were "
                    "dropped; the old file is in ZORVELIX.BAK."}},
        NoticeCase{"FromOneSlot", 250, 1, false, false,
                   {"Planet slots changed from 1 to 250: the defaults were kept, new slots take them; the old file "
                    "is in ZORVELIX.BAK."}},
        NoticeCase{"SlotOneKept", 250, 2, false, false,
                   {"Planet slots changed from 2 to 250: the settings of slot 1 were kept, new slots take the "
                    "defaults; the old file is in ZORVELIX.BAK."}},
        NoticeCase{"OnlyDefaultsBesideAnOlderBackup", 250, 200, true, true,
                   {"Planet slots changed from 200 to 250: the settings of slots 1 to 199 were kept, new slots take "
                    "the defaults; the old file held only the defaults, and ZORVELIX.BAK was left as it was."}},
        NoticeCase{"InLine", 250, 250, false, true, {}}, NoticeCase{"Missing", 250, -1, false, true, {}},
        NoticeCase{"Empty", 250, 0, false, true, {}}),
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
