// Every operation on the planet data, run on data files made from arbitrary
// bytes, with keys queued so that each dialog comes to its end.
//
// Input: a 22-byte header, then the bytes of TWPLAN.DAT, ZORVELIX.DAT, a raw
// TWCFIG.DAT (config mode 2 only), the list file and the editor's keys:
//   0-1   TWPLAN.DAT length (little-endian)
//   2-3   ZORVELIX.DAT length; 0xFFFF: no such file
//   4     TWCFIG.DAT: mode % 3 = 0 none, 1 200 bytes with the sector count of
//         bytes 5-6 at 124, 2 raw bytes (length in byte 19)
//   5-6   sector count
//   7     flags: 1 stamp the creator marker into records whose byte 171 is
//         odd (byte 171 bit 1: zero byte 62 too; bit 2: active 0);
//         2 every whole record of ZORVELIX.DAT a copy of its first;
//         4 answer Y and use the list file in the batch creation;
//         8 data files named in lower case; 16 no TWPLAN.DAT;
//         32 a ZORVELIX.BAK exists; 64 that ZORVELIX.BAK is a second name
//         of ZORVELIX.DAT (when there is one); 128 the game takes the free
//         slot that each creation is about to plant into, just before
//         the creation locks it
//   8-9   random seed
//   10-12 keys typed for the batch count (printable bytes and backspace)
//   13,14 number of editor keys for mode 1 and for mode 2
//   15    the byte the first store changes itself (planet % 140, settings
//         % 30)
//   16    a slot: a search start, a `from` of firstFreeSlot and (modulo the
//         record count) the slot the first store changes
//   17-18 list file length
//   19    raw TWCFIG.DAT length
//   20    the move: bit 0 interactive (else unattended); bit 1 writes to
//         TWPLAN.DAT fail after as many records as bits 2-7 say
//   21    the bits the first store's own changes flip (made odd)
//
// Checks, after every operation: TWPLAN.DAT keeps its length, its file,
// bytes 140-171 of every record and the trailing partial record; each
// operation changes exactly what it may change (see the phases below), and
// what it writes is what a reference computed from the file bytes says;
// ZORVELIX.DAT (and ZORVELIX.BAK) hold the right records once a store is
// built, and ZORVELIX.DAT is never replaced again; KESTRUM.RPT is exactly the
// report the file bytes call for (so no row carries a name of more than 41
// characters); no temporary file is left behind; the screen comes back as it
// was; no lock is left held.
//
// Every write into the data files is watched as it is made: it goes through
// the record writes (never a plain write, which could lengthen a file), lies
// inside the file and inside one record (never in bytes 140-171 of a planet
// record), is made under the exclusive lock of its TWPLAN.DAT record, and
// both its first and its last byte change what is on file: nothing that is
// already on file is written. A phase whose net change is known also checks
// that each write lies inside the changed bytes of its record. Replacing
// ZORVELIX.DAT and setting it aside happen under the exclusive lock of the
// whole of TWPLAN.DAT, replacing KESTRUM.RPT under a lock of the whole file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/console_stream.h"
#include "console/input.h"
#include "rules/random.h"
#include "platform/file_access.h"
#include "store/planet_store.h"
#include "store/records.h"
#include "screens/regen_editor.h"
#include "screens/location_report.h"
#include "screens/move_screen.h"
#include "rules/revive.h"
#include "screens/wanderer_creator.h"
#include "rules/wanderer_listing.h"
#include "support.h"

using namespace orbitrant;

namespace {

// LLVMFuzzerTestOneInput drops shorter inputs, so parse can index the header up to h[21] without a
// length test, and Reader starts handing out the payload at this offset.
constexpr std::size_t kHeaderSize = 22;
constexpr std::size_t kRecord = 172;
constexpr std::size_t kPlanet = 140;
constexpr std::size_t kRegen = 30;
// 48 whole records and one record short of a single byte: 48 * 172 + 171 = 8427 bytes. Longer
// lengths in the header are cut to this, which keeps the slot loops short and still allows each
// possible size of trailing partial record.
constexpr std::size_t kMaxPlanetBytes = 48 * kRecord + kRecord - 1;
constexpr const char* kListName = "LIST.TXT";
// Data files are recognised by comparing upper-cased base names with these constants, so they must
// stay in upper case even though setUp may create the files in lower case.
constexpr const char* kPlanetName = "TWPLAN.DAT";
constexpr const char* kRegenName = "ZORVELIX.DAT";
constexpr const char* kBackupName = "ZORVELIX.BAK";
constexpr const char* kReportName = "KESTRUM.RPT";
// The active byte the game gives a slot that it takes under a creation.
constexpr std::uint8_t kTakenByGame = 0xA5;

std::uint16_t u16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }
std::int16_t i16(const std::uint8_t* at) { return static_cast<std::int16_t>(u16(at)); }
// Each byte is widened to an unsigned 32-bit value before the shift, so a top byte of 0x80 or more
// does not get shifted into the sign of an int. The bytes FE FF FF FF give -2.
std::int32_t i32(const std::uint8_t* at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                                     (static_cast<std::uint32_t>(at[2]) << 16) |
                                     (static_cast<std::uint32_t>(at[3]) << 24));
}
// The value goes through an unsigned type, so a negative one is stored as its two's complement
// bytes, low byte first: -2 becomes FE FF.
void put16(std::uint8_t* at, std::int32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> 8);
}
void put32(std::uint8_t* at, std::int32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
}

std::string hexOf(const std::uint8_t* bytes, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        out += hex;
    }
    return out;
}

std::string str(std::int64_t value) { return std::to_string(value); }

// ---------------------------------------------------------------------------
// The input.

struct Scenario {
    bool planetPresent = true;
    Bytes planet;
    // No value means that the file does not exist; an empty value means a file of length 0. The
    // two take different paths when the first store lines the settings up.
    std::optional<Bytes> regen;
    std::optional<Bytes> config;
    bool lowerNames = false;
    bool backup = false;
    bool backupLinked = false;
    bool gameTakesSlot = false;
    bool useList = false;
    Bytes list;
    std::uint16_t seed = 0;
    std::string countKeys;
    std::vector<int> editorKeysWanderers;
    std::vector<int> editorKeysDefaults;
    // The raw header byte. ownChanges reduces it separately for each record kind: 150 picks planet
    // byte 150 % 140 = 10 and settings byte 150 % 30 = 0.
    std::size_t changeOffset = 0;
    std::uint8_t changeBits = 1;
    // From 0 to 255 and not yet reduced, so as a search start it may lie beyond the last record.
    // Only ownChanges takes it modulo the record count.
    std::int32_t chosenSlot = 0;
    bool interactiveMove = false;
    // Without a value the move's writes are not made to fail. A value of 0 is different: then the
    // first record write to TWPLAN.DAT is refused.
    std::optional<std::size_t> moveWritesBeforeFailure;
};

// Hands out the payload piece by piece. The order of the take calls in parse is therefore the
// layout of the input, and swapping two of them would change what existing inputs mean.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    Bytes take(std::size_t count) {
        // A piece is cut to what is left, so a header may promise more than the input holds: asked
        // for 400 bytes with 300 left, it gives 300, and later calls give nothing. The subtraction
        // needs an input of at least kHeaderSize bytes, or it would wrap round.
        count = std::min(count, size_ - at_);
        Bytes bytes(data_ + at_, data_ + at_ + count);
        at_ += count;
        return bytes;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = kHeaderSize;
};

void stampMarkers(Bytes& planet) {
    for (std::size_t at = 0; at + kRecord <= planet.size(); at += kRecord) {
        // The last byte of a record serves as the control for stamping. It lies in the tail that
        // the program may not change, so using it here does not disturb the fields under test.
        const std::uint8_t stamp = planet[at + kRecord - 1];
        if ((stamp & 1) == 0) {
            continue;
        }
        planet[at + 42] = 11;
        std::copy(CreatorMarker.begin(), CreatorMarker.end(), planet.begin() + static_cast<long>(at + 43));
        if ((stamp & 2) != 0) {
            planet[at + 62] = 0;
        }
        if ((stamp & 4) != 0) {
            planet[at + 123] = 0;
        }
    }
}

// Every whole record after the first becomes a copy of it, as a rebuild
// leaves the file; bytes after the last whole record stay.
void copyFirstRecord(Bytes& regen) {
    // Rounds down to whole records: with 75 bytes this is 60, so bytes 30 to 59 are overwritten
    // with bytes 0 to 29 and the last 15 stay. For a file shorter than one record the loop does
    // not run.
    const std::size_t whole = regen.size() / kRegen * kRegen;
    for (std::size_t at = kRegen; at < whole; ++at) {
        regen[at] = regen[at % kRegen];
    }
}

// Turns the bytes into a Scenario that lasts unchanged for the whole run. Each reduction and
// default for the file setup is made here, so the same input leads to the same files, keys and
// seed. It needs at least kHeaderSize bytes.
Scenario parse(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* h = data;
    Scenario s;
    Reader reader(data, size);
    const std::uint8_t flags = h[7];
    // The planet bytes are taken even when the flags say that TWPLAN.DAT is absent, so toggling
    // that flag leaves the rest of the input where it was.
    s.planet = reader.take(std::min<std::size_t>(u16(h), kMaxPlanetBytes));
    if ((flags & 1) != 0) {
        stampMarkers(s.planet);
    }
    s.planetPresent = (flags & 16) == 0;
    // A length of 0 creates an empty file, which differs from having none. The other lengths are
    // cut to what the input still holds.
    if (u16(h + 2) != 0xFFFF) {
        s.regen = reader.take(u16(h + 2));
        if ((flags & 2) != 0) {
            copyFirstRecord(*s.regen);
        }
    }
    switch (h[4] % 3) {
    case 0:
        break;
    case 1: {
        Bytes config(200);
        for (std::size_t i = 0; i < config.size(); ++i) {
            // A filler that varies from byte to byte (5, 18, 31 and so on, modulo 256), so that
            // reading the sector count at a wrong offset gives a different number from the one put
            // at 124.
            config[i] = static_cast<std::uint8_t>(i * 13 + 5);
        }
        config[124] = h[5];
        config[125] = h[6];
        s.config = config;
        break;
    }
    default:
        // A length under 126 leaves no room for the sector count at bytes 124 and 125, which is
        // one way to make moves and creations refuse.
        s.config = reader.take(h[19]);
        break;
    }
    s.useList = (flags & 4) != 0;
    s.list = reader.take(u16(h + 17));
    s.lowerNames = (flags & 8) != 0;
    s.backup = (flags & 32) != 0;
    // A second name needs a file to point at, so the flag counts only when the input has settings.
    // Without them setUp writes an ordinary older backup instead.
    s.backupLinked = s.backup && (flags & 64) != 0 && s.regen.has_value();
    s.gameTakesSlot = (flags & 128) != 0;
    s.seed = u16(h + 8);
    for (int i = 10; i <= 12; ++i) {
        // Enter (13) is filtered out along with other control bytes, since createBatch queues its
        // own Enter after these keys. One typed here would end the count early and shift the later
        // answers.
        if ((h[i] >= 0x20 && h[i] < 0x7F) || h[i] == 8) {
            s.countKeys.push_back(static_cast<char>(h[i]));
        }
    }
    for (const std::uint8_t key : reader.take(h[13])) {
        s.editorKeysWanderers.push_back(key);
    }
    for (const std::uint8_t key : reader.take(h[14])) {
        s.editorKeysDefaults.push_back(key);
    }
    s.changeOffset = h[15];
    s.chosenSlot = h[16];
    s.interactiveMove = (h[20] & 1) != 0;
    if ((h[20] & 2) != 0) {
        // Bits 2 to 7 give 0 to 63. A header byte of 14 is binary 1110: unattended, with failing
        // writes, after 14 >> 2 = 3 records.
        s.moveWritesBeforeFailure = static_cast<std::size_t>(h[20] >> 2);
    }
    // Setting the lowest bit keeps the mask from being 0, so flipping with it changes the byte for
    // certain and ownChanges can demand a write.
    s.changeBits = static_cast<std::uint8_t>(h[21] | 1);
    return s;
}

// ---------------------------------------------------------------------------
// Reference facts computed from the file bytes.

std::int32_t recordCount(const Bytes& planet) {
    // A trailing partial record does not count: 400 bytes give 2 records, with 56 bytes over. A
    // file shorter than 172 bytes gives 0.
    return static_cast<std::int32_t>(std::min<std::size_t>(planet.size() / kRecord, 32767));
}

const std::uint8_t* recordAt(const Bytes& planet, std::int32_t slot) {
    // Works by position alone, so callers must pass a slot from 0 to recordCount - 1.
    return planet.data() + static_cast<std::size_t>(slot) * kRecord;
}

const std::uint8_t* settingsAt(const Bytes& regen, std::int32_t slot) {
    return regen.data() + static_cast<std::size_t>(slot) * kRegen;
}

// Looks at the marker's own bytes from 43 on and at neither byte 42 nor byte 62. The revive asks
// for byte 62 to be 0 as well, so a record can be a wanderer here and still not qualify there.
bool carriesTheMarker(const Bytes& planet, std::int32_t slot) {
    return std::equal(CreatorMarker.begin(), CreatorMarker.end(), recordAt(planet, slot) + 43);
}

bool activeAt(const Bytes& planet, std::int32_t slot) { return recordAt(planet, slot)[123] != 0; }

// Slots from 1 carrying the marker; with `existingOnly`, active ones only.
std::vector<std::int32_t> wanderers(const Bytes& planet, bool existingOnly) {
    std::vector<std::int32_t> slots;
    // Starting at 1 leaves slot 0 out even when its record carries the marker. Slots come out in
    // ascending order, and callers rely on that when they compare visits and report rows in
    // sequence.
    for (std::int32_t slot = 1; slot < recordCount(planet); ++slot) {
        if (carriesTheMarker(planet, slot) && (!existingOnly || activeAt(planet, slot))) {
            slots.push_back(slot);
        }
    }
    return slots;
}

std::vector<std::int32_t> existingWanderers(const Bytes& planet) { return wanderers(planet, true); }

std::vector<std::int32_t> freeSlots(const Bytes& planet) {
    std::vector<std::int32_t> slots;
    for (std::int32_t slot = 1; slot < recordCount(planet); ++slot) {
        if (!activeAt(planet, slot)) {
            slots.push_back(slot);
        }
    }
    return slots;
}

// The first slot from `start` carrying the marker (and active, with
// `existingOnly`): forward from 0 at the least, backward from the last slot
// at the most; a backward search from below 0 finds nothing.
std::optional<std::int32_t> referenceSearch(const Bytes& planet, std::int64_t start, bool forward,
                                            bool existingOnly) {
    // The start is 64 bits wide, so the extreme 32-bit starts can be clamped and stepped past
    // without overflow. Unlike wanderers(), this search may answer slot 0.
    const std::int32_t count = recordCount(planet);
    const auto passes = [&](std::int32_t slot) {
        return carriesTheMarker(planet, slot) && (!existingOnly || activeAt(planet, slot));
    };
    if (forward) {
        // A start at or beyond the record count leaves the loop without a turn, so nothing is
        // found; a negative start is the same as 0.
        for (std::int64_t slot = std::max<std::int64_t>(start, 0); slot < count; ++slot) {
            if (passes(static_cast<std::int32_t>(slot))) {
                return static_cast<std::int32_t>(slot);
            }
        }
    } else if (start >= 0) {
        // With 5 records a start of 100 begins at slot 4. With no records the start becomes -1 and
        // the loop ends at once.
        for (std::int64_t slot = std::min<std::int64_t>(start, count - 1); slot >= 0; --slot) {
            if (passes(static_cast<std::int32_t>(slot))) {
                return static_cast<std::int32_t>(slot);
            }
        }
    }
    return std::nullopt;
}

// The lowest slot from `from` (1 at the least) whose active byte is 0.
std::optional<std::int32_t> referenceFirstFree(const Bytes& planet, std::int64_t from) {
    // Slot 0 is not offered as free even when its active byte is 0. A start of -1 or 0 therefore
    // gives the same answer as 1.
    for (std::int64_t slot = std::max<std::int64_t>(from, 1); slot < recordCount(planet); ++slot) {
        if (!activeAt(planet, static_cast<std::int32_t>(slot))) {
            return static_cast<std::int32_t>(slot);
        }
    }
    return std::nullopt;
}

std::string reportRule() { return std::string(42, '-') + " " + std::string(6, '-') + "\r\n"; }

// Builds the report byte for byte from the planet file alone. Each row is the name padded to 41
// columns, three spaces, and the sector right-aligned in at least four columns; destroyed
// wanderers get no row.
std::string expectedReport(const Bytes& planet) {
    std::string text = "\r\nOrbitrant Location Report\r\n\r\n";
    text += "Planet Name" + std::string(32, ' ') + "Sector\r\n";
    text += reportRule();
    for (const std::int32_t slot : existingWanderers(planet)) {
        const std::uint8_t* record = recordAt(planet, slot);
        // Byte 0 is the name's length and may hold up to 255 in arbitrary data. Cutting it to 41
        // keeps the row from running into the bytes from 42 on.
        const std::size_t length = std::min<std::size_t>(record[0], 41);
        std::string row(reinterpret_cast<const char*>(record + 1), length);
        row.resize(41, ' ');
        char sector[24];
        // The sector is read as a signed number, so arbitrary bytes may print wider than four
        // columns: -32768 takes six. The buffer has room for that.
        std::snprintf(sector, sizeof sector, "   %4d\r\n", static_cast<int>(i16(record + 121)));
        text += row + sector;
    }
    text += reportRule();
    return text;
}

std::optional<std::int16_t> sectorCountOf(const std::optional<Bytes>& config) {
    // The count sits in bytes 124 and 125, so a file needs at least 126 bytes to have one. A count
    // of 0 or below is still returned; sectorCountUsable turns it away.
    if (!config || config->size() < 126) {
        return std::nullopt;
    }
    return i16(config->data() + 124);
}

// Written out as bytes rather than taken from the program's own defaults, so that a changed
// default shows up as a difference. In terms of movedRecord it adds 100 to each of three stocks
// and 60 / 3 = 20 to each colonist field, and does not bring a destroyed wanderer back.
Bytes builtInDefaultsImage() {
    Bytes bytes(kRegen);
    put16(&bytes[0], 0);
    put16(&bytes[2], 2);
    put32(&bytes[4], 100);
    put32(&bytes[8], 100);
    put32(&bytes[12], 100);
    put32(&bytes[16], 60);
    put16(&bytes[20], 2);
    put32(&bytes[22], 0);
    put16(&bytes[26], 2);
    put16(&bytes[28], 0);
    return bytes;
}

// A count of 0 gives an empty image, which is what a new settings file holds when TWPLAN.DAT has
// no whole record.
Bytes copies(const Bytes& record, std::int32_t count) {
    Bytes bytes;
    for (std::int32_t i = 0; i < count; ++i) {
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// A settings file that a rebuild could have left: at least one whole record,
// at most a planet file's slots, every whole record a copy of the first.
// Bytes after the last whole record are no record and carry no setting.
bool holdsOnlyCopiesOfItsFirstRecord(const Bytes& regen) {
    // A file without a whole record holds no setting at all.
    const std::size_t records = regen.size() / kRegen;
    if (records == 0) {
        return true;
    }
    if (records > 32767) {
        return false;
    }
    for (std::size_t record = 1; record < records; ++record) {
        if (!std::equal(regen.begin(), regen.begin() + kRegen, regen.begin() + static_cast<long>(record * kRegen))) {
            return false;
        }
    }
    return true;
}

// Re-encodes a decoded record so that comparisons work on bytes. This also compares fields whose
// values do not equal themselves, such as a NaN in the credits.
std::array<std::uint8_t, kPlanet> planetImage(const PlanetRecord& record) {
    std::array<std::uint8_t, kPlanet> bytes{};
    record.encode(bytes.data());
    return bytes;
}

std::array<std::uint8_t, kRegen> regenImage(const RegenRecord& record) {
    std::array<std::uint8_t, kRegen> bytes{};
    record.encode(bytes.data());
    return bytes;
}

// The bytes from the first to the last in which two records differ.
struct Span {
    std::size_t first = 0;
    std::size_t last = 0;
};

// Gives the smallest single range that covers each difference, or no value for equal records.
// Comparing 1 2 3 4 with 1 9 3 8 gives 1 to 3, so byte 2 is inside although it did not change.
std::optional<Span> changedSpan(const std::uint8_t* before, const std::uint8_t* after, std::size_t size) {
    std::optional<Span> span;
    for (std::size_t i = 0; i < size; ++i) {
        if (before[i] != after[i]) {
            if (!span) {
                span = Span{i, i};
            }
            span->last = i;
        }
    }
    return span;
}

// ---------------------------------------------------------------------------
// Files by name, whatever their letter case.

struct FileId {
    // Device and inode together tell whether a name still leads to the same file. A replacement
    // with identical bytes is caught this way, where comparing contents would miss it.
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// Returns the name as it stands in the directory, since the system calls that follow need the
// exact letters. The argument must already be in upper case, because only the directory's names
// are converted.
std::optional<std::string> nameIgnoringCase(std::string_view upperName) {
    for (const std::string& name : directoryNames()) {
        if (upperCased(name) == upperName) {
            return name;
        }
    }
    return std::nullopt;
}

std::optional<FileId> identityOf(std::string_view upperName) {
    const std::optional<std::string> name = nameIgnoringCase(upperName);
    struct stat info {};
    // An absent file has no identity, so two absent files compare equal. Checks that a file was
    // not replaced therefore also hold when there was none before and none after.
    if (!name || ::stat(name->c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileId{info.st_dev, info.st_ino};
}

std::string baseNameUpper(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // Turns data/zorvelix.dat into ZORVELIX.DAT; a path without a slash is used whole.
    return upperCased(slash == std::string::npos ? path : path.substr(slash + 1));
}

// ---------------------------------------------------------------------------
// Locks on TWPLAN.DAT as another open file description sees them.

class LockProbe {
public:
    // Asks about locks through its own open of the file. An open file description conflicts with
    // locks held through another one even inside the same process, which is what lets the run look
    // at the program's locks. It only asks and takes no lock itself. Copying is ruled out because
    // two owners would close the same descriptor.
    LockProbe() = default;
    ~LockProbe() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    LockProbe(const LockProbe&) = delete;
    LockProbe& operator=(const LockProbe&) = delete;

    void open(const std::string& name) {
        fd_ = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
        FUZZ_CHECK(fd_ >= 0, "cannot open " + name + " to look at its locks");
    }
    // False until open() has run, which is the case for a run without TWPLAN.DAT; the lock checks
    // are then skipped.
    bool active() const { return fd_ >= 0; }

    // A lock that keeps writers out of [start, start + length) (length 0: to
    // the end and beyond), held by one lock that covers the whole range.
    bool exclusive(off_t start, off_t length) const { return covers(holder(F_RDLCK, start, length), start, length); }
    // A lock of either kind over the whole range.
    bool anyLock(off_t start, off_t length) const {
        // Asks as a writer, which conflicts with shared and exclusive locks alike. exclusive()
        // asks as a reader instead, and a reader is kept out only by an exclusive lock.
        const struct flock lock = holder(F_WRLCK, start, length);
        return lock.l_type != F_UNLCK && covers(lock, start, length);
    }
    // Start 0 with length 0 stands for the whole file and beyond, so a lock on a single record
    // anywhere shows up as well.
    bool none() const { return holder(F_WRLCK, 0, 0).l_type == F_UNLCK; }

private:
    // F_OFD_GETLK overwrites the request with a lock that would stand in the way, or sets its type
    // to F_UNLCK if there is none. Locks of this kind require l_pid to be 0 in the request.
    struct flock holder(short type, off_t start, off_t length) const {
        struct flock request {};
        request.l_type = type;
        request.l_whence = SEEK_SET;
        request.l_start = start;
        request.l_len = length;
        request.l_pid = 0;
        FUZZ_CHECK(::fcntl(fd_, F_OFD_GETLK, &request) == 0, "F_OFD_GETLK failed");
        return request;
    }
    // Tells whether one reported lock spans the whole range. For record 2 (bytes 344 to 515) a
    // lock from 344 of length 172 does, and so does one from 0 without an end. A range of length 0
    // has no end, so only a lock without an end covers it.
    static bool covers(const struct flock& lock, off_t start, off_t length) {
        if (lock.l_type == F_UNLCK || lock.l_start > start) {
            return false;
        }
        if (lock.l_len == 0) {
            return true;
        }
        return length != 0 && lock.l_start + lock.l_len >= start + length;
    }

    int fd_ = -1;
};

// ---------------------------------------------------------------------------
// The program's file access, watched: every write into the data files is
// checked as it is made and logged; writes to TWPLAN.DAT can be made to fail,
// and the game can be made to take a slot just before a creation locks it.

struct LoggedWrite {
    std::string file;  // upper-case name
    off_t offset = 0;
    std::size_t length = 0;
};

bool isDataFile(const std::string& upperName) { return upperName == kPlanetName || upperName == kRegenName; }

// Sits between the program and the real file access. It knows a descriptor by the name it was
// opened under, checks each record write against the disk before passing it on, and logs it for
// the phase to judge. It can also refuse planet writes after a budget or play the game that takes
// a slot.
class WatchedFiles final : public ForwardingFileAccess {
public:
    explicit WatchedFiles(const LockProbe& probe) : ForwardingFileAccess(posixFileAccess()), probe_(probe) {}

    // Hands over the log and empties it. Each phase must drain it, by this or through
    // checkNoWrites, or its writes would be charged to the next phase.
    std::vector<LoggedWrite> takeWrites() { return std::exchange(writes_, {}); }
    // Writes to TWPLAN.DAT fail once `records` more have been written.
    void failPlanetWritesAfter(std::size_t records) {
        // The budget runs across calls: with 3 allowed and batches of 2 and 2, the first goes
        // through whole and the second writes one record and is then refused.
        planetBudget_ = records;
        refused_ = false;
    }
    // Leaves refused_ as it is, so the move can ask afterwards whether a write was turned away.
    void stopFailing() { planetBudget_.reset(); }
    bool refusedWrites() const { return refused_; }
    // The next exclusive lock of one planet record: the game takes the slot
    // first (its active byte becomes kTakenByGame).
    void letGameTakeNextSlot(bool on) {
        // Switching either way forgets the slot taken, so takenSlot() has to be read before the
        // switch is turned off.
        takeArmed_ = on;
        taken_.reset();
    }
    std::optional<std::int32_t> takenSlot() const { return taken_; }

    int open(const std::string& path, int flags, mode_t mode) override {
        const int fd = next().open(path, flags, mode);
        if (fd >= 0) {
            // Keyed by descriptor and fixed at open. A file opened under another name and then
            // renamed to ZORVELIX.DAT does not count as a data file through that descriptor, so a
            // rebuild may fill it with plain writes.
            names_[fd] = baseNameUpper(path);
        }
        return fd;
    }
    int close(int fd) override {
        // The system hands closed descriptor numbers out again, so a stale entry would give the
        // next file under this number the wrong name.
        names_.erase(fd);
        return next().close(fd);
    }
    ssize_t writeAt(int fd, const void* buffer, std::size_t count, off_t offset) override {
        const std::string name = nameOf(fd);
        FUZZ_CHECK(!isDataFile(name), name + " written with a plain write of " + str(static_cast<std::int64_t>(count)) +
                                          " bytes at " + str(offset) + ", which could lengthen it");
        return next().writeAt(fd, buffer, count, offset);
    }
    std::size_t writeRecords(int fd, std::span<const RecordWrite> records) override {
        const std::string name = nameOf(fd);
        if (!isDataFile(name)) {
            return next().writeRecords(fd, records);
        }
        // Works out how many records of this batch may go through. The budget applies to
        // TWPLAN.DAT alone, so settings writes go on while planet writes are refused.
        std::size_t allowed = records.size();
        if (name == kPlanetName && planetBudget_) {
            allowed = std::min(allowed, *planetBudget_);
            *planetBudget_ -= allowed;
        }
        // The whole permitted part is inspected before anything is written, since inspect compares
        // the new bytes with what is still on file.
        for (std::size_t i = 0; i < allowed; ++i) {
            inspect(fd, name, records[i]);
        }
        // A real failure stops the run here, so a short count that reaches the program is one made
        // on purpose below.
        const std::size_t written = allowed == 0 ? 0 : next().writeRecords(fd, records.first(allowed));
        FUZZ_CHECK(written == allowed, name + ": " + str(static_cast<std::int64_t>(allowed - written)) +
                                           " record writes failed: " + std::strerror(errno));
        // Reports the refusal as the real call would, with a short count and errno set. The
        // records before it stay written, which is the state the move's checks expect after a
        // failure.
        if (allowed < records.size()) {
            refused_ = true;
            errno = EIO;
        }
        return written;
    }
    // Slips the game in at the last moment, after the creation has chosen its slot and before it
    // holds the lock. A creation that did not look again under the lock would overwrite the planet
    // now there.
    int tryLock(int fd, LockKind kind, ByteRange range) override {
        // Only an exclusive lock of exactly one planet record counts. Locks of any other length,
        // or on another file, pass straight through and leave the switch armed.
        if (takeArmed_ && kind == LockKind::exclusive && range.length == static_cast<off_t>(kRecord) &&
            nameOf(fd) == kPlanetName) {
            // Disarmed before anything else, so the game takes one slot and the creation's next
            // attempt finds its slot free.
            takeArmed_ = false;
            // For a range starting at 860 the slot is 860 / 172 = 5 and its active byte lies at
            // 983.
            const off_t at = range.start + 123;
            std::uint8_t active = 1;
            FUZZ_CHECK(::pread(fd, &active, 1, at) == 1 && active == 0,
                       "a creation locks slot " + str(range.start / static_cast<off_t>(kRecord)) +
                           ", which is not free");
            // Written by the system call itself, past writeRecords, so the game's byte is neither
            // inspected nor logged as a write of the program.
            FUZZ_CHECK(::pwrite(fd, &kTakenByGame, 1, at) == 1, "the game could not take a slot");
            taken_ = static_cast<std::int32_t>(range.start / static_cast<off_t>(kRecord));
        }
        return next().tryLock(fd, kind, range);
    }
    int rename(const std::string& from, const std::string& to) override {
        // The lock is looked at before the rename is passed on, while the old file still has its
        // name. Only the target decides which lock is wanted.
        checkReplacementLock("rename " + from + " to " + to, to);
        return next().rename(from, to);
    }
    int link(const std::string& from, const std::string& to) override {
        checkReplacementLock("link " + from + " as " + to, to);
        return next().link(from, to);
    }

private:
    std::string nameOf(int fd) const {
        const auto found = names_.find(fd);
        // A descriptor that was not opened through this object gives an empty name, which matches
        // no data file.
        return found == names_.end() ? std::string() : found->second;
    }

    // Checks one record write before it happens: it stays inside the file and its record, has no
    // needless byte at either end, and is made under the right lock. Only a write that passes is
    // logged.
    void inspect(int fd, const std::string& name, const RecordWrite& write) {
        const std::string what = name + ": a write of " + str(static_cast<std::int64_t>(write.length)) +
                                 " bytes at " + str(write.offset);
        FUZZ_CHECK(write.length > 0 && write.bytes != nullptr, what + " writes nothing");
        struct stat info {};
        FUZZ_CHECK(::fstat(fd, &info) == 0, what + ": fstat failed");
        FUZZ_CHECK(write.offset >= 0 && write.offset + static_cast<off_t>(write.length) <= info.st_size,
                   what + " reaches beyond the end of the file (" + str(info.st_size) + " bytes)");
        const bool planet = name == kPlanetName;
        const auto recordSize = static_cast<off_t>(planet ? kRecord : kRegen);
        // A planet write at offset 387 falls in record 387 / 172 = 2 from byte 387 % 172 = 43; a
        // settings write at 65 falls in record 2 from byte 5.
        const std::int32_t slot = static_cast<std::int32_t>(write.offset / recordSize);
        const auto within = static_cast<std::size_t>(write.offset % recordSize);
        // A planet write may end at byte 139 at the latest, so byte 43 with 97 bytes is the
        // longest write from there. For settings the limit is the record's own 30 bytes.
        FUZZ_CHECK(within + write.length <= (planet ? kPlanet : kRegen),
                   what + " (record " + str(slot) + " from byte " + str(static_cast<std::int64_t>(within)) + ") " +
                       (planet ? "reaches into bytes 140-171 or the next record" : "reaches into the next record"));
        Bytes onFile(write.length);
        FUZZ_CHECK(::pread(fd, onFile.data(), onFile.size(), write.offset) == static_cast<ssize_t>(onFile.size()),
                   what + ": cannot read what is on file");
        // Looks at both ends only. Unchanged bytes in the middle are allowed, because one write
        // has to carry everything between two changed bytes.
        FUZZ_CHECK(onFile.front() != write.bytes[0] && onFile.back() != write.bytes[write.length - 1],
                   what + " (record " + str(slot) + " from byte " + str(static_cast<std::int64_t>(within)) +
                       ") writes bytes that are on file already: " + hexOf(onFile.data(), onFile.size()) + " with " +
                       hexOf(write.bytes, write.length));
        if (probe_.active()) {
            // The lock is on the TWPLAN.DAT record of the same slot, for settings as well:
            // settings record 2 at byte 60 needs bytes 344 to 515 of TWPLAN.DAT locked.
            const auto recordStart = static_cast<off_t>(slot) * static_cast<off_t>(kRecord);
            FUZZ_CHECK(probe_.exclusive(recordStart, static_cast<off_t>(kRecord)),
                       what + " (record " + str(slot) + ") is made without the exclusive lock of TWPLAN.DAT record " +
                           str(slot));
        }
        writes_.push_back({name, write.offset, write.length});
    }

    // ZORVELIX.DAT is replaced and set aside under the exclusive lock of the
    // whole of TWPLAN.DAT; KESTRUM.RPT is replaced under a lock of the whole
    // of it.
    void checkReplacementLock(const std::string& what, const std::string& to) const {
        if (!probe_.active()) {
            return;
        }
        const std::string target = baseNameUpper(to);
        // The prefix matches the settings file and its backup alike, so setting the old file aside
        // needs the same lock as putting the new one in place.
        if (target.rfind("ZORVELIX.", 0) == 0) {
            FUZZ_CHECK(probe_.exclusive(0, 0), what + " without the exclusive lock of the whole of TWPLAN.DAT");
        } else if (target == kReportName) {
            FUZZ_CHECK(probe_.anyLock(0, 0), what + " without a lock of the whole of TWPLAN.DAT");
        }
    }

    const LockProbe& probe_;
    std::map<int, std::string> names_;
    std::vector<LoggedWrite> writes_;
    // Counts the records that may still be written to TWPLAN.DAT; without a value there is no
    // limit.
    std::optional<std::size_t> planetBudget_;
    bool refused_ = false;
    bool takeArmed_ = false;
    std::optional<std::int32_t> taken_;
};

// Puts a file access in force for the lifetime of the object.
class AccessInForce {
public:
    // The program's code looks its file access up globally, so the object passed in must outlive
    // this one. Run ensures that through the order of its members.
    explicit AccessInForce(FileAccess& access) { setFileAccess(&access); }
    ~AccessInForce() { setFileAccess(nullptr); }
    AccessInForce(const AccessInForce&) = delete;
    AccessInForce& operator=(const AccessInForce&) = delete;
};

// ---------------------------------------------------------------------------
// The files as they stand, and the checks every phase makes.

struct Files {
    // No value means that the file is absent, so comparing two of these also notices a file that
    // appeared or vanished.
    std::optional<Bytes> planet;
    std::optional<Bytes> regen;
    std::optional<Bytes> config;
    std::optional<Bytes> backup;
};

Files currentFiles() {
    return {readFileIgnoringCase(kPlanetName), readFileIgnoringCase(kRegenName), readFileIgnoringCase("TWCFIG.DAT"),
            readFileIgnoringCase(kBackupName)};
}

std::string sizeOf(const std::optional<Bytes>& file) {
    return file ? str(static_cast<std::int64_t>(file->size())) + " bytes" : std::string("none");
}

// Plays one scenario from setup to the final searches, with a model of the files beside the disk.
// planetFile_, regenFile_ and the backup fields say what should be on file. Each phase runs an
// operation, works out or bounds its effect, updates the model, drains the write log and compares
// the disk through checkUnchanged. A phase builds on the files the one before it left, so a wrong
// update to the model shows up in later phases too.
class Run {
public:
    explicit Run(const Scenario& scenario) : s_(scenario), files_(probe_), inForce_(files_) {}
    void all();

private:
    void setUp();
    void trace(const char* phase) const;
    void checkFrame(const char* phase);
    void checkUnchanged(const Files& before, const char* phase);
    void checkNoStrayFiles(const char* phase);
    void checkNoLockHeld(const char* phase);
    void checkReport(const char* phase);
    void checkNoWrites(const char* phase);
    // Every write of the phase lies inside the changed bytes of its record,
    // from the files `before` to the files as they now should stand.
    void checkWritesWithinChanges(const Bytes& planetBefore, const Bytes& regenBefore, const char* phase);

    void buildStore();
    void closedStore(PlanetStore& store);
    void reads(PlanetStore& store);
    void sessionReads(PlanetStore& store);
    void changesOfNothing(PlanetStore& store);
    void ownChanges(PlanetStore& store);
    void storeSearches(const char* phase);
    void wandererCount();
    void locationReport();
    void move();
    void revive();
    void createOne();
    void createBatch();
    void editWanderers();
    void editDefaults();

    bool sectorCountUsable() const {
        // Moves and creations need a sector count of at least 1 to draw a sector from. No file, a
        // short one, and a count of 0 or below all end in the same refusal.
        const std::optional<std::int16_t> count = sectorCountOf(s_.config);
        return count.has_value() && *count >= 1;
    }
    // While the backup is a second name of the settings file, a write in place shows under both
    // names, so the expected backup follows regenFile_. Once they part, backupFile_ takes over.
    Files expected() const { return {planetFile_, regenFile_, s_.config, backupIsRegen_ ? regenFile_ : backupFile_}; }

    const Scenario& s_;
    // The order of these members matters. files_ keeps a reference to probe_, and inForce_ hands
    // files_ to the program, so they are built in this order and taken down in reverse: the
    // program lets go of files_ before files_ goes.
    LockProbe probe_;
    WatchedFiles files_;
    AccessInForce inForce_;
    std::optional<Bytes> planetFile_;  // TWPLAN.DAT as it should now stand
    std::optional<Bytes> regenFile_;   // ZORVELIX.DAT as it should now stand
    std::optional<Bytes> backupFile_;  // ZORVELIX.BAK as it should now stand
    bool backupIsRegen_ = false;       // ZORVELIX.BAK is a second name of ZORVELIX.DAT
    // Set once from the input and constant from then on, because no operation may change the
    // length of TWPLAN.DAT. It is 0 when the file is absent.
    std::int32_t count_ = 0;           // planetCount of every store
    std::optional<FileId> planetId_;   // TWPLAN.DAT's file, never replaced
    // Empty until the first store has lined the file up, since that step may replace it. From then
    // on a new identity is an error.
    std::optional<FileId> regenId_;    // ZORVELIX.DAT's file once it is in line
};

// Writes the input files and starts the model with the same bytes. It runs before any store is
// opened, since opening one may already rebuild the settings.
void Run::setUp() {
    const std::string planetName = s_.lowerNames ? "twplan.dat" : kPlanetName;
    const std::string regenName = s_.lowerNames ? "zorvelix.dat" : kRegenName;
    const std::string backupName = s_.lowerNames ? "zorvelix.bak" : kBackupName;
    const std::string configName = s_.lowerNames ? "twcfig.dat" : "TWCFIG.DAT";
    if (s_.planetPresent) {
        writeFile(planetName, s_.planet);
        planetFile_ = s_.planet;
        count_ = recordCount(s_.planet);
        // The file has to exist by now, because the probe opens it without creating it.
        probe_.open(planetName);
        planetId_ = identityOf(kPlanetName);
    }
    if (s_.regen) {
        writeFile(regenName, *s_.regen);
        regenFile_ = *s_.regen;
    }
    if (s_.backupLinked) {
        // Made after the settings file was written, as a link needs its source. Both names now
        // lead to one file, so no separate backup bytes are kept.
        FUZZ_CHECK(::link(regenName.c_str(), backupName.c_str()) == 0, "cannot link " + backupName);
        backupIsRegen_ = true;
    } else if (s_.backup) {
        // An older backup, unlike any settings file the program writes.
        const Bytes older(45 + s_.seed % 40, static_cast<std::uint8_t>(0x5C ^ s_.seed));
        // From 45 to 84 bytes long: a seed of 85 gives 45 + 85 % 40 = 50 bytes.
        writeFile(backupName, older);
        backupFile_ = older;
    }
    if (s_.config) {
        writeFile(configName, *s_.config);
    }
    if (s_.useList) {
        writeFile(kListName, s_.list);
    }
    // Seeds the generator once for the run, so the random sectors and stocks come out the same
    // when an input is repeated.
    seedRandom(s_.seed);
}

// TWPLAN.DAT keeps its file, its length, the tail of every record and the
// trailing partial record.
void Run::checkFrame(const char* phase) {
    const std::optional<Bytes> now = readFileIgnoringCase(kPlanetName);
    FUZZ_CHECK(now.has_value() == s_.planetPresent, std::string(phase) + ": TWPLAN.DAT appeared or vanished");
    if (!now) {
        return;
    }
    // Catches a file written anew and renamed into place even if its bytes are right. The probe's
    // descriptor would then watch a file that nobody uses any more.
    FUZZ_CHECK(identityOf(kPlanetName) == planetId_, std::string(phase) + ": TWPLAN.DAT was replaced");
    FUZZ_CHECK(now->size() == s_.planet.size(), std::string(phase) + ": TWPLAN.DAT changed its length from " +
                                                    str(static_cast<std::int64_t>(s_.planet.size())) + " to " +
                                                    str(static_cast<std::int64_t>(now->size())));
    // Compared with the input itself and not with the model, so a wrong model cannot hide a
    // change. For 400 bytes the loop covers 140-171 and 312-343, and the final check covers
    // 344-399.
    const std::size_t whole = s_.planet.size() / kRecord * kRecord;
    for (std::size_t at = 0; at < whole; at += kRecord) {
        FUZZ_CHECK(std::equal(s_.planet.begin() + static_cast<long>(at + kPlanet),
                              s_.planet.begin() + static_cast<long>(at + kRecord),
                              now->begin() + static_cast<long>(at + kPlanet)),
                   std::string(phase) + ": bytes 140-171 of record " + str(static_cast<std::int64_t>(at / kRecord)) +
                       " changed");
    }
    FUZZ_CHECK(std::equal(s_.planet.begin() + static_cast<long>(whole), s_.planet.end(),
                          now->begin() + static_cast<long>(whole)),
               std::string(phase) + ": the trailing partial record changed");
}

void Run::checkUnchanged(const Files& before, const char* phase) {
    checkFrame(phase);
    const Files now = currentFiles();
    // The byte loop is there for its message, which names the record and offset. The comparison
    // after it decides the cases the loop skips: another length, or a file on one side only.
    if (before.planet && now.planet && before.planet->size() == now.planet->size()) {
        for (std::size_t at = 0; at < now.planet->size(); ++at) {
            FUZZ_CHECK((*before.planet)[at] == (*now.planet)[at],
                       std::string(phase) + ": TWPLAN.DAT byte " + str(static_cast<std::int64_t>(at)) + " (record " +
                           str(static_cast<std::int64_t>(at / kRecord)) + ", offset " +
                           str(static_cast<std::int64_t>(at % kRecord)) + ") changed");
        }
    }
    FUZZ_CHECK(now.planet == before.planet, std::string(phase) + ": TWPLAN.DAT changed");
    if (before.regen && now.regen && before.regen->size() == now.regen->size()) {
        for (std::size_t at = 0; at < now.regen->size(); ++at) {
            FUZZ_CHECK((*before.regen)[at] == (*now.regen)[at],
                       std::string(phase) + ": ZORVELIX.DAT byte " + str(static_cast<std::int64_t>(at)) +
                           " (record " + str(static_cast<std::int64_t>(at / kRegen)) + ", offset " +
                           str(static_cast<std::int64_t>(at % kRegen)) + ") changed");
        }
    }
    FUZZ_CHECK(now.regen == before.regen, std::string(phase) + ": ZORVELIX.DAT changed (" + sizeOf(before.regen) +
                                              " -> " + sizeOf(now.regen) + ")");
    // The report is not compared here, because the location report and the move rewrite it on
    // purpose; checkReport looks after it.
    FUZZ_CHECK(now.backup == before.backup, std::string(phase) + ": ZORVELIX.BAK changed (" + sizeOf(before.backup) +
                                                " -> " + sizeOf(now.backup) + ")");
    FUZZ_CHECK(now.config == before.config, std::string(phase) + ": TWCFIG.DAT changed");
    if (regenId_) {
        FUZZ_CHECK(identityOf(kRegenName) == regenId_, std::string(phase) + ": ZORVELIX.DAT was replaced");
    }
    checkNoStrayFiles(phase);
}

void Run::checkNoStrayFiles(const char* phase) {
    for (const std::string& name : directoryNames()) {
        const std::string upper = upperCased(name);
        // The report and the list file count as known in each phase, whether or not they exist
        // yet. Any other name, such as a temporary file from a rebuild, fails.
        const bool known = upper == kPlanetName || upper == kRegenName || upper == "TWCFIG.DAT" ||
                           upper == kBackupName || upper == kReportName || upper == kListName;
        FUZZ_CHECK(known, std::string(phase) + ": unexpected file " + name);
    }
}

// No store holds a lock between its operations.
void Run::checkNoLockHeld(const char* phase) {
    if (probe_.active()) {
        FUZZ_CHECK(probe_.none(), std::string(phase) + ": a lock on TWPLAN.DAT is left held");
    }
}

void Run::checkNoWrites(const char* phase) {
    // Draining comes first, so the log starts empty for the next phase. The game's own write does
    // not show up here.
    const std::vector<LoggedWrite> writes = files_.takeWrites();
    FUZZ_CHECK(writes.empty(), std::string(phase) + ": " + str(static_cast<std::int64_t>(writes.size())) +
                                   " writes, the first to " + writes.front().file + " at " +
                                   str(writes.front().offset));
}

void Run::checkWritesWithinChanges(const Bytes& planetBefore, const Bytes& regenBefore, const char* phase) {
    for (const LoggedWrite& write : files_.takeWrites()) {
        const bool planet = write.file == kPlanetName;
        const std::size_t size = planet ? kRecord : kRegen;
        // The model must already hold the new bytes when this is called, with the old ones passed
        // in. If called before the update, both sides would be equal and each write would seem to
        // change nothing.
        const Bytes& before = planet ? planetBefore : regenBefore;
        const Bytes& after = planet ? *planetFile_ : *regenFile_;
        const auto slot = static_cast<std::size_t>(write.offset) / size;
        const std::size_t within = static_cast<std::size_t>(write.offset) % size;
        const std::optional<Span> span =
            changedSpan(before.data() + slot * size, after.data() + slot * size, planet ? kPlanet : kRegen);
        // If bytes 100 to 111 of a record changed, a write from 100 for 12 bytes ends at 111 and
        // passes, while one from 99 does not. A write to an unchanged record fails because there
        // is no span.
        FUZZ_CHECK(span && within >= span->first && within + write.length - 1 <= span->last,
                   std::string(phase) + ": " + write.file + " record " + str(static_cast<std::int64_t>(slot)) +
                       " written from byte " + str(static_cast<std::int64_t>(within)) + " for " +
                       str(static_cast<std::int64_t>(write.length)) + " bytes, " +
                       (span ? "outside the bytes it changes, " + str(static_cast<std::int64_t>(span->first)) +
                                   " to " + str(static_cast<std::int64_t>(span->last))
                             : std::string("which it does not change")));
    }
}

void Run::checkReport(const char* phase) {
    const std::optional<Bytes> report = readFileIgnoringCase(kReportName);
    FUZZ_CHECK(report.has_value(), std::string(phase) + ": no KESTRUM.RPT");
    const std::string text(report->begin(), report->end());
    const std::string expectedText = expectedReport(*planetFile_);
    // The first differing byte is worked out only on a mismatch. When one text is the start of the
    // other, it is the length of the shorter one.
    if (text != expectedText) {
        std::size_t at = 0;
        while (at < text.size() && at < expectedText.size() && text[at] == expectedText[at]) {
            ++at;
        }
        FUZZ_CHECK(false, std::string(phase) + ": KESTRUM.RPT differs from the expected report at byte " +
                              str(static_cast<std::int64_t>(at)) + " (" + str(static_cast<std::int64_t>(text.size())) +
                              " vs " + str(static_cast<std::int64_t>(expectedText.size())) + " bytes)");
    }
    // No row gives more than 41 characters to the name: the three spaces
    // before the sector stand in columns 42-44 of every row.
    const std::string rule = reportRule();
    const std::size_t first = text.find(rule);
    const std::size_t last = text.rfind(rule);
    std::size_t row = first + rule.size();
    for (std::size_t i = 0; i < existingWanderers(*planetFile_).size(); ++i) {
        // A row has at least 48 characters before its line end: 41 for the name, 3 spaces and 4
        // for the sector. This looks at the written text itself and so does not depend on how
        // expectedReport builds a row.
        FUZZ_CHECK(row + 48 <= last && text.compare(row + 41, 3, "   ") == 0,
                   std::string(phase) + ": report row " + str(static_cast<std::int64_t>(i)) +
                       " has a name of more than 41 characters");
        // The search for the row's end begins after the name and the spaces, so a name that
        // contains a line break of its own does not cut the row short.
        row = text.find("\r\n", row + 44) + 2;
    }
}

// ---------------------------------------------------------------------------
// Phase 1: the first store brings ZORVELIX.DAT into line; reads of every slot
// and of slots beyond the file, passes that only read, changes of nothing
// (which write nothing), and changes of a byte of its own (which write that
// byte and nothing else).

void Run::buildStore() {
    // The identities are taken before the store is built, because its constructor does the
    // line-up. Afterwards they tell a file that was moved from one that was copied.
    const std::optional<Bytes> oldRegen = regenFile_;
    const std::optional<FileId> oldRegenId = identityOf(kRegenName);
    const std::optional<FileId> oldBackupId = identityOf(kBackupName);
    // The line-up. A planet file without a whole record never calls for a
    // rebuild (a missing settings file is created empty); otherwise a missing
    // settings file is created with the built-in defaults in every slot, and
    // one with another number of records is rebuilt with copies of its
    // record 0 (the built-in defaults when it has none).
    bool rebuilt = false;
    if (s_.planetPresent) {
        // A new file replaces nothing, so this does not count as a rebuild and leaves any backup
        // alone.
        if (!oldRegen) {
            regenFile_ = copies(builtInDefaultsImage(), count_);
        } else if (count_ > 0 && static_cast<std::int32_t>(oldRegen->size() / kRegen) != count_) {
            // With 3 planet records, a settings file of 75 bytes has 2 records and is rebuilt as
            // 90 bytes of its first 30. One of 20 bytes has no record and gives the defaults. One
            // of 95 bytes has 3 records and stays, its last 5 bytes included.
            const Bytes first = oldRegen->size() >= kRegen ? Bytes(oldRegen->begin(), oldRegen->begin() + kRegen)
                                                           : builtInDefaultsImage();
            regenFile_ = copies(first, count_);
            rebuilt = true;
        }
    }
    // The file rebuilt becomes ZORVELIX.BAK, unless a backup exists already
    // and the file holds nothing its copies lack (or is that backup itself).
    bool backupKept = true;
    if (rebuilt) {
        const bool hadBackup = backupIsRegen_ || backupFile_.has_value();
        // A linked backup already is the old file, so nothing is lost by leaving it. A separate
        // backup is kept only if the old settings held nothing beyond copies of one record;
        // otherwise the old file takes its place.
        backupKept = hadBackup && (backupIsRegen_ || holdsOnlyCopiesOfItsFirstRecord(*oldRegen));
        // In both cases the backup name ends up on the old settings file: either that file was
        // moved there, or it already had that second name.
        if (!backupKept || backupIsRegen_) {
            backupFile_ = oldRegen;
        }
        // The new settings file is a different file, so from here on edits in place no longer show
        // in the backup.
        backupIsRegen_ = false;
    }
    {
        PlanetStore store;
        FUZZ_CHECK(store.isOpen() == s_.planetPresent, "store open " + str(store.isOpen()));
        FUZZ_CHECK(store.openStatus() == (s_.planetPresent ? StoreStatus::done : StoreStatus::planetFileMissing),
                   "store open status " + std::string(describe(store.openStatus())));
        // The line-up writes new files; nothing is written in place.
        checkNoWrites("first store");
        const std::optional<Bytes> regenNow = readFileIgnoringCase(kRegenName);
        FUZZ_CHECK(regenNow == regenFile_, "ZORVELIX.DAT after the first store: " + sizeOf(regenNow) +
                                               ", expected " + sizeOf(regenFile_) + " (was " + sizeOf(oldRegen) +
                                               ", " + str(count_) + " planet records)");
        const std::optional<Bytes> backupNow = readFileIgnoringCase(kBackupName);
        const std::optional<Bytes> backupWanted = expected().backup;
        FUZZ_CHECK(backupNow == backupWanted,
                   std::string("ZORVELIX.BAK after the first store: ") + sizeOf(backupNow) + ", expected " +
                       sizeOf(backupWanted) + (rebuilt ? " after a rebuild" : " without a rebuild"));
        if (rebuilt) {
            // Set aside without a copy: the old file itself under the new name.
            FUZZ_CHECK(identityOf(kBackupName) == (backupKept ? oldBackupId : oldRegenId),
                       backupKept ? "ZORVELIX.BAK kept, but not the same file" : "ZORVELIX.BAK is a copy of the old "
                                                                                 "ZORVELIX.DAT, not that file");
            // The new file must come in by a rename or link. Rewriting the old one would also
            // change the backup that shares its inode.
            FUZZ_CHECK(identityOf(kRegenName) != oldRegenId, "ZORVELIX.DAT rebuilt in place");
        } else if (oldRegen) {
            FUZZ_CHECK(identityOf(kRegenName) == oldRegenId, "ZORVELIX.DAT replaced although in line");
        }
        // Remembered only now that the line-up is over, and before checkUnchanged, which holds the
        // file to this identity from here on.
        if (s_.planetPresent) {
            regenId_ = identityOf(kRegenName);
        }
        checkUnchanged(expected(), "first store");
        checkNoLockHeld("first store");
        if (!s_.planetPresent) {
            closedStore(store);
        } else {
            reads(store);
            sessionReads(store);
            changesOfNothing(store);
            ownChanges(store);
        }
    }
    // Checked once more after the store is gone, so that a write held back until its destruction
    // would be noticed.
    checkNoWrites("first store closed");
    checkUnchanged(expected(), "first store closed");
}

// A store without TWPLAN.DAT answers every operation with the reason and
// runs nothing.
void Run::closedStore(PlanetStore& store) {
    const auto missing = [](StoreStatus status, const char* what) {
        FUZZ_CHECK(status == StoreStatus::planetFileMissing,
                   std::string("without TWPLAN.DAT, ") + what + " answered " + std::string(describe(status)));
    };
    missing(store.planetCount().status(), "planetCount");
    missing(store.readPair(0).status(), "readPair(0)");
    missing(store.firstFreeSlot().status(), "firstFreeSlot");
    missing(store.findWanderer(1, Direction::forward, WandererFilter::existing).status(), "findWanderer");
    missing(store.findWanderer(3, Direction::backward, WandererFilter::destroyedToo).status(), "findWanderer");
    // Shared by the two operations that take a function, so one test at the end shows that neither
    // function was called.
    bool ran = false;
    missing(store.changePair(0, [&](RecordPair&) {
                     ran = true;
                     return ChangeVerdict::apply;
                 }).status(),
            "changePair");
    missing(store.plant(RecordPair{}).status(), "plant");
    missing(store.withAllRecords(LockKind::exclusive,
                                 [&](RecordSession&) {
                                     ran = true;
                                     return StoreStatus::done;
                                 }),
            "withAllRecords");
    FUZZ_CHECK(!ran, "a store without TWPLAN.DAT ran a change");
    checkNoWrites("store without TWPLAN.DAT");
    checkUnchanged(expected(), "store without TWPLAN.DAT");
}

// Every slot reads as its bytes on file; a slot outside the file is gone.
void Run::reads(PlanetStore& store) {
    const StoreResult<Slot> count = store.planetCount();
    FUZZ_CHECK(count.ok() && *count == count_,
               "planetCount gave " + (count.ok() ? str(*count) : std::string(describe(count.status()))) +
                   ", expected " + str(count_));
    const Bytes& planet = *planetFile_;
    const Bytes& regen = *regenFile_;
    for (std::int32_t slot = 0; slot < count_; ++slot) {
        const StoreResult<RecordPair> pair = store.readPair(slot);
        FUZZ_CHECK(pair.ok(), "readPair of slot " + str(slot) + ": " + std::string(describe(pair.status())));
        FUZZ_CHECK(std::memcmp(planetImage(pair->planet).data(), recordAt(planet, slot), kPlanet) == 0,
                   "readPair of slot " + str(slot) + " gave other planet bytes");
        FUZZ_CHECK(std::memcmp(regenImage(pair->regen).data(), settingsAt(regen, slot), kRegen) == 0,
                   "readPair of slot " + str(slot) + " gave other settings bytes");
    }
    // The values sit next to the file's own limits and to those of 16 and 32 bits. They are listed
    // in 64 bits so that count_ + 1 and 32768 are exact before the conversion to Slot.
    for (const std::int64_t slot : {std::int64_t{INT32_MIN}, std::int64_t{-32768}, std::int64_t{-1},
                                    std::int64_t{count_}, std::int64_t{count_} + 1, std::int64_t{32766},
                                    std::int64_t{32767}, std::int64_t{32768}, std::int64_t{INT32_MAX}}) {
        if (slot >= 0 && slot < count_) {
            continue;
        }
        const auto s = static_cast<Slot>(slot);
        const StoreResult<RecordPair> pair = store.readPair(s);
        FUZZ_CHECK(pair.status() == StoreStatus::slotGone,
                   "readPair of slot " + str(slot) + " beyond the records: " + std::string(describe(pair.status())));
        // The status alone would not show whether the function ran on made-up records, so the flag
        // checks that separately.
        bool ran = false;
        const StoreResult<ChangeVerdict> changed = store.changePair(s, [&](RecordPair&) {
            ran = true;
            return ChangeVerdict::apply;
        });
        FUZZ_CHECK(changed.status() == StoreStatus::slotGone && !ran,
                   "changePair of slot " + str(slot) + " beyond the records: " +
                       std::string(describe(changed.status())));
    }
    checkNoWrites("reads");
    checkNoLockHeld("reads");
    checkUnchanged(expected(), "reads");
}

// A pass visits the wanderers from slot 1, in order, with their bytes on file.
void Run::sessionReads(PlanetStore& store) {
    const Bytes& planet = *planetFile_;
    const Bytes& regen = *regenFile_;
    const Bytes defaults = builtInDefaultsImage();
    for (const WandererFilter filter : {WandererFilter::existing, WandererFilter::destroyedToo}) {
        for (const bool withSettings : {false, true}) {
            const std::vector<std::int32_t> want = wanderers(planet, filter == WandererFilter::existing);
            std::vector<std::int32_t> got;
            const std::string what = std::string("a pass over ") +
                                     (filter == WandererFilter::existing ? "existing" : "all") + " wanderers" +
                                     (withSettings ? " with settings" : "");
            // The work's status is passed back through the pass, so a failed visit ends up in the
            // check below. A pass without settings asks only for a shared lock.
            const StoreStatus status = store.withAllRecords(
                withSettings ? LockKind::exclusive : LockKind::shared, [&](RecordSession& session) {
                    FUZZ_CHECK(session.slotCount() == count_, what + ": slotCount " + str(session.slotCount()));
                    // Comparing with withSettings works both ways: the pass with settings must
                    // keep readers out, and the one without must not hold more than a shared lock.
                    FUZZ_CHECK(probe_.exclusive(0, 0) == withSettings && probe_.anyLock(0, 0),
                               what + " without its lock of the whole of TWPLAN.DAT");
                    return session.forEachWanderer(filter, withSettings, [&](Slot slot, const RecordPair& pair) {
                        FUZZ_CHECK(slot >= 1 && slot < count_, what + " visited slot " + str(slot));
                        got.push_back(slot);
                        FUZZ_CHECK(std::memcmp(planetImage(pair.planet).data(), recordAt(planet, slot), kPlanet) == 0,
                                   what + ": other planet bytes for slot " + str(slot));
                        // Without settings the pass does not give what is on file but the built-in
                        // defaults in each pair.
                        const std::uint8_t* settings = withSettings ? settingsAt(regen, slot) : defaults.data();
                        FUZZ_CHECK(std::memcmp(regenImage(pair.regen).data(), settings, kRegen) == 0,
                                   what + ": other settings bytes for slot " + str(slot));
                    });
                });
            FUZZ_CHECK(status == StoreStatus::done, what + ": " + std::string(describe(status)));
            // The equality covers the order as well as the set of slots, since wanderers() lists
            // them in ascending order.
            FUZZ_CHECK(got == want, what + " visited " + str(static_cast<std::int64_t>(got.size())) +
                                        " slots, expected " + str(static_cast<std::int64_t>(want.size())));
        }
    }
    // The pass answers what its work answers.
    const StoreStatus passed =
        store.withAllRecords(LockKind::shared, [](RecordSession&) { return StoreStatus::readFailed; });
    FUZZ_CHECK(passed == StoreStatus::readFailed, "withAllRecords did not answer its work's status");
    checkNoWrites("passes");
    checkNoLockHeld("passes");
    checkUnchanged(expected(), "passes");
}

// Changes that change nothing write nothing: a change function that leaves
// the pair alone, one that puts each record's own bytes back, one that
// declines, and the same in a pass.
void Run::changesOfNothing(PlanetStore& store) {
    const Bytes& planet = *planetFile_;
    const Bytes& regen = *regenFile_;
    // Decodes the pair afresh from the model on each call, so a change function cannot alter the
    // copy that later comparisons use.
    const auto own = [&](std::int32_t slot) {
        return RecordPair{PlanetRecord::decode(recordAt(planet, slot)), RegenRecord::decode(settingsAt(regen, slot))};
    };
    for (std::int32_t slot = count_ - 1; slot >= 0; --slot) {
        const std::string where = "changePair of slot " + str(slot);
        const StoreResult<ChangeVerdict> left = store.changePair(slot, [&](RecordPair& onFile) {
            // By their bytes: credits may hold a NaN, which equals nothing.
            FUZZ_CHECK(planetImage(onFile.planet) == planetImage(own(slot).planet) &&
                           regenImage(onFile.regen) == regenImage(own(slot).regen),
                       where + " was given other bytes than on file");
            return ChangeVerdict::apply;
        });
        FUZZ_CHECK(left.ok() && *left == ChangeVerdict::apply, where + " that changes nothing failed");
        // Assigns a whole new pair with equal bytes. The store must find out by comparing that
        // there is nothing to write and cannot go by whether the pair was assigned.
        const StoreResult<ChangeVerdict> again = store.changePair(slot, [&](RecordPair& onFile) {
            onFile = own(slot);
            return ChangeVerdict::apply;
        });
        FUZZ_CHECK(again.ok() && *again == ChangeVerdict::apply, where + " with its own bytes failed");
        // The function really alters both records before it declines, so a store that wrote first
        // and asked later would show up in the log.
        const StoreResult<ChangeVerdict> declined = store.changePair(slot, [&](RecordPair& onFile) {
            onFile.planet.active ^= 1;
            onFile.regen.revive ^= 1;
            return ChangeVerdict::decline;
        });
        FUZZ_CHECK(declined.ok() && *declined == ChangeVerdict::decline, where + " that declines failed");
    }
    // One check for the whole loop is enough, as none of the three calls per slot may write.
    checkNoWrites("changes of nothing");
    checkUnchanged(expected(), "changes of nothing");

    std::vector<std::int32_t> visited;
    const StoreStatus passed = store.withAllRecords(LockKind::exclusive, [&](RecordSession& session) {
        const StoreStatus read = session.forEachWanderer(
            WandererFilter::destroyedToo, true, [&](Slot slot, const RecordPair& before) {
                visited.push_back(slot);
                FUZZ_CHECK(session.change(slot, before, before) == StoreStatus::done,
                           "a pass's change of nothing in slot " + str(slot) + " failed");
                FUZZ_CHECK(session.change(slot, before, own(slot)) == StoreStatus::done,
                           "a pass's change to its own bytes in slot " + str(slot) + " failed");
            });
        // The visit above reached only wanderers. This loop also takes slot 0 and the ordinary
        // planets, which a pass may change too.
        for (std::int32_t slot = 0; slot < count_; ++slot) {
            FUZZ_CHECK(session.change(slot, own(slot), own(slot)) == StoreStatus::done,
                       "a pass's change of nothing in slot " + str(slot) + " failed");
        }
        FUZZ_CHECK(session.flush() == StoreStatus::done, "a pass's flush of nothing failed");
        // The first slot beyond either end, and the largest. Multiplying such a slot by the record
        // size before testing it would point outside the file.
        for (const std::int64_t slot : {std::int64_t{-1}, std::int64_t{count_}, std::int64_t{INT32_MAX}}) {
            const RecordPair pair{};
            FUZZ_CHECK(session.change(static_cast<Slot>(slot), pair, pair) == StoreStatus::slotGone,
                       "a pass's change of slot " + str(slot) + " beyond the records");
        }
        return read;
    });
    FUZZ_CHECK(passed == StoreStatus::done, "a pass of changes of nothing: " + std::string(describe(passed)));
    FUZZ_CHECK(visited == wanderers(planet, false), "a pass of changes of nothing visited other slots");
    checkNoWrites("a pass of changes of nothing");
    checkNoLockHeld("changes of nothing");
    checkUnchanged(expected(), "a pass of changes of nothing");
}

// A change of one planet byte and one settings byte writes exactly those two
// bytes, the settings first; changing them back restores the files. Once by
// changePair, once in a pass.
void Run::ownChanges(PlanetStore& store) {
    // Also guards the remainder below, which would divide by zero without records.
    if (count_ == 0) {
        return;
    }
    const std::int32_t slot = s_.chosenSlot % count_;
    const std::size_t planetByte = s_.changeOffset % kPlanet;
    const std::size_t regenByte = s_.changeOffset % kRegen;
    // Goes through the bytes and back, so it can alter any byte, including those that no field
    // edit reaches by name. It relies on decode and encode giving each byte back unchanged.
    const auto flipped = [&](const RecordPair& pair) {
        std::array<std::uint8_t, kPlanet> planet = planetImage(pair.planet);
        std::array<std::uint8_t, kRegen> regen = regenImage(pair.regen);
        planet[planetByte] ^= s_.changeBits;
        regen[regenByte] ^= s_.changeBits;
        return RecordPair{PlanetRecord::decode(planet.data()), RegenRecord::decode(regen.data())};
    };
    const Bytes planetBefore = *planetFile_;
    const Bytes regenBefore = *regenFile_;
    Bytes planetChanged = planetBefore;
    Bytes regenChanged = regenBefore;
    // With slot 2 and a change offset of 150 the planet byte is 2 * 172 + 10 = 354 and the
    // settings byte is 2 * 30 + 0 = 60.
    planetChanged[static_cast<std::size_t>(slot) * kRecord + planetByte] ^= s_.changeBits;
    regenChanged[static_cast<std::size_t>(slot) * kRegen + regenByte] ^= s_.changeBits;
    const auto checkWrites = [&](const char* phase) {
        const std::vector<LoggedWrite> writes = files_.takeWrites();
        // Expects exactly two writes of one byte each, and in this order. The list of seen writes
        // is put together so that a failure shows what came instead.
        const bool exact = writes.size() == 2 && writes[0].file == kRegenName &&
                           writes[0].offset == static_cast<off_t>(slot * kRegen + regenByte) &&
                           writes[0].length == 1 && writes[1].file == kPlanetName &&
                           writes[1].offset == static_cast<off_t>(slot * kRecord + planetByte) &&
                           writes[1].length == 1;
        std::string seen;
        for (const LoggedWrite& write : writes) {
            seen += " " + write.file + "@" + str(write.offset) + "+" + str(static_cast<std::int64_t>(write.length));
        }
        FUZZ_CHECK(exact, std::string(phase) + " of slot " + str(slot) + " byte " +
                              str(static_cast<std::int64_t>(planetByte)) + " and settings byte " +
                              str(static_cast<std::int64_t>(regenByte)) + " wrote:" + seen);
        checkNoLockHeld(phase);
    };
    const auto setFiles = [&](const Bytes& planet, const Bytes& regen) {
        planetFile_ = planet;
        regenFile_ = regen;
    };

    // The second turn flips the same bits again and so brings the original bytes back. The later
    // phases then start from the lined-up files and not from a record damaged on purpose.
    for (const bool forth : {true, false}) {
        const StoreResult<ChangeVerdict> changed = store.changePair(slot, [&](RecordPair& onFile) {
            onFile = flipped(onFile);
            return ChangeVerdict::apply;
        });
        FUZZ_CHECK(changed.ok() && *changed == ChangeVerdict::apply,
                   "changePair of one byte failed: " + std::string(describe(changed.status())));
        checkWrites("changePair of one byte");
        // The model is moved on before checkUnchanged compares it with the disk.
        forth ? setFiles(planetChanged, regenChanged) : setFiles(planetBefore, regenBefore);
        checkUnchanged(expected(), "changePair of one byte");
    }
    for (const bool forth : {true, false}) {
        const Bytes& planet = *planetFile_;
        const Bytes& regen = *regenFile_;
        // Decoded from the model as it stands in this turn, so in the second turn it holds the
        // flipped bytes. A pass takes the old pair from its caller, and an outdated one would
        // describe bytes that are no longer on file.
        const RecordPair before{PlanetRecord::decode(recordAt(planet, slot)),
                                RegenRecord::decode(settingsAt(regen, slot))};
        const StoreStatus passed = store.withAllRecords(LockKind::exclusive, [&](RecordSession& session) {
            return session.change(slot, before, flipped(before));
        });
        FUZZ_CHECK(passed == StoreStatus::done, "a pass's change of one byte: " + std::string(describe(passed)));
        checkWrites("a pass's change of one byte");
        forth ? setFiles(planetChanged, regenChanged) : setFiles(planetBefore, regenBefore);
        checkUnchanged(expected(), "a pass's change of one byte");
    }
}

// ---------------------------------------------------------------------------
// The searches: for both filters and directions from many starts, and the
// first free slot from several slots, against the reference; they only read.

void Run::storeSearches(const char* phase) {
    // Opens a store of its own. Opening must find the settings in line and leave them alone, which
    // the identity check in checkUnchanged confirms. Call this only when TWPLAN.DAT exists.
    PlanetStore store;
    FUZZ_CHECK(store.isOpen(), std::string(phase) + ": the store did not open");
    const Bytes& planet = *planetFile_;
    const std::int64_t chosen = s_.chosenSlot;
    const std::int64_t count = count_;
    // The starts gather at the ends of the file and at the limits of 16 and 32 bits, where
    // clamping and stepping go wrong most easily. They are 64 bits wide so that count - 2 and the
    // extremes can stand in one table.
    const std::int64_t starts[] = {INT32_MIN, -32768, -2, -1, 0, 1, 2, count / 2, count - 2, count - 1, count,
                                   count + 1, 32766, 32767, 32768, INT32_MAX - 1, INT32_MAX, chosen, chosen + 1};
    for (const std::int64_t start : starts) {
        if (start < INT32_MIN || start > INT32_MAX) {
            continue;
        }
        for (const Direction direction : {Direction::forward, Direction::backward}) {
            for (const WandererFilter filter : {WandererFilter::existing, WandererFilter::destroyedToo}) {
                const StoreResult<std::optional<Slot>> got =
                    store.findWanderer(static_cast<Slot>(start), direction, filter);
                const bool forward = direction == Direction::forward;
                const std::string what = std::string(phase) + ": findWanderer from " + str(start) +
                                         (forward ? " forward" : " backward") +
                                         (filter == WandererFilter::existing ? ", existing" : ", destroyed too");
                FUZZ_CHECK(got.ok(), what + ": " + std::string(describe(got.status())));
                const std::optional<std::int32_t> want =
                    referenceSearch(planet, start, forward, filter == WandererFilter::existing);
                FUZZ_CHECK(*got == want, what + " gave " + (got->has_value() ? str(**got) : std::string("none")) +
                                             ", expected " + (want ? str(*want) : std::string("none")));
            }
        }
    }
    const std::int64_t froms[] = {INT32_MIN, -1, 0, 1, 2, count / 2, count - 1, count, count + 1, 32767, INT32_MAX,
                                  chosen};
    for (const std::int64_t from : froms) {
        const StoreResult<std::optional<Slot>> got = store.firstFreeSlot(static_cast<Slot>(from));
        const std::optional<std::int32_t> want = referenceFirstFree(planet, from);
        FUZZ_CHECK(got.ok() && *got == want,
                   std::string(phase) + ": firstFreeSlot from " + str(from) + " gave " +
                       (!got.ok() ? std::string(describe(got.status()))
                                  : got->has_value() ? str(**got) : std::string("none")) +
                       ", expected " + (want ? str(*want) : std::string("none")));
    }
    // The call without an argument must mean the same as a start at slot 1.
    const StoreResult<std::optional<Slot>> firstFree = store.firstFreeSlot();
    FUZZ_CHECK(firstFree.ok() && *firstFree == referenceFirstFree(planet, 1),
               std::string(phase) + ": firstFreeSlot() is not the first free slot from 1");
    checkNoWrites(phase);
    checkNoLockHeld(phase);
    checkUnchanged(expected(), phase);
}

// ---------------------------------------------------------------------------
// The count and the report only read.

void Run::wandererCount() {
    FuzzConsole keyboard;
    const std::int16_t count = showWandererCount(keyboard.console);
    // The screen shows a plain 0 when TWPLAN.DAT is absent, while countWanderers below reports the
    // reason as a status.
    const std::size_t want = s_.planetPresent ? existingWanderers(*planetFile_).size() : 0;
    FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) == want,
               "showWandererCount gave " + str(count) + ", expected " + str(static_cast<std::int64_t>(want)));
    {
        PlanetStore store;
        const StoreResult<int> counted = countWanderers(store);
        if (s_.planetPresent) {
            FUZZ_CHECK(counted.ok() && static_cast<std::size_t>(*counted) == want,
                       "countWanderers gave " +
                           (counted.ok() ? str(*counted) : std::string(describe(counted.status()))));
        } else {
            FUZZ_CHECK(counted.status() == StoreStatus::planetFileMissing, "countWanderers without TWPLAN.DAT");
        }
    }
    checkNoWrites("wanderer count");
    checkNoLockHeld("wanderer count");
    checkUnchanged(expected(), "wanderer count");
}

void Run::locationReport() {
    // The silent form writes the first report and the interactive form replaces it, so the second
    // turn also tests writing over an existing report.
    for (const std::int16_t silent : {1, 0}) {
        FuzzConsole keyboard;
        keyboard.platform.keepNotes();
        // A single key is queued as a probe. The silent form must leave it pending, and the
        // interactive form must use it up.
        keyboard.platform.queueKey('x');
        const ScreenCells before = keyboard.console.cells();
        const Outcome written =
            writeLocationReport(keyboard.console, silent != 0 ? ReportForm::silent : ReportForm::interactive);
        FUZZ_CHECK(written == (s_.planetPresent ? Outcome::done : Outcome::failed),
                   "writeLocationReport gave " + str(static_cast<int>(written)));
        FUZZ_CHECK(keyboard.console.cells() == before, "the report's box stayed on the screen");
        // Only the interactive form waits for a key, after "Done." or a failure alike.
        FUZZ_CHECK(keyboard.platform.pendingKeys() == (silent != 0 ? 1u : 0u),
                   "the report read the wrong number of keys");
        FUZZ_CHECK(keyboard.platform.notedCount("Done.") == (s_.planetPresent ? 1u : 0u),
                   "the report said \"Done.\" " + str(static_cast<std::int64_t>(
                                                     keyboard.platform.notedCount("Done."))) +
                       " times");
        if (s_.planetPresent) {
            checkReport("location report");
        }
        checkNoWrites("location report");
        checkNoLockHeld("location report");
        checkUnchanged(expected(), "location report");
    }
}

// ---------------------------------------------------------------------------
// The move changes only wanderers, and only their stocks, sector, active
// byte and moveCleared, by the settings of their slot; it rewrites the
// report. When its writes fail, it stops: what was written stays, nothing
// more is, and the report is not rewritten.

std::int32_t saturated(std::int64_t value) {
    // An addition stops at the 32-bit limits and does not wrap: INT32_MAX plus 100 stays
    // INT32_MAX.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The wanderer of `record` after a move by `regen`, but for its sector;
// false when the move does not take it.
bool movedRecord(std::uint8_t* record, const std::uint8_t* regen) {
    // The restoring comes before the test for activity, so a destroyed wanderer whose settings ask
    // for it is brought back and supplied in the same move.
    if (record[123] == 0 && i16(regen + 0) != 0) {
        record[123] = 1;
    }
    if (record[123] == 0) {
        return false;
    }
    const bool cumulative = i16(regen + 2) == 2;
    // Either adds to the stock on file or replaces it. With 250 on file and an amount of 100 the
    // result is 350 or 100.
    const auto replenish = [&](std::size_t offset, std::int32_t amount, bool add) {
        put32(record + offset, add ? saturated(std::int64_t{i32(record + offset)} + amount) : amount);
    };
    replenish(100, i32(regen + 4), cumulative);
    replenish(104, i32(regen + 8), cumulative);
    replenish(108, i32(regen + 12), cumulative);
    const std::int32_t colonists = i32(regen + 16);
    // An amount of 0 leaves the three colonist fields alone even in replacing mode, unlike the
    // stocks above, which are then set to 0.
    if (colonists != 0) {
        for (const std::size_t offset : {88u, 92u, 96u}) {
            // Integer division drops the remainder: 60 gives 20 to each field, 100 gives 33 to
            // each, and 2 gives 0.
            replenish(offset, colonists / 3, cumulative);
        }
    }
    replenish(116, i16(regen + 28), i16(regen + 26) == 2);
    double credits;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) {
        // Builds the double from its eight bytes, with the one at 137 highest. Working on the bits
        // keeps the reference independent of the byte order of the machine.
        bits = (bits << 8) | record[130 + i];
    }
    std::memcpy(&credits, &bits, sizeof credits);
    const double amount = static_cast<double>(i32(regen + 22));
    // The addition is done even for an amount of 0, and that can still change bytes: a stored -0.0
    // plus 0 becomes +0.0.
    credits = i16(regen + 20) == 2 ? credits + amount : amount;
    std::memcpy(&bits, &credits, sizeof bits);
    for (int i = 0; i < 8; ++i) {
        record[130 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    put16(record + 126, 0);
    return true;
}

void Run::move() {
    const bool unattended = !s_.interactiveMove;
    // The bytes and the identity are both kept, so after a failed move even a report rewritten
    // with the same text is noticed.
    const std::optional<Bytes> reportBefore = readFileIgnoringCase(kReportName);
    const std::optional<FileId> reportIdBefore = identityOf(kReportName);
    if (s_.moveWritesBeforeFailure) {
        files_.failPlanetWritesAfter(*s_.moveWritesBeforeFailure);
    }
    FuzzConsole keyboard;
    keyboard.platform.keepNotes();
    keyboard.platform.queueKey('x');
    const ScreenCells before = keyboard.console.cells();
    const Outcome outcome =
        moveWanderers(keyboard.console, unattended ? MoveForm::unattended : MoveForm::interactive).outcome;
    // Lifted straight after the move, so the revive, the creations and the editor can write to
    // TWPLAN.DAT again.
    files_.stopFailing();
    FUZZ_CHECK(keyboard.console.cells() == before, "the move's box stayed on the screen");
    FUZZ_CHECK(keyboard.platform.pendingKeys() == (unattended ? 1u : 0u), "the move read the wrong number of keys");
    const bool runs = s_.planetPresent && sectorCountUsable();
    // A budget alone is no failure. If it allows 40 records and the move needs 5, nothing is
    // refused and the move must end as done.
    const bool failedWrite = runs && files_.refusedWrites();
    const Outcome wanted = runs && !failedWrite ? Outcome::done : Outcome::failed;
    FUZZ_CHECK(outcome == wanted, "moveWanderers gave " + str(static_cast<int>(outcome)) + ", expected " +
                                      str(static_cast<int>(wanted)));
    // Each message once: "Done." after a move, a problem line after a failed
    // unattended one.
    FUZZ_CHECK(keyboard.platform.notedCount("Done.") == (outcome == Outcome::done ? 1u : 0u),
               "the move said \"Done.\" " + str(static_cast<std::int64_t>(keyboard.platform.notedCount("Done."))) +
                   " times");
    // Only the unattended form reports a problem line; the interactive one shows its failure on
    // the screen and waits for the key.
    FUZZ_CHECK(keyboard.platform.problems().size() == (unattended && outcome != Outcome::done ? 1u : 0u),
               "the move reported " + str(static_cast<std::int64_t>(keyboard.platform.problems().size())) +
                   " problems");
    if (!runs) {
        checkNoWrites("move refused");
        checkNoLockHeld("move refused");
        checkUnchanged(expected(), "move refused");
        return;
    }
    const std::int16_t sectors = *sectorCountOf(s_.config);
    const std::optional<Bytes> now = readFileIgnoringCase(kPlanetName);
    checkFrame("move");
    // Each moved wanderer as the move makes it, but for the sector, which is
    // random: it is checked for its range and taken as written. A wanderer
    // whose record the move changes whatever its sector must be written,
    // unless the writes failed before it; after a failure nothing more is.
    const Bytes planetBefore = *planetFile_;
    // Starts as the old bytes and receives the moved wanderers one at a time, so whatever is not
    // put in here has to be unchanged on disk.
    Bytes want = planetBefore;
    std::size_t written = 0;
    std::optional<std::int32_t> firstUnwritten;
    for (std::int32_t slot = 1; slot < count_; ++slot) {
        if (!carriesTheMarker(planetBefore, slot)) {
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(slot) * kRecord;
        Bytes moved(planetBefore.begin() + static_cast<long>(at), planetBefore.begin() + static_cast<long>(at + kPlanet));
        if (!movedRecord(moved.data(), settingsAt(*regenFile_, slot))) {
            continue;
        }
        const bool onFileAsBefore = std::memcmp(now->data() + at, planetBefore.data() + at, kPlanet) == 0;
        // The sector plays no part here, because movedRecord leaves it as it was. If anything else
        // changes, the record needs a write whatever sector is drawn.
        const bool changedWhateverSector = std::memcmp(moved.data(), planetBefore.data() + at, kPlanet) != 0;
        // The record needed a write and did not get one. That is allowed only after a refusal, and
        // the first such slot is kept to show that nothing later was written.
        if (onFileAsBefore && changedWhateverSector) {
            FUZZ_CHECK(failedWrite, "the move did not write slot " + str(slot));
            if (!firstUnwritten) {
                firstUnwritten = slot;
            }
            continue;
        }
        if (!onFileAsBefore) {
            FUZZ_CHECK(!firstUnwritten, "the move wrote slot " + str(slot) + " after its writes failed at slot " +
                                            str(firstUnwritten.value_or(0)));
            // Counts records whose bytes differ on disk. After a failure this has to equal the
            // budget, so a write that was allowed but changed nothing would show up as well.
            ++written;
        }
        // A record on file as before either drew the sector it had (and the
        // move changed nothing else) or, after a failure, may be one that
        // was never written: then its sector is not the move's.
        const std::int16_t sector = i16(now->data() + at + 121);
        FUZZ_CHECK((onFileAsBefore && failedWrite) || (sector >= 1 && sector <= sectors),
                   "the move put slot " + str(slot) + " in sector " + str(sector) + " of " + str(sectors));
        // The drawn sector is taken over from the disk once its range has been checked. For an
        // unwritten record this puts back the sector it had, so the expected bytes stay the old
        // ones.
        put16(moved.data() + 121, sector);
        std::copy(moved.begin(), moved.end(), want.begin() + static_cast<long>(at));
    }
    if (failedWrite) {
        FUZZ_CHECK(written == *s_.moveWritesBeforeFailure,
                   "the move wrote " + str(static_cast<std::int64_t>(written)) + " records before its writes failed "
                   "after " + str(static_cast<std::int64_t>(*s_.moveWritesBeforeFailure)));
    }
    // Starts at 0 and covers ordinary planets too, which the loop above skipped. This is where a
    // change to a record that carries no marker comes to light.
    for (std::int32_t slot = 0; slot < count_; ++slot) {
        const std::size_t at = static_cast<std::size_t>(slot) * kRecord;
        if (std::memcmp(want.data() + at, now->data() + at, kPlanet) != 0) {
            std::size_t offset = 0;
            // The loop needs no end test, since the comparison before it has shown that the
            // records differ within the first 140 bytes.
            while (want[at + offset] == (*now)[at + offset]) {
                ++offset;
            }
            FUZZ_CHECK(false, "the move left slot " + str(slot) + " (" +
                                  (carriesTheMarker(planetBefore, slot) ? "a wanderer" : "no wanderer") +
                                  ") with a wrong byte at offset " + str(static_cast<std::int64_t>(offset)) +
                                  ": was " + hexOf(recordAt(planetBefore, slot), kPlanet) + " expected " +
                                  hexOf(want.data() + at, kPlanet) + " got " + hexOf(now->data() + at, kPlanet));
        }
    }
    // The model has to move on before the write check, which compares the old bytes passed in with
    // the new ones held here.
    planetFile_ = want;
    checkWritesWithinChanges(planetBefore, *regenFile_, "move");
    checkNoLockHeld("move");
    checkUnchanged(expected(), "move");
    if (failedWrite) {
        FUZZ_CHECK(readFileIgnoringCase(kReportName) == reportBefore && identityOf(kReportName) == reportIdBefore,
                   "the move rewrote KESTRUM.RPT after its writes failed");
    } else {
        checkReport("move");
    }
}

// ---------------------------------------------------------------------------
// The revive sets byte 123 of destroyed wanderers carrying the marker alone,
// and nothing else.

void Run::revive() {
    // Kept outside the inner block, so the store is closed before its answer and the files are
    // judged.
    std::optional<StoreResult<int>> revived;
    {
        PlanetStore store;
        revived.emplace(reviveAll(store));
    }
    if (!s_.planetPresent) {
        FUZZ_CHECK(revived->status() == StoreStatus::planetFileMissing, "reviveAll without TWPLAN.DAT");
        checkNoWrites("revive refused");
        checkUnchanged(expected(), "revive refused");
        return;
    }
    const Bytes planetBefore = *planetFile_;
    Bytes want = planetBefore;
    int count = 0;
    for (std::int32_t slot = 1; slot < count_; ++slot) {
        std::uint8_t* record = want.data() + static_cast<std::size_t>(slot) * kRecord;
        // Asks for three things at once: the marker, a zero byte 62 and a zero active byte. A
        // destroyed wanderer with another value in byte 62 stays destroyed and is not counted.
        if (carriesTheMarker(want, slot) && record[62] == 0 && record[123] == 0) {
            record[123] = 1;
            ++count;
        }
    }
    FUZZ_CHECK(revived->ok() && **revived == count,
               "reviveAll gave " + (revived->ok() ? str(**revived) : std::string(describe(revived->status()))) +
                   ", expected " + str(count));
    planetFile_ = want;
    checkWritesWithinChanges(planetBefore, *regenFile_, "revive");
    checkNoLockHeld("revive");
    checkUnchanged(expected(), "revive");
}

// ---------------------------------------------------------------------------
// Creation writes the first slots still free when it writes, and only them,
// with a new wanderer and a copy of the default settings. The game may take
// the slot a creation is about to plant into: the creation then plants into
// the next free one.

// The prepared record in `record`: the fields every creation sets.
void checkNewWanderer(const std::uint8_t* record, std::int16_t sectors, const std::string& name, const char* phase) {
    const std::string where = std::string(phase) + ": new wanderer ";
    // Byte 0 holds the length and the text follows from byte 1. The comparison stops at the end of
    // the name, so it says nothing about the rest of the name field.
    FUZZ_CHECK(record[0] == name.size() && std::memcmp(record + 1, name.data(), name.size()) == 0,
               where + "has the wrong name");
    FUZZ_CHECK(record[42] == 11 && std::equal(CreatorMarker.begin(), CreatorMarker.end(), record + 43) &&
                   record[62] == 0,
               where + "without the creator marker alone");
    const std::uint8_t creation[] = {0xBD, 0xE8, 0x10, 0x05};
    FUZZ_CHECK(std::memcmp(record + 84, creation, 4) == 0, where + "with wrong creation bytes");
    FUZZ_CHECK(record[115] < 7, where + "kind " + str(record[115]));
    FUZZ_CHECK(i16(record + 121) >= 1 && i16(record + 121) <= sectors, where + "in sector " + str(i16(record + 121)));
    for (const std::size_t offset : {100u, 104u, 108u}) {
        // The lower bound is included and the upper one is not: a stock of 250 or 499 passes, and
        // 500 does not. The fighters and colonists below follow the same pattern.
        FUZZ_CHECK(i32(record + offset) >= 250 && i32(record + offset) < 500, where + "stock out of range");
    }
    FUZZ_CHECK(i32(record + 116) >= 500 && i32(record + 116) < 750, where + "fighters out of range");
    for (const std::size_t offset : {88u, 92u, 96u}) {
        FUZZ_CHECK(i32(record + offset) >= 0 && i32(record + offset) < 50, where + "colonists out of range");
    }
    FUZZ_CHECK(record[112] == 0 && record[113] == 0 && record[114] == 0 && record[120] == 1 && record[123] == 1 &&
                   record[124] == 0 && record[125] == 0 && i16(record + 126) == 0 && i16(record + 128) == 0 &&
                   i16(record + 138) == 0,
               where + "with a wrong fixed byte");
    const std::uint8_t zeros[8] = {};
    FUZZ_CHECK(std::memcmp(record + 130, zeros, 8) == 0, where + "with credits");
}

// Checks a creation that should have planted in `slots` (named `names`) and
// nothing else, then takes the files as they now stand.
void checkCreation(const Bytes& planetBefore, const Bytes& regenBefore, const std::vector<std::int32_t>& slots,
                   const std::vector<std::string>& names, std::int16_t sectors, const char* phase,
                   Bytes& planetAfter, Bytes& regenAfter) {
    // Reads the disk once and compares that one picture throughout, before passing it out as the
    // new model.
    const Files now = currentFiles();
    FUZZ_CHECK(now.planet && now.regen && now.planet->size() == planetBefore.size() &&
                   now.regen->size() == regenBefore.size(),
               std::string(phase) + ": a data file changed its length");
    const std::int32_t count = recordCount(planetBefore);
    for (std::int32_t slot = 0; slot < count; ++slot) {
        const std::size_t at = static_cast<std::size_t>(slot) * kRecord;
        const std::size_t regenAt = static_cast<std::size_t>(slot) * kRegen;
        const auto planted = std::find(slots.begin(), slots.end(), slot);
        // Slots outside the list must be byte for byte as before. This includes slot 0, which
        // freeSlots does not offer, so the default settings themselves stay put.
        if (planted == slots.end()) {
            FUZZ_CHECK(std::memcmp(planetBefore.data() + at, now.planet->data() + at, kPlanet) == 0,
                       std::string(phase) + ": slot " + str(slot) + " changed");
            FUZZ_CHECK(std::memcmp(regenBefore.data() + regenAt, now.regen->data() + regenAt, kRegen) == 0,
                       std::string(phase) + ": settings of slot " + str(slot) + " changed");
            continue;
        }
        // The position in slots is also the position in names, so both lists must have the same
        // length and the same order.
        checkNewWanderer(now.planet->data() + at, sectors, names[static_cast<std::size_t>(planted - slots.begin())],
                         phase);
        // Every planet of one creation has the same prepared bytes.
        const std::size_t firstAt = static_cast<std::size_t>(slots.front()) * kRecord;
        // From byte 84 on the records are identical, random stocks, kind and sector included,
        // because they are prepared once per creation. Only the name part before that may differ.
        FUZZ_CHECK(std::memcmp(now.planet->data() + firstAt + 84, now.planet->data() + at + 84, kPlanet - 84) == 0,
                   std::string(phase) + ": planets of one batch differ");
        // Compared with record 0 as it was before the creation, which the branch above has shown
        // to be unchanged.
        FUZZ_CHECK(std::memcmp(regenBefore.data(), now.regen->data() + regenAt, kRegen) == 0,
                   std::string(phase) + ": new wanderer's settings are not record 0");
    }
    // Assigned last, because callers pass the model itself here. The old bytes must be separate
    // copies, or this would overwrite them.
    planetAfter = *now.planet;
    regenAfter = *now.regen;
}

void Run::createOne() {
    FuzzConsole keyboard;
    const ScreenCells before = keyboard.console.cells();
    files_.letGameTakeNextSlot(s_.gameTakesSlot);
    Outcome result = Outcome::done;
    {
        WandererCreator creator(keyboard.console);
        result = creator.createWanderer(CreationMode::one);
        keyboard.console.setWindow(1, 1, kScreenColumns, kScreenRows);
    }
    // Read before the switch is turned off, as turning it off clears the answer.
    const std::optional<std::int32_t> taken = files_.takenSlot();
    files_.letGameTakeNextSlot(false);
    FUZZ_CHECK(keyboard.console.cells() == before, "the creation's box stayed on the screen");
    std::vector<std::int32_t> free = s_.planetPresent ? freeSlots(*planetFile_) : std::vector<std::int32_t>{};
    // The creation is expected to lock a slot only when there is a file, a usable sector count and
    // a free slot. Without one of these the game does not get its turn either.
    const bool tries = s_.planetPresent && sectorCountUsable() && !free.empty();
    const std::optional<std::int32_t> takenWanted =
        s_.gameTakesSlot && tries ? std::optional<std::int32_t>(free.front()) : std::nullopt;
    FUZZ_CHECK(taken == takenWanted, "create one: the creation locked slot " +
                                         (taken ? str(*taken) : std::string("none")) + " first, expected " +
                                         (takenWanted ? str(*takenWanted) : std::string("none")));
    // With slots 3 and 7 free, the game takes 3, the model marks it as active, and 7 is the slot
    // left for the wanderer.
    if (taken) {
        (*planetFile_)[static_cast<std::size_t>(*taken) * kRecord + 123] = kTakenByGame;
        free.erase(free.begin());
    }
    // If the game took the only free slot, the creation tried and still plants nothing. It then
    // answers nothingToDo, as it does when no slot was free from the start.
    const bool plants = tries && !free.empty();
    const Outcome wanted =
        plants ? Outcome::done : (tries || (s_.planetPresent && sectorCountUsable()) ? Outcome::nothingToDo : Outcome::failed);
    FUZZ_CHECK(result == wanted, "createWanderer(one) gave " + str(static_cast<int>(result)) + ", expected " +
                                     str(static_cast<int>(wanted)));
    if (!plants) {
        checkNoWrites("create one refused");
        checkNoLockHeld("create one refused");
        checkUnchanged(expected(), "create one refused");
        return;
    }
    checkFrame("create one");
    // Copied after the game's byte was entered in the model, so the taken slot counts as it was
    // before the creation and not as a change made by it.
    const Bytes planetBefore = *planetFile_;
    const Bytes regenBefore = *regenFile_;
    checkCreation(planetBefore, regenBefore, {free.front()}, {"Wanderer"}, *sectorCountOf(s_.config), "create one",
                  *planetFile_, *regenFile_);
    checkWritesWithinChanges(planetBefore, regenBefore, "create one");
    checkNoLockHeld("create one");
    checkUnchanged(expected(), "create one");
}

void Run::createBatch() {
    FuzzConsole keyboard;
    FuzzPlatform& platform = keyboard.platform;
    // The keys must be queued in the order of the dialog's questions: the count, Enter, the answer
    // about the list, and then, only for yes, the file name and Enter.
    platform.queueText(s_.countKeys);
    platform.queueKey(13);
    std::vector<int> typed(s_.countKeys.begin(), s_.countKeys.end());
    typed.push_back(13);
    KeyScript countModel(typed);
    // The same keys are run through a reference of the line input, limited to 4 characters, to
    // learn which number the dialog will see. Backspaces and surplus digits are thereby judged by
    // the reference.
    const std::int16_t count = static_cast<std::int16_t>(parseTypedNumber(referenceReadLine(countModel, 4)).value);
    platform.queueText(s_.useList ? "y" : "n");
    if (s_.useList) {
        platform.queueText(kListName);
        platform.queueKey(13);
    }
    const ScreenCells before = keyboard.console.cells();
    files_.letGameTakeNextSlot(s_.gameTakesSlot);
    Outcome result = Outcome::done;
    {
        WandererCreator creator(keyboard.console);
        result = creator.createWanderer(CreationMode::batch);
        keyboard.console.setWindow(1, 1, kScreenColumns, kScreenRows);
    }
    const std::optional<std::int32_t> taken = files_.takenSlot();
    files_.letGameTakeNextSlot(false);
    FUZZ_CHECK(keyboard.console.cells() == before, "the batch creation's box stayed on the screen");
    // Unlike the single creation, the batch answers done even when the count is 0 or no slot is
    // free. Only an absent planet file or an unusable sector count makes it fail.
    const Outcome batchWanted =
        !s_.planetPresent || !sectorCountUsable() ? Outcome::failed : Outcome::done;
    FUZZ_CHECK(result == batchWanted, "createWanderer(batch) gave " + str(static_cast<int>(result)));
    std::vector<std::int32_t> free = s_.planetPresent ? freeSlots(*planetFile_) : std::vector<std::int32_t>{};
    // A count of 0 or below also means that no slot is locked, so the game's turn does not come
    // and no slot is taken.
    const bool tries = s_.planetPresent && sectorCountUsable() && count > 0 && !free.empty();
    const std::optional<std::int32_t> takenWanted =
        s_.gameTakesSlot && tries ? std::optional<std::int32_t>(free.front()) : std::nullopt;
    FUZZ_CHECK(taken == takenWanted, "create batch: the creation locked slot " +
                                         (taken ? str(*taken) : std::string("none")) + " first, expected " +
                                         (takenWanted ? str(*takenWanted) : std::string("none")));
    if (taken) {
        (*planetFile_)[static_cast<std::size_t>(*taken) * kRecord + 123] = kTakenByGame;
        free.erase(free.begin());
    }
    if (!tries) {
        checkNoWrites("create batch refused");
        checkNoLockHeld("create batch refused");
        checkUnchanged(expected(), "create batch refused");
        return;
    }
    std::vector<std::int32_t> slots = free;
    // With 3 free slots a count of 5 fills 3, and a count of 2 fills the lowest 2. The slot taken
    // by the game is already out of this list.
    if (slots.size() > static_cast<std::size_t>(count)) {
        slots.resize(static_cast<std::size_t>(count));
    }
    // Names from the list while it lasts; the rest are "Wanderer".
    const std::vector<std::string> listed = s_.useList ? referenceListNames(s_.list) : std::vector<std::string>{};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // The list is used from its beginning in slot order. With 2 names and 3 slots, the third
        // wanderer gets the standard name.
        names.push_back(i < listed.size() ? listed[i] : "Wanderer");
    }
    checkFrame("create batch");
    // Happens when the game took the only free slot: the batch tried, so it is past the refusal
    // above, but nothing could be planted.
    if (slots.empty()) {
        checkNoWrites("create batch without room");
        checkUnchanged(expected(), "create batch without room");
        return;
    }
    const Bytes planetBefore = *planetFile_;
    const Bytes regenBefore = *regenFile_;
    checkCreation(planetBefore, regenBefore, slots, names, *sectorCountOf(s_.config), "create batch", *planetFile_,
                  *regenFile_);
    checkWritesWithinChanges(planetBefore, regenBefore, "create batch");
    checkNoLockHeld("create batch");
    checkUnchanged(expected(), "create batch");
}

// ---------------------------------------------------------------------------
// The editor changes settings within their limits, and writes only fields
// that the operator changed; of the planets, only a deletion changes
// anything (bytes 43 and 123 of a wanderer shown, and nothing between them
// that it changes).

void checkEditedSettings(const std::uint8_t* before, const std::uint8_t* after, const std::string& where) {
    // An old value is accepted whatever it is, since arbitrary bytes may hold one that the editor
    // would not offer. The flag at 2 may stay 9 or become 1 or 2, but not 3.
    const auto toggled = [&](std::size_t offset, std::int16_t a, std::int16_t b) {
        const std::int16_t value = i16(after + offset);
        FUZZ_CHECK(value == i16(before + offset) || value == a || value == b,
                   where + ": field at " + str(static_cast<std::int64_t>(offset)) + " became " + str(value));
    };
    toggled(0, 0, 1);
    toggled(2, 1, 2);
    toggled(20, 1, 2);
    toggled(26, 1, 2);
    // A limit is itself allowed: the amount at 16 may become 90000, whereas 90001 passes only if
    // it was already on file.
    const auto amount = [&](std::size_t offset, std::int32_t lowest, std::int32_t limit) {
        const std::int32_t value = i32(after + offset);
        FUZZ_CHECK(value == i32(before + offset) || (value >= lowest && value <= limit),
                   where + ": amount at " + str(static_cast<std::int64_t>(offset)) + " became " + str(value));
    };
    amount(4, -99999, 100000);
    amount(8, -99999, 100000);
    amount(12, -99999, 100000);
    amount(16, -99999, 90000);
    amount(22, -999999999, 1000000000);
}

void Run::editWanderers() {
    FuzzConsole keyboard;
    // The keys are queued as raw bytes and may stop in the middle of a dialog, so the outcome of
    // the edit is not predicted here, only bounded.
    for (const int key : s_.editorKeysWanderers) {
        keyboard.platform.queueKey(key);
    }
    const ScreenCells before = keyboard.console.cells();
    Outcome result = Outcome::done;
    {
        RegenEditor editor(keyboard.console);
        result = editor.editRegeneration(EditorMode::perWanderer);
        keyboard.console.setWindow(1, 1, kScreenColumns, kScreenRows);
    }
    FUZZ_CHECK(keyboard.console.cells() == before, "the editor's box stayed on the screen");
    const std::vector<std::int32_t> shown =
        s_.planetPresent ? existingWanderers(*planetFile_) : std::vector<std::int32_t>{};
    // Done as soon as there was a wanderer to show, whatever the keys did. With a file but no
    // wanderer there is nothing to do, and without the file the editor fails.
    const Outcome editWanted =
        !shown.empty() ? Outcome::done : (s_.planetPresent ? Outcome::nothingToDo : Outcome::failed);
    FUZZ_CHECK(result == editWanted, "editRegeneration(perWanderer) gave " + str(static_cast<int>(result)));
    if (shown.empty()) {
        checkNoWrites("edit wanderers without any");
        checkUnchanged(expected(), "edit wanderers without any");
        return;
    }
    // Goes by the wanderers from before the edit, so settings changed first and a deletion
    // afterwards are both accepted for the same slot.
    const auto wasShown = [&](std::int64_t slot) { return std::find(shown.begin(), shown.end(), slot) != shown.end(); };
    for (const LoggedWrite& write : files_.takeWrites()) {
        const bool planet = write.file == kPlanetName;
        const std::int64_t slot = write.offset / static_cast<off_t>(planet ? kRecord : kRegen);
        const std::int64_t within = write.offset % static_cast<off_t>(planet ? kRecord : kRegen);
        FUZZ_CHECK(wasShown(slot), "edit wanderers wrote " + write.file + " record " + str(slot) + ", no wanderer");
        // A deletion may come as one write from 43 to 123, which is 81 bytes, or as separate ones.
        // Settings writes are exempt, as their offsets mean something else.
        FUZZ_CHECK(!planet || (within >= 43 && within + static_cast<std::int64_t>(write.length) - 1 <= 123),
                   "edit wanderers wrote planet " + str(slot) + " from byte " + str(within) + " for " +
                       str(static_cast<std::int64_t>(write.length)) + " bytes, outside a deletion's bytes 43-123");
    }
    checkFrame("edit wanderers");
    const Files now = currentFiles();
    FUZZ_CHECK(now.planet && now.regen && now.regen->size() == regenFile_->size(),
               "edit wanderers: a data file changed its length");
    for (std::int32_t slot = 0; slot < count_; ++slot) {
        const std::size_t at = static_cast<std::size_t>(slot) * kRecord;
        const std::size_t regenAt = static_cast<std::size_t>(slot) * kRegen;
        const std::uint8_t* was = planetFile_->data() + at;
        const std::uint8_t* is = now.planet->data() + at;
        if (std::memcmp(was, is, kPlanet) != 0) {
            // Applies the deletion to a copy of the old record and demands an exact match. A
            // record with just one of the two bytes changed fails unless the other was already 0.
            Bytes deleted(was, was + kPlanet);
            deleted[43] = 0;
            deleted[123] = 0;
            FUZZ_CHECK(wasShown(slot) && std::memcmp(deleted.data(), is, kPlanet) == 0,
                       "edit wanderers: slot " + str(slot) + " changed other than by a deletion");
        }
        if (std::memcmp(regenFile_->data() + regenAt, now.regen->data() + regenAt, kRegen) != 0) {
            FUZZ_CHECK(wasShown(slot), "edit wanderers: settings of slot " + str(slot) + ", no wanderer, changed");
            checkEditedSettings(regenFile_->data() + regenAt, now.regen->data() + regenAt,
                                "edit wanderers, slot " + str(slot));
        }
    }
    // The result cannot be worked out from the keys, so the disk is taken as the model once each
    // difference has passed. The final checkUnchanged then still covers the backup, the other
    // files and the identity of the settings file.
    planetFile_ = now.planet;
    regenFile_ = now.regen;
    checkNoLockHeld("edit wanderers");
    checkUnchanged(expected(), "edit wanderers");
}

void Run::editDefaults() {
    FuzzConsole keyboard;
    for (const int key : s_.editorKeysDefaults) {
        keyboard.platform.queueKey(key);
    }
    const ScreenCells before = keyboard.console.cells();
    Outcome result = Outcome::done;
    {
        RegenEditor editor(keyboard.console);
        result = editor.editRegeneration(EditorMode::defaults);
        keyboard.console.setWindow(1, 1, kScreenColumns, kScreenRows);
    }
    FUZZ_CHECK(keyboard.console.cells() == before, "the default editor's box stayed on the screen");
    // Done is the answer even when there is no planet file or no record; the branch below then
    // checks that nothing was written.
    FUZZ_CHECK(result == Outcome::done, "editRegeneration(defaults) gave " + str(static_cast<int>(result)));
    if (!s_.planetPresent || count_ == 0) {
        checkNoWrites("edit defaults without records");
        checkUnchanged(expected(), "edit defaults without records");
        return;
    }
    for (const LoggedWrite& write : files_.takeWrites()) {
        // An offset under 30 lies in record 0. That the write also ends there was checked when it
        // was made.
        FUZZ_CHECK(write.file == kRegenName && write.offset < static_cast<off_t>(kRegen),
                   "edit defaults wrote " + write.file + " at " + str(write.offset));
    }
    checkFrame("edit defaults");
    const Files now = currentFiles();
    FUZZ_CHECK(now.planet == planetFile_, "edit defaults changed TWPLAN.DAT");
    // Record 0 is left out and the rest up to the end of the file is compared. With at least one
    // planet record the lined-up settings have a whole first record, so the step of 30 bytes stays
    // inside.
    FUZZ_CHECK(now.regen && now.regen->size() == regenFile_->size() &&
                   std::equal(regenFile_->begin() + kRegen, regenFile_->end(), now.regen->begin() + kRegen),
               "edit defaults changed more than record 0");
    checkEditedSettings(regenFile_->data(), now.regen->data(), "edit defaults");
    regenFile_ = now.regen;
    checkNoLockHeld("edit defaults");
    checkUnchanged(expected(), "edit defaults");
}

// With ORBITRANT_FUZZ_TRACE set, one line per phase on the error output, to
// see what a seed exercises.
void Run::trace(const char* phase) const {
    // Looked up once for the process, so a long fuzzing run does not search the environment in
    // each phase.
    static const bool on = std::getenv("ORBITRANT_FUZZ_TRACE") != nullptr;
    if (!on) {
        return;
    }
    std::string existing = "-";
    std::string free = "-";
    // Without a planet file the two counts are shown as a dash, which sets this case apart from a
    // file with no wanderers.
    if (planetFile_) {
        existing = str(static_cast<std::int64_t>(existingWanderers(*planetFile_).size()));
        free = str(static_cast<std::int64_t>(freeSlots(*planetFile_).size()));
    }
    std::fprintf(stderr, "%-16s records %d, existing wanderers %s, free slots %s, ZORVELIX.DAT %s, BAK %s\n", phase,
                 static_cast<int>(count_), existing.c_str(), free.c_str(), sizeOf(regenFile_).c_str(),
                 backupIsRegen_ ? "linked" : sizeOf(backupFile_).c_str());
}

// The order is part of the test. The location report comes before the move, so a failed move has a
// report to leave alone. The creations come before the editor, so wanderers just planted can be
// edited and deleted, and the last searches and count see the result of it all.
void Run::all() {
    setUp();
    trace("files");
    buildStore();
    trace("first store");
    if (s_.planetPresent) {
        storeSearches("searches");
    }
    wandererCount();
    locationReport();
    move();
    trace("move");
    revive();
    trace("revive");
    createOne();
    trace("create one");
    createBatch();
    trace("create batch");
    editWanderers();
    trace("edit wanderers");
    editDefaults();
    trace("edit defaults");
    // Repeats the searches on the files as the changes left them, with taken, planted and deleted
    // slots among them.
    if (s_.planetPresent) {
        storeSearches("final searches");
    }
    wandererCount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderSize) {
        return 0;
    }
    // Declared first and so destroyed last: the run puts back the file access and closes its probe
    // before the visit to the scratch directory ends.
    const ScratchDirectory::Visit visit;
    // Must outlive the run, which keeps only a reference to it.
    const Scenario scenario = parse(data, size);
    Run run(scenario);
    run.all();
    return 0;
}
