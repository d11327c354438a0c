// The record journal's repair, on arbitrary journals beside arbitrary data
// files. No record may become something neither old nor new: each record
// the repair touches ends wholly new, and only where it stood cut in two.
//
// Input: byte 0 chooses the way.
//   Even: a journal of arbitrary bytes. Bytes 1-2 give the planet file's
//   length; the planet file follows, the settings file is 6000 bytes of a
//   pattern, and the rest is the journal. Checked: the files keep their
//   lengths; a journal that reads as damaged changes nothing and stays;
//   every byte that changed lies inside an entry of the journal as it
//   reads, which ends holding that entry's new bytes.
//   Odd: a journal that the writer makes, of up to three writes across the
//   page boundaries of the files (in as many commits), each then left as a
//   kill leaves it (not begun, whole, cut in two, cut and then changed by
//   the game), and the journal cut short, a byte of it flipped, or marked
//   done. Bytes 1-3: the damage and where; then per write its file, place,
//   length, state and cut; the rest fills the files and the new bytes.
//   Checked: as above, and against the writes themselves: a record is
//   completed exactly when it stood cut in two and its journal block is
//   whole and the journal neither damaged nor marked done.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/file_access.h"
#include "store/journal_format.h"
#include "store/record_journal.h"
#include "support.h"

using namespace orbitrant;

namespace {

constexpr std::size_t kPlanetBytes = 60 * 172;
constexpr std::size_t kRegenBytes = 200 * 30;
constexpr std::size_t kPage = 4096;
const std::string kLeftJournal = "ORBITRANT.0123456789ABCDEF.JNL";

// Reads the input front to back; zeros once it is used up.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::size_t number(std::size_t bytes) {
        std::size_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) value |= static_cast<std::size_t>(byte()) << (8 * i);
        return value;
    }
    Bytes take(std::size_t count) {
        Bytes bytes;
        for (std::size_t i = 0; i < count; ++i) bytes.push_back(byte());
        return bytes;
    }
    Bytes rest() { return Bytes(data_ + std::min(at_, size_), data_ + size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

Bytes pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

std::string describe(const char* file, std::int64_t offset) {
    return std::string(file) + " at " + std::to_string(offset);
}

struct DataFiles {
    Bytes planets;
    Bytes regens;
};

DataFiles onFile() { return DataFiles{*readFileIgnoringCase("TWPLAN.DAT"), *readFileIgnoringCase("ZORVELIX.DAT")}; }

// Whether `now` is `after` up to some byte and `before` from there on,
// neither wholly: a write cut in two.
bool cutInTwo(const Bytes& now, const Bytes& before, const Bytes& after) {
    if (now == before || now == after) return false;
    const auto cut = std::mismatch(now.begin(), now.end(), after.begin()).first - now.begin();
    return std::equal(now.begin() + cut, now.end(), before.begin() + cut);
}

Bytes slice(const Bytes& file, std::int64_t offset, std::size_t length) {
    if (offset < 0 || static_cast<std::size_t>(offset) + length > file.size()) return {};
    return Bytes(file.begin() + offset, file.begin() + offset + static_cast<long>(length));
}

// Runs the repair as a start does, on the files as they are now.
LeftoverRepair repairAsAStart(FileAccess& access, const std::string& name) {
    const FileResult<FileHandle> openedPlanets = access.open("TWPLAN.DAT", OpenMode::readWrite);
    const FileResult<FileHandle> openedRegens = access.open("ZORVELIX.DAT", OpenMode::readWrite);
    FUZZ_CHECK(openedPlanets && openedRegens, "the data files did not open");
    const FileHandle planets = *openedPlanets;
    const FileHandle regens = *openedRegens;
    const std::vector<std::string> left = journalsLeft(access);
    FUZZ_CHECK(std::find(left.begin(), left.end(), name) != left.end(), name + " was not found left behind");
    const LeftoverRepair repair =
        repairLeftoverJournal(access, name, JournalFiles{planets, "TWPLAN.DAT", regens, "ZORVELIX.DAT"});
    (void)access.close(planets);
    (void)access.close(regens);
    return repair;
}

// What holds whatever the journal: the lengths, and every byte that changed
// lies in an entry of the journal as it reads, which holds its new bytes.
void checkOnlyNewBytesWritten(const DataFiles& before, const DataFiles& after, const JournalImage& image) {
    FUZZ_CHECK(after.planets.size() == before.planets.size() && after.regens.size() == before.regens.size(),
               "a data file changed its length");
    for (const bool planet : {true, false}) {
        const Bytes& old = planet ? before.planets : before.regens;
        const Bytes& now = planet ? after.planets : after.regens;
        for (std::size_t i = 0; i < old.size(); ++i) {
            if (old[i] == now[i]) continue;
            bool explained = false;
            for (const JournalBlock& block : image.blocks) {
                for (const JournalEntry& entry : block.entries) {
                    if ((entry.target == JournalTarget::planetFile) != planet || entry.offset < 0) continue;
                    const auto start = static_cast<std::size_t>(entry.offset);
                    if (i < start || i >= start + entry.after.size()) continue;
                    explained = explained || slice(now, entry.offset, entry.after.size()) == entry.after;
                }
            }
            FUZZ_CHECK(explained, describe(planet ? "TWPLAN.DAT" : "ZORVELIX.DAT", static_cast<std::int64_t>(i)) +
                                      " changed to something no entry holds");
        }
    }
}

void checkDamageChangesNothing(const JournalImage& image, const LeftoverRepair& repair, const DataFiles& before,
                               const DataFiles& after, const std::string& name) {
    if (image.damage == JournalDamage::none) return;
    FUZZ_CHECK(repair.refusal.has_value(), "a damaged journal was used");
    FUZZ_CHECK(after.planets == before.planets && after.regens == before.regens,
               "a damaged journal changed the files");
    FUZZ_CHECK(std::filesystem::exists(name), "a damaged journal was removed");
}

// ---- arbitrary journals ------------------------------------------------------

void arbitraryJournal(Input& input) {
    const std::size_t planetBytes = input.number(2) % (kPlanetBytes + 1);
    writeFile("TWPLAN.DAT", input.take(planetBytes));
    writeFile("ZORVELIX.DAT", pattern(kRegenBytes, 0x31));
    const Bytes journal = input.rest();
    writeFile(kLeftJournal, journal);
    std::filesystem::permissions(kLeftJournal, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const DataFiles before = onFile();

    PosixFileAccess access;
    const LeftoverRepair repair = repairAsAStart(access, kLeftJournal);
    const DataFiles after = onFile();
    const JournalImage image = decodeJournal(journal);
    checkOnlyNewBytesWritten(before, after, image);
    checkDamageChangesNothing(image, repair, before, after, kLeftJournal);
    if (image.damage == JournalDamage::none) {
        FUZZ_CHECK(!std::filesystem::exists(kLeftJournal) || repair.tally.unfinished,
                   "a journal that was read was left");
    }
}

// ---- journals that the writer makes ------------------------------------------

enum class Left { notBegun, whole, cut, cutThenChanged };

struct Write {
    JournalTarget target;
    std::int64_t offset;
    Bytes before;
    Bytes after;
    Left left;
    std::size_t cut;
    std::size_t block;  // the commit it was journalled in (its rank, at first)
};

void writtenJournal(Input& input) {
    const std::uint8_t damage = input.byte();
    const std::size_t where = input.number(2);
    const std::size_t writeCount = 1 + input.byte() % 3;
    DataFiles files{pattern(kPlanetBytes, 0x17), pattern(kRegenBytes, 0x55)};
    // Each write across a page boundary of its own: the planet file's two,
    // the settings file's one; none overlaps another.
    const struct {
        JournalTarget target;
        std::size_t boundary;
    } places[] = {{JournalTarget::planetFile, kPage}, {JournalTarget::planetFile, 2 * kPage},
                  {JournalTarget::regenFile, kPage}};
    std::vector<Write> writes;
    for (std::size_t i = 0; i < writeCount; ++i) {
        const std::size_t length = 2 + input.byte() % 139;
        const std::size_t before = 1 + input.byte() % (length - 1);  // bytes before the boundary
        const std::uint8_t state = input.byte();
        Write write{places[i].target, static_cast<std::int64_t>(places[i].boundary - before), {}, {},
                    static_cast<Left>(state % 4), 1 + input.byte() % (length - 1), (state >> 2) % writeCount};
        const Bytes& file = write.target == JournalTarget::planetFile ? files.planets : files.regens;
        write.before = slice(file, write.offset, length);
        write.after = input.take(length);
        for (std::size_t k = 0; k < length; ++k) write.after[k] ^= write.before[k] ^ static_cast<std::uint8_t>(k + 1);
        writes.push_back(std::move(write));
    }
    std::stable_sort(writes.begin(), writes.end(), [](const Write& a, const Write& b) { return a.block < b.block; });
    writeFile("TWPLAN.DAT", files.planets);
    writeFile("ZORVELIX.DAT", files.regens);

    PosixFileAccess access;
    std::string name;
    std::vector<std::size_t> blockEnds;  // the journal's length after each commit
    {
        const FileResult<FileHandle> openedPlanets = access.open("TWPLAN.DAT", OpenMode::readWrite);
        const FileResult<FileHandle> openedRegens = access.open("ZORVELIX.DAT", OpenMode::readWrite);
        FUZZ_CHECK(openedPlanets && openedRegens, "the data files did not open");
        const FileHandle planets = *openedPlanets;
        const FileHandle regens = *openedRegens;
        const JournalFiles journalled{planets, "TWPLAN.DAT", regens, "ZORVELIX.DAT"};
        RecordJournal journal(access);
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const Write& write = writes[i];
            journal.add(write.target, write.offset, write.before.data(), write.after.data(), write.after.size());
            const bool lastOfItsBlock = i + 1 == writes.size() || writes[i + 1].block != write.block;
            writes[i].block = blockEnds.size();
            if (lastOfItsBlock) {
                FUZZ_CHECK(journal.commit(journalled).ok(), "the journal was not written");
                blockEnds.push_back(static_cast<std::size_t>(std::filesystem::file_size(journal.name())));
            }
        }
        // What a kill leaves of each write.
        for (const Write& write : writes) {
            const FileHandle fd = write.target == JournalTarget::planetFile ? planets : regens;
            const std::size_t written = write.left == Left::notBegun ? 0
                                        : write.left == Left::whole  ? write.after.size()
                                                                     : write.cut;
            FUZZ_CHECK(writeFully(access, fd, write.after.data(), written, write.offset), "a write failed");
            if (write.left == Left::cutThenChanged) {
                const std::uint8_t games = static_cast<std::uint8_t>(write.before.back() + 1);
                FUZZ_CHECK(writeFully(access, fd, &games, 1, write.offset + static_cast<std::int64_t>(write.after.size()) - 1),
                           "the game's write failed");
            }
        }
        name = journal.name();
        (void)access.close(planets);
        (void)access.close(regens);
    }  // the journal stays, unlocked, as a kill leaves it

    Bytes journal = *readFileIgnoringCase(name);
    switch (damage % 4) {
        case 1: journal.resize(std::min(journal.size(), where % (journal.size() + 1))); break;
        case 2: journal.at(where % journal.size()) ^= static_cast<std::uint8_t>(1 + (where >> 12)); break;
        case 3: {
            const Bytes done = encodeJournalHeader(JournalState::done);
            std::copy(done.begin(), done.end(), journal.begin());
            break;
        }
        default: break;
    }
    writeFile(name, journal);
    const DataFiles before = onFile();

    const LeftoverRepair repair = repairAsAStart(access, name);
    const DataFiles after = onFile();
    const JournalImage image = decodeJournal(journal);
    checkOnlyNewBytesWritten(before, after, image);
    checkDamageChangesNothing(image, repair, before, after, name);
    // (A flip that makes the magic an earlier version's is found as that.)
    FUZZ_CHECK(damage % 4 != 2 || image.damage != JournalDamage::none, "a flipped byte was not found");
    FUZZ_CHECK(image.damage != JournalDamage::none || !std::filesystem::exists(name) || repair.tally.unfinished,
               "a journal that was read was left");

    for (const Write& write : writes) {
        const Bytes& was = write.target == JournalTarget::planetFile ? before.planets : before.regens;
        const Bytes& now = write.target == JournalTarget::planetFile ? after.planets : after.regens;
        const Bytes old = slice(was, write.offset, write.after.size());
        const Bytes record = slice(now, write.offset, write.after.size());
        const bool blockWhole = journal.size() >= blockEnds.at(write.block);
        const bool completes = cutInTwo(old, write.before, write.after) && blockWhole &&
                               image.damage == JournalDamage::none && image.state == JournalState::open;
        const std::string where = describe(write.target == JournalTarget::planetFile ? "TWPLAN.DAT" : "ZORVELIX.DAT",
                                           write.offset);
        FUZZ_CHECK(record == (completes ? write.after : old),
                   where + (completes ? ": a record cut in two was not completed" : ": a record was changed"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const ScratchDirectory::Visit visit;
    Input input(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        arbitraryJournal(input);
    } else {
        writtenJournal(input);
    }
    return 0;
}
