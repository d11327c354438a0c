// What a store tells of itself: the notice of a rebuilt ZORVELIX.DAT, and a
// reading store beside a planet file that may not be written.

#include <gtest/gtest.h>


#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "rules/status_texts.h"
#include "store/planet_store.h"
#include "rules/wanderer_listing.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

// Slot 1 holds a game planet and slot 2 a wanderer, while the other slots keep a default record.
// The two fixed indexes need a count of at least 3.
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

// The test library finds this by the argument's type, so it must stay in the same namespace as
// NoticeCase; a failure then shows the case name.
void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.name; }

class StoreNotices : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(StoreNotices, ARebuildIsSaidOnce) {
    GameDirectory dir;
    // The planet file has 250 slots in every case, so the settings file's record count alone
    // decides whether the two agree.
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets(250)));
    // A count of 0 still writes a file, an empty one, whereas -1 leaves the directory without any.
    if (GetParam().regens >= 0) {
        const auto records = static_cast<std::size_t>(GetParam().regens);
        dir.writeFile("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(records)));
    }
    PlanetStore store(dir.files());
    ASSERT_TRUE(store.isOpen());
    std::vector<std::string> texts;
    // Notices are taken right after construction, so the rebuild has to happen while the store
    // opens, with no further call.
    for (const StoreNotice& notice : store.takeNotices()) {
        EXPECT_EQ(notice.kind, NoticeKind::settingsRebuilt);
        texts.push_back(notice.text);
    }
    EXPECT_EQ(texts, GetParam().notices);
    EXPECT_TRUE(store.takeNotices().empty()) << "handed over once";
}

// A count that is neither 0 nor 250 is announced, whether too low (200) or too high (300). An
// empty file has 0 records against 250 slots, yet it is expected to be as silent as a missing one.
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

// A file access under which TWPLAN.DAT opens for reading only, as for a user
// who may read the game's planet file but not write it.
class ReadOnlyPlanetFile final : public ForwardingFileAccess {
public:
    explicit ReadOnlyPlanetFile(FileAccess& next) : ForwardingFileAccess(next) {}
    ReadOnlyPlanetFile(const ReadOnlyPlanetFile&) = delete;
    ReadOnlyPlanetFile& operator=(const ReadOnlyPlanetFile&) = delete;

    FileHandle open(const std::string& path, OpenMode mode) override {
        // The path may carry a folder, so the name is searched for within it. Other files, and
        // reads of this one, go on to the next access.
        if (path.find("TWPLAN") != std::string::npos && mode != OpenMode::read) {
            // The caller sees a refusal only through errno and kNoFile, so both are given, as a
            // real open without permission would.
            errno = EACCES;
            return kNoFile;
        }
        return next().open(path, mode);
    }
};

TEST(ReadOnlyPlanetFileTest, IsCountedAndReportedButNotChanged) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets(10)));
    const Bytes before = dir.readFile("TWPLAN.DAT");
    // Both stores below work through this object, so it is declared outside their blocks and
    // outlives them.
    ReadOnlyPlanetFile access(dir.access());
    {
        PlanetStore reading(dir.files().through(access), StoreUse::read);
        ASSERT_TRUE(reading.isOpen());
        const WandererCount counted = countWanderers(reading);
        ASSERT_TRUE(counted.result.isDone());
        // Of the ten slots only slot 2, Alpha, is a wanderer; Terra in slot 1 must not be counted.
        EXPECT_EQ(counted.shown, 1);
        const WandererReport report = writeReport(reading);
        EXPECT_EQ(report.rows, 1);
        EXPECT_TRUE(report.result.isDone());
    }
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT")) << "a reading store leaves the settings alone";
    {
        // Without StoreUse::read the store wants to write, so the refused open must surface as a
        // status of its own.
        PlanetStore changing(dir.files().through(access));
        EXPECT_EQ(changing.openStatus(), StoreStatus::planetFileReadOnly);
        EXPECT_EQ(describe(changing.openStatus()), "TWPLAN.DAT is read-only.");
        EXPECT_EQ(screenText(changing, changing.openStatus()), "TWPLAN.DAT is read-only.");
        EXPECT_EQ(explain(changing, changing.openStatus()), "TWPLAN.DAT is read-only");
    }
    // The whole file is compared, including the bytes after each record that no PlanetRecord field
    // holds.
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), before);
}

// Failures name the file and give the system's reason.
TEST(StoreExplanationTest, NamesTheFileAndTheReason) {
    GameDirectory dir;
    {
        // Nothing has been written to the directory yet, so the open fails for want of the file.
        PlanetStore missing(dir.files());
        EXPECT_EQ(explain(missing, missing.openStatus()), "TWPLAN.DAT: No such file or directory");
    }
    // A directory under the planet file's name gives an open error other than a missing file or a
    // lack of permission.
    ASSERT_TRUE(std::filesystem::create_directory(dir.at("TWPLAN.DAT")));
    {
        PlanetStore directory(dir.files());
        EXPECT_EQ(explain(directory, directory.openStatus()), "TWPLAN.DAT: Is a directory");
        EXPECT_EQ(screenText(directory, directory.openStatus()), "Cannot open TWPLAN.DAT: Is a directory.");
        // Linux lets a directory be opened for reading, so a failing open cannot be counted on
        // here; the reading store must still give the same reason.
        PlanetStore reading(dir.files(), StoreUse::read);
        EXPECT_EQ(explain(reading, reading.openStatus()), "TWPLAN.DAT: Is a directory");
    }
}

}  // namespace
