// Files at the edges: each file that the program opens by name made a FIFO,
// a device, a directory, a dangling link, a huge sparse file or an empty
// file. The program must end (or go back to its menu) in good time, say what
// it could not use, and lose nothing. And a disk that fills up while
// ZORVELIX.DAT is rebuilt or the report is written leaves the old files
// whole.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/live_game_support.h"

using namespace orbitrant;

namespace {

using live_game::UnattendedRun;

// Far above what any of these runs takes: a hang fails instead of blocking.
constexpr int kRunBoundMs = 30000;

enum class Kind { fifo, device, directory, danglingLink, hugeSparse, empty };

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::fifo: return "Fifo";
    case Kind::device: return "Device";
    case Kind::directory: return "Directory";
    case Kind::danglingLink: return "DanglingLink";
    case Kind::hugeSparse: return "HugeSparse";
    case Kind::empty: return "Empty";
    }
    return "";
}

// Takes away whatever stands under `name` (a file, a link or a directory).
void removeEntry(const GameDirectory& dir, const std::string& name) {
    const std::string path = dir.path() + "/" + name;
    if (::unlink(path.c_str()) != 0) ::rmdir(path.c_str());
}

// Puts a file of `kind` under `name` in `dir`, in place of what stood there.
void makeHostile(const GameDirectory& dir, const std::string& name, Kind kind) {
    const std::string path = dir.path() + "/" + name;
    removeEntry(dir, name);
    switch (kind) {
    case Kind::fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << std::strerror(errno);
        break;
    case Kind::device:
        ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0) << std::strerror(errno);
        break;
    case Kind::directory:
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << std::strerror(errno);
        break;
    case Kind::danglingLink:
        ASSERT_EQ(::symlink("nowhere/at/all", path.c_str()), 0) << std::strerror(errno);
        break;
    case Kind::hugeSparse:
        dir.writeFile(name, Bytes());
        ASSERT_EQ(::truncate(path.c_str(), off_t{100} << 30), 0) << std::strerror(errno);
        break;
    case Kind::empty:
        dir.writeFile(name, Bytes());
        break;
    }
}

// The game of these tests: slots 1 and 3 the game's, wanderers in 2 and 4.
std::vector<PlanetRecord> planets() {
    std::vector<PlanetRecord> list(8);
    list[1] = makeGamePlanet("Terra", 3);
    list[2] = makeWanderer("Alpha", 4);
    list[2].ore = 12345;  // any settings change it
    list[3] = makeGamePlanet("Rylos", 5);
    list[4] = makeWanderer("Beta", 6);
    return list;
}

// Writes the game's files, taking away first whatever stands in their place.
void writeGame(const GameDirectory& dir) {
    for (const char* name : {"TWPLAN.DAT", "TWCFIG.DAT", "ZORVELIX.DAT", "ZORVELIX.BAK", "KESTRUM.RPT"}) {
        removeEntry(dir, name);
    }
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets()));
    dir.writeFile("TWCFIG.DAT", configFileBytes(100));
    std::vector<RegenRecord> regens(8);
    regens[2].oreAmount = 777;
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(regens));
}

// What an unattended move must make of one hostile file.
struct UnattendedCase {
    const char* file;
    Kind kind;
    int status;
    const char* errorLine;  // part of the one line on the error output; "" for none
    bool moved;             // the wanderers were moved
};

std::string nameOf(const UnattendedCase& c) {
    std::string name = std::string(c.file) + kindName(c.kind);
    name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
    return name;
}

void PrintTo(const UnattendedCase& c, std::ostream* out) { *out << nameOf(c); }

class HostileFileUnattended : public ::testing::TestWithParam<UnattendedCase> {
protected:
    GameDirectory dir;
};

TEST_P(HostileFileUnattended, EndsInGoodTimeSaysWhyAndLosesNothing) {
    const UnattendedCase& c = GetParam();
    writeGame(dir);
    dir.writeText("KESTRUM.RPT", "the report before\r\n");
    makeHostile(dir, c.file, c.kind);
    const Bytes planetsBefore = std::string(c.file) == "TWPLAN.DAT" ? Bytes() : dir.readFile("TWPLAN.DAT");
    const Bytes regensBefore = std::string(c.file) == "ZORVELIX.DAT" ? Bytes() : dir.readFile("ZORVELIX.DAT");

    UnattendedRun run(dir.path());
    EXPECT_EQ(run.wait(kRunBoundMs), c.status) << run.errors();
    const std::vector<std::string> errors = live_game::linesOf(run.errors());
    if (*c.errorLine == '\0') {
        EXPECT_TRUE(errors.empty()) << run.errors();
    } else {
        ASSERT_EQ(errors.size(), 1u) << run.errors();
        EXPECT_NE(errors[0].find(c.errorLine), std::string::npos) << errors[0];
        EXPECT_EQ(withoutTimeStamp(errors[0]).rfind("orbitrant: ", 0), 0u) << errors[0];
    }

    // Nothing lost: the planet file keeps its length, the settings survive
    // (in ZORVELIX.DAT, or set aside in ZORVELIX.BAK by a rebuild), and the
    // hostile file is as it was.
    if (!planetsBefore.empty()) {
        const Bytes planetsAfter = dir.readFile("TWPLAN.DAT");
        ASSERT_EQ(planetsAfter.size(), planetsBefore.size());
        EXPECT_EQ(planetAt(planetsAfter, 2).ore != planetAt(planetsBefore, 2).ore, c.moved);
    }
    if (!regensBefore.empty()) {
        const bool kept = dir.readFile("ZORVELIX.DAT") == regensBefore ||
                          (dir.exists("ZORVELIX.BAK") && dir.readFile("ZORVELIX.BAK") == regensBefore);
        EXPECT_TRUE(kept) << "the settings are in neither file";
    }
    struct stat entry {};
    ASSERT_EQ(::lstat((dir.path() + "/" + c.file).c_str(), &entry), 0) << c.file << " is gone";
    switch (c.kind) {
    case Kind::fifo: EXPECT_TRUE(S_ISFIFO(entry.st_mode)); break;
    case Kind::device:
    case Kind::danglingLink:
        // A link stays a link: the operator's place for the file is kept.
        EXPECT_TRUE(S_ISLNK(entry.st_mode));
        break;
    case Kind::directory: EXPECT_TRUE(S_ISDIR(entry.st_mode)); break;
    case Kind::hugeSparse:
    case Kind::empty: break;
    }
    EXPECT_EQ(temporaryFilesIn(dir.access()), std::vector<std::string>());
    // A move that did not run leaves the report as it was.
    if (c.status != 0 && std::string(c.file) != "KESTRUM.RPT" && !c.moved) {
        EXPECT_EQ(dir.readText("KESTRUM.RPT"), "the report before\r\n") << "the report of a move that did not run";
    }
}

constexpr const char* kPlanets = "TWPLAN.DAT";
constexpr const char* kConfig = "TWCFIG.DAT";
constexpr const char* kRegens = "ZORVELIX.DAT";
constexpr const char* kReport = "KESTRUM.RPT";

INSTANTIATE_TEST_SUITE_P(
    HostileFiles, HostileFileUnattended,
    ::testing::Values(
        UnattendedCase{kPlanets, Kind::fifo, 1, "TWPLAN.DAT: Not a regular file; no wanderer", false},
        UnattendedCase{kPlanets, Kind::device, 1, "TWPLAN.DAT: Not a regular file; no wanderer", false},
        UnattendedCase{kPlanets, Kind::directory, 1, "TWPLAN.DAT: Is a directory; no wanderer", false},
        // Said as the link's: where it leads there is no file.
        UnattendedCase{kPlanets, Kind::danglingLink, 1,
                       "orbitrant: TWPLAN.DAT (nowhere/at/all): No such file or directory; no wanderer was moved", false},
        UnattendedCase{kPlanets, Kind::hugeSparse, 0, "", false},  // 32767 empty slots: no wanderer
        UnattendedCase{kPlanets, Kind::empty, 0, "", false},
        UnattendedCase{kConfig, Kind::fifo, 1, "sector count", false},
        UnattendedCase{kConfig, Kind::device, 1, "sector count", false},
        UnattendedCase{kConfig, Kind::directory, 1, "sector count", false},
        UnattendedCase{kConfig, Kind::danglingLink, 1, "sector count", false},
        UnattendedCase{kConfig, Kind::hugeSparse, 1, "sector count of 0", false},
        UnattendedCase{kConfig, Kind::empty, 1, "sector count", false},
        UnattendedCase{kRegens, Kind::fifo, 1, "ZORVELIX.DAT: Not a regular file; no wanderer", false},
        UnattendedCase{kRegens, Kind::device, 1, "ZORVELIX.DAT: Not a regular file; no wanderer", false},
        UnattendedCase{kRegens, Kind::directory, 1, "ZORVELIX.DAT: Is a directory; no wanderer", false},
        // A link into a folder that is not there (a disk not mounted): the
        // settings are not to be had, and nothing is moved.
        UnattendedCase{kRegens, Kind::danglingLink, 1,
                       "nowhere/at/ZORVELIX.*.TMP: No such file or directory; no wanderer was moved", false},
        UnattendedCase{kRegens, Kind::hugeSparse, 0, "", true},
        UnattendedCase{kRegens, Kind::empty, 0, "", true},
        UnattendedCase{kReport, Kind::fifo, 1, "KESTRUM.RPT: Not a regular file; the wanderers were moved", true},
        UnattendedCase{kReport, Kind::device, 1, "KESTRUM.RPT: Not a regular file; the wanderers were moved", true},
        UnattendedCase{kReport, Kind::directory, 1, "KESTRUM.RPT: Is a directory; the wanderers were moved", true},
        UnattendedCase{kReport, Kind::danglingLink, 1,
                       "nowhere/at/KESTRUM.*.TMP: No such file or directory; the wanderers were moved", true},
        UnattendedCase{kReport, Kind::hugeSparse, 0, "", true},
        UnattendedCase{kReport, Kind::empty, 0, "", true}),
    [](const ::testing::TestParamInfo<UnattendedCase>& info) { return nameOf(info.param); });

// ------------------------------------------------------------ in the menu

class HostileFileMenu : public ::testing::Test {
protected:
    void SetUp() override { writeGame(dir); }

    void startMenu() {
        session = std::make_unique<TmuxSession>(shellQuote(programPath()), dir.path());
        ASSERT_TRUE(session->waitFor("Select ([ESC] to Exit):", kRunBoundMs)) << session->screenText();
    }

    GameDirectory dir;
    std::unique_ptr<TmuxSession> session;
};

// The list file of key B: anything but a regular file does not open, which
// is said, and nothing is planted; an endless file is read no further than
// its first line's bound.
TEST_F(HostileFileMenu, ListFileOfEveryKindIsSaidOrNamesTheBatchWanderer) {
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::fifo, "Cannot open NAMES: Not a regular file."},
        {Kind::device, "Cannot open NAMES: Not a regular file."},
        {Kind::directory, "Cannot open NAMES: Is a directory."},
        {Kind::danglingLink, "Cannot open NAMES: No such file or directory."},
        {Kind::hugeSparse, "1 planets created."},
    };
    for (const auto& [kind, told] : kinds) {
        SCOPED_TRACE(kindName(kind));
        makeHostile(dir, "NAMES", kind);
        const Bytes before = dir.readFile("TWPLAN.DAT");
        startMenu();
        session->sendKeys("B");
        ASSERT_TRUE(session->waitFor("Create how many ->")) << session->screenText();
        session->sendText("1");
        session->sendKeys("Enter");
        ASSERT_TRUE(session->waitFor("(y/N)?")) << session->screenText();
        session->sendText("y");
        ASSERT_TRUE(session->waitFor("Enter the name of the file ->")) << session->screenText();
        session->sendText("NAMES");
        session->sendKeys("Enter");
        ASSERT_TRUE(session->waitFor(told, kRunBoundMs)) << session->screenText();
        if (kind == Kind::hugeSparse) {
            EXPECT_TRUE(session->waitFor("   Wanderer")) << session->screenText();
        } else {
            EXPECT_EQ(dir.readFile("TWPLAN.DAT"), before) << "nothing planted";
        }
        session->sendKeys("Escape");
        session->sendKeys("Escape");
        session.reset();
        writeGame(dir);
    }
}

// The count under the menu and key G say what they could not use.
TEST_F(HostileFileMenu, CountAndReportSayWhatTheyCouldNotUse) {
    makeHostile(dir, "TWPLAN.DAT", Kind::fifo);
    startMenu();
    EXPECT_TRUE(session->waitFor("Cannot open TWPLAN.DAT: Not a regular file.")) << session->screenText();
    session->sendKeys("Escape");
    session.reset();

    writeGame(dir);
    makeHostile(dir, "KESTRUM.RPT", Kind::fifo);
    startMenu();
    session->sendKeys("G");
    EXPECT_TRUE(session->waitFor("Cannot write KESTRUM.RPT: Not a regular file.", kRunBoundMs))
        << session->screenText();
    session->sendKeys("x");
    EXPECT_TRUE(session->waitForGone("Cannot write KESTRUM.RPT")) << session->screenText();
}

// -------------------------------------------------------------- a full disk

// A small file system of its own, mounted for the test (as root), with
// `free` bytes left once the game is on it.
class FullDisk : public ::testing::Test {
protected:
    void TearDown() override {
        if (mounted_) ::umount2(mount_.c_str(), MNT_DETACH);
    }

    // False (and the test skipped) where no file system can be mounted.
    bool mountWithRoomFor(std::size_t bytes) {
        mount_ = dir.path() + "/disk";
        ::mkdir(mount_.c_str(), 0755);
        // (Root's alone: a tmpfs is writable by every account otherwise,
        // where root refuses to work.)
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("tmpfs", mount_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        return mounted_;
    }

    // Fills the file system (again) until `free` bytes are left.
    void fillLeaving(std::size_t free) {
        ::unlink((mount_ + "/FILLER").c_str());
        struct statvfs info {};
        ASSERT_EQ(::statvfs(mount_.c_str(), &info), 0);
        const std::size_t available = static_cast<std::size_t>(info.f_bavail) * info.f_frsize;
        ASSERT_GT(available, free);
        dir.writeFile(file("FILLER"), Bytes(available - free, 0x46));
    }

    // A file on the mounted file system, as the game directory's helpers
    // name it.
    static std::string file(const std::string& name) { return "disk/" + name; }

    GameDirectory dir;
    std::string mount_;
    bool mounted_ = false;
};

TEST_F(FullDisk, RebuildAndReportThatDoNotFitLeaveTheOldFilesWhole) {
    if (::geteuid() != 0 || !mountWithRoomFor(4 << 20)) {
        GTEST_SKIP() << "no tmpfs can be mounted here (the test needs root); the full disk is not tried";
    }
    // 3000 slots of wanderers, settings of 2000 records: a rebuild needs
    // 90,000 bytes, a report about 150,000.
    std::vector<PlanetRecord> list(3000, makeWanderer("Wanderer", 1));
    list[0] = PlanetRecord{};
    dir.writeFile(file("TWPLAN.DAT"), planetFileBytes(list));
    dir.writeFile(file("TWCFIG.DAT"), configFileBytes(100));
    std::vector<RegenRecord> regens(2000);
    regens[0].oreAmount = 4242;
    const Bytes oldRegens = regenFileBytes(regens);
    dir.writeFile(file("ZORVELIX.DAT"), oldRegens);
    dir.writeText(file("KESTRUM.RPT"), "the report before\r\n");
    const Bytes planetsBefore = dir.readFile(file("TWPLAN.DAT"));
    fillLeaving(16384);

    // The rebuild does not fit: the old settings stay, no temporary file;
    // the line names the temporary file that did not fit.
    {
        UnattendedRun run(mount_);
        EXPECT_EQ(run.wait(kRunBoundMs), 1);
        const std::string errors = run.errors();
        const std::size_t said = errors.find(".TMP: No space left on device; no wanderer was moved");
        EXPECT_NE(said, std::string::npos) << errors;
        EXPECT_NE(errors.rfind("orbitrant: ZORVELIX.", said), std::string::npos) << errors;
    }
    EXPECT_EQ(dir.readFile(file("ZORVELIX.DAT")), oldRegens);
    EXPECT_EQ(dir.readFile(file("TWPLAN.DAT")), planetsBefore);
    EXPECT_EQ(temporaryFilesIn(dir.access(), mount_), std::vector<std::string>());

    // With room for the rebuild but not for the report: the move is done,
    // the old report stays whole, and it says so.
    ::unlink((mount_ + "/FILLER").c_str());
    dir.writeFile(file("ZORVELIX.DAT"), regenFileBytes(std::vector<RegenRecord>(3000)));
    fillLeaving(16384);
    {
        UnattendedRun run(mount_);
        EXPECT_EQ(run.wait(kRunBoundMs), 1);
        const std::string errors = run.errors();
        const std::size_t said = errors.find(".TMP: No space left on device; the wanderers were moved");
        EXPECT_NE(said, std::string::npos) << errors;
        EXPECT_NE(errors.rfind("orbitrant: KESTRUM.", said), std::string::npos) << errors;
    }
    EXPECT_EQ(dir.readText(file("KESTRUM.RPT")), "the report before\r\n");
    EXPECT_NE(planetAt(dir.readFile(file("TWPLAN.DAT")), 5).ore, planetAt(planetsBefore, 5).ore)
        << "the wanderers were moved";
    EXPECT_EQ(temporaryFilesIn(dir.access(), mount_), std::vector<std::string>());
}

// No room for the record journal of the move's writes that a kill could cut
// in two: no record is written, the move says so, naming the journal, and
// leaves no journal behind.
TEST_F(FullDisk, AJournalThatDoesNotFitMovesNothingAndSaysSo) {
    if (::geteuid() != 0 || !mountWithRoomFor(4 << 20)) {
        GTEST_SKIP() << "no tmpfs can be mounted here (the test needs root); the full disk is not tried";
    }
    // 3000 slots of wanderers, of which the move journals about one in 24;
    // no room left at all.
    std::vector<PlanetRecord> list(3000, makeWanderer("Wanderer", 1));
    list[0] = PlanetRecord{};
    dir.writeFile(file("TWPLAN.DAT"), planetFileBytes(list));
    dir.writeFile(file("TWCFIG.DAT"), configFileBytes(100));
    dir.writeFile(file("ZORVELIX.DAT"), regenFileBytes(std::vector<RegenRecord>(3000)));
    const Bytes planetsBefore = dir.readFile(file("TWPLAN.DAT"));
    fillLeaving(0);
    {
        UnattendedRun run(mount_);
        EXPECT_EQ(run.wait(kRunBoundMs), 1);
        const std::string errors = run.errors();
        EXPECT_NE(errors.find("orbitrant: ORBITRANT.*.JNL (record journal): No space left on device; no wanderer "
                              "was moved"),
                  std::string::npos)
            << errors;
    }
    EXPECT_EQ(dir.readFile(file("TWPLAN.DAT")), planetsBefore);
    for (const std::string& line : live_game::linesOf(runCommand("ls " + shellQuote(mount_)))) {
        EXPECT_EQ(line.find("ORBITRANT."), std::string::npos) << line << " was left";
    }
}

}  // namespace
