// Every operation on the planet data, run on data files made from arbitrary
// bytes, with keys queued so that each dialog comes to its end.
//
// Input: a 20-byte header, then the bytes of TWPLAN.DAT, ZORVELIX.DAT, a raw
// TWCFIG.DAT (config mode 2 only), the list file and the editor's keys:
//   0-1   TWPLAN.DAT length (little-endian)
//   2-3   ZORVELIX.DAT length; 0xFFFF: no such file
//   4     TWCFIG.DAT: mode % 3 = 0 none, 1 200 bytes with the sector count of
//         bytes 5-6 at 124, 2 raw bytes (length in byte 19)
//   5-6   sector count
//   7     flags: 1 stamp the creator marker into records whose byte 171 is
//         odd (byte 171 bit 1: zero byte 62 too; bit 2: active 0);
//         4 answer Y and use the list file in the batch creation;
//         8 data files named in lower case; 16 no TWPLAN.DAT
//   8-9   random seed
//   10-12 keys typed for the batch count (printable bytes and backspace)
//   13,14 number of editor keys for mode 1 and for mode 2
//   15,16 length (1-40) and source record of a marker for the searches
//   17-18 list file length
//   19    raw TWCFIG.DAT length
//
// Checks, after every operation: TWPLAN.DAT keeps its length, bytes 140-171
// of every record and the trailing partial record; each operation changes
// exactly what it may change (see the phases below), and what it writes is
// what a reference computed from the file bytes says; ZORVELIX.DAT holds the
// right records once a store is built; KESTRUM.RPT is exactly the report the
// file bytes call for (so no row carries a name of more than 41 characters);
// no temporary file is left behind; the screen comes back as it was.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_stream.h"
#include "console/input.h"
#include "console/random.h"
#include "data/planet_store.h"
#include "data/records.h"
#include "editor/regen_editor.h"
#include "ops/location_report.h"
#include "ops/move.h"
#include "ops/wanderer_creator.h"
#include "support.h"

namespace {

constexpr std::size_t kHeaderSize = 20;
constexpr std::size_t kRecord = 172;
constexpr std::size_t kPlanet = 140;
constexpr std::size_t kRegen = 30;
constexpr std::size_t kMaxPlanetBytes = 48 * kRecord + kRecord - 1;
constexpr const char* kListName = "LIST.TXT";

std::uint16_t u16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }
std::int16_t i16(const std::uint8_t* at) { return static_cast<std::int16_t>(u16(at)); }
std::int32_t i32(const std::uint8_t* at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                                     (static_cast<std::uint32_t>(at[2]) << 16) |
                                     (static_cast<std::uint32_t>(at[3]) << 24));
}
void put16(std::uint8_t* at, std::int32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> 8);
}
void put32(std::uint8_t* at, std::int32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
}

// ---------------------------------------------------------------------------
// The input.

struct Scenario {
    bool planetPresent = true;
    Bytes planet;
    std::optional<Bytes> regen;
    std::optional<Bytes> config;
    bool lowerNames = false;
    bool useList = false;
    Bytes list;
    std::uint16_t seed = 0;
    std::string countKeys;
    std::vector<int> editorKeysWanderers;
    std::vector<int> editorKeysDefaults;
    std::size_t markerLength = 19;
    std::size_t markerRecord = 0;
};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    Bytes take(std::size_t count) {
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

Scenario parse(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* h = data;
    Scenario s;
    Reader reader(data, size);
    const std::uint8_t flags = h[7];
    s.planet = reader.take(std::min<std::size_t>(u16(h), kMaxPlanetBytes));
    if ((flags & 1) != 0) {
        stampMarkers(s.planet);
    }
    s.planetPresent = (flags & 16) == 0;
    if (u16(h + 2) != 0xFFFF) {
        s.regen = reader.take(u16(h + 2));
    }
    switch (h[4] % 3) {
    case 0:
        break;
    case 1: {
        Bytes config(200);
        for (std::size_t i = 0; i < config.size(); ++i) {
            config[i] = static_cast<std::uint8_t>(i * 13 + 5);
        }
        config[124] = h[5];
        config[125] = h[6];
        s.config = config;
        break;
    }
    default:
        s.config = reader.take(h[19]);
        break;
    }
    s.useList = (flags & 4) != 0;
    s.list = reader.take(u16(h + 17));
    s.lowerNames = (flags & 8) != 0;
    s.seed = u16(h + 8);
    for (int i = 10; i <= 12; ++i) {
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
    s.markerLength = 1 + h[15] % 40;
    s.markerRecord = h[16];
    return s;
}

// ---------------------------------------------------------------------------
// Reference facts computed from the file bytes.

std::int32_t recordCount(const Bytes& planet) {
    return static_cast<std::int32_t>(std::min<std::size_t>(planet.size() / kRecord, 32767));
}

const std::uint8_t* recordAt(const Bytes& planet, std::int32_t slot) {
    return planet.data() + static_cast<std::size_t>(slot) * kRecord;
}

bool beginsWith(const Bytes& planet, std::int32_t slot, const Bytes& marker) {
    return std::equal(marker.begin(), marker.end(), recordAt(planet, slot) + 43);
}

bool carriesTheMarker(const Bytes& planet, std::int32_t slot) {
    return std::equal(CreatorMarker.begin(), CreatorMarker.end(), recordAt(planet, slot) + 43);
}

bool activeAt(const Bytes& planet, std::int32_t slot) { return recordAt(planet, slot)[123] != 0; }

std::vector<std::int32_t> existingWanderers(const Bytes& planet) {
    std::vector<std::int32_t> slots;
    for (std::int32_t slot = 1; slot < recordCount(planet); ++slot) {
        if (carriesTheMarker(planet, slot) && activeAt(planet, slot)) {
            slots.push_back(slot);
        }
    }
    return slots;
}

std::vector<std::int32_t> freeSlots(const Bytes& planet) {
    std::vector<std::int32_t> slots;
    for (std::int32_t slot = 1; slot < recordCount(planet); ++slot) {
        if (!activeAt(planet, slot)) {
            slots.push_back(slot);
        }
    }
    return slots;
}

std::int32_t referenceSearch(const Bytes& planet, const Bytes& marker, std::int32_t start, bool forward,
                             bool activeOnly) {
    const std::int32_t count = recordCount(planet);
    const auto passes = [&](std::int32_t slot) {
        return beginsWith(planet, slot, marker) && (!activeOnly || activeAt(planet, slot));
    };
    if (forward) {
        for (std::int32_t slot = std::max(start, 0); slot < count; ++slot) {
            if (passes(slot)) {
                return slot;
            }
        }
    } else {
        for (std::int32_t slot = std::min(start, count - 1); slot >= 0; --slot) {
            if (passes(slot)) {
                return slot;
            }
        }
    }
    return -1;
}

std::string reportRule() { return std::string(42, '-') + " " + std::string(6, '-') + "\r\n"; }

std::string expectedReport(const Bytes& planet) {
    std::string text = "\r\nOrbitrant Location Report\r\n\r\n";
    text += "Planet Name" + std::string(32, ' ') + "Sector\r\n";
    text += reportRule();
    for (const std::int32_t slot : existingWanderers(planet)) {
        const std::uint8_t* record = recordAt(planet, slot);
        const std::size_t length = std::min<std::size_t>(record[0], 41);
        std::string row(reinterpret_cast<const char*>(record + 1), length);
        row.resize(41, ' ');
        char sector[24];
        std::snprintf(sector, sizeof sector, "   %4d\r\n", static_cast<int>(i16(record + 121)));
        text += row + sector;
    }
    text += reportRule();
    return text;
}

std::optional<std::int16_t> sectorCountOf(const std::optional<Bytes>& config) {
    if (!config || config->size() < 126) {
        return std::nullopt;
    }
    return i16(config->data() + 124);
}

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

Bytes copies(const Bytes& record, std::int32_t count) {
    Bytes bytes;
    for (std::int32_t i = 0; i < count; ++i) {
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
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

// ---------------------------------------------------------------------------
// The files as they stand, and the checks every phase makes.

struct Files {
    std::optional<Bytes> planet;
    std::optional<Bytes> regen;
    std::optional<Bytes> config;
};

Files currentFiles() {
    return {readFileIgnoringCase("TWPLAN.DAT"), readFileIgnoringCase("ZORVELIX.DAT"),
            readFileIgnoringCase("TWCFIG.DAT")};
}

class Run {
public:
    explicit Run(const Scenario& scenario) : s_(scenario) {}
    void all();

private:
    void setUp();
    void trace(const char* phase) const;
    void checkFrame(const char* phase);
    void checkUnchanged(const Files& before, const char* phase);
    void checkNoStrayFiles(const char* phase);
    void checkReport(const char* phase);

    void buildStore();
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
        const std::optional<std::int16_t> count = sectorCountOf(s_.config);
        return count.has_value() && *count >= 1;
    }
    Files expected() const { return {planetFile_, regenFile_, s_.config}; }

    const Scenario& s_;
    std::optional<Bytes> planetFile_;  // TWPLAN.DAT as it should now stand
    std::optional<Bytes> regenFile_;   // ZORVELIX.DAT as it should now stand
    std::int32_t count_ = 0;           // planetCount of every store
};

void Run::setUp() {
    const std::string planetName = s_.lowerNames ? "twplan.dat" : "TWPLAN.DAT";
    const std::string regenName = s_.lowerNames ? "zorvelix.dat" : "ZORVELIX.DAT";
    const std::string configName = s_.lowerNames ? "twcfig.dat" : "TWCFIG.DAT";
    if (s_.planetPresent) {
        writeFile(planetName, s_.planet);
        planetFile_ = s_.planet;
        count_ = recordCount(s_.planet);
    }
    if (s_.regen) {
        writeFile(regenName, *s_.regen);
        regenFile_ = *s_.regen;
    }
    if (s_.config) {
        writeFile(configName, *s_.config);
    }
    if (s_.useList) {
        writeFile(kListName, s_.list);
    }
    seedRandom(s_.seed);
}

// TWPLAN.DAT keeps its length, the tail of every record and the trailing
// partial record.
void Run::checkFrame(const char* phase) {
    const std::optional<Bytes> now = readFileIgnoringCase("TWPLAN.DAT");
    FUZZ_CHECK(now.has_value() == s_.planetPresent, std::string(phase) + ": TWPLAN.DAT appeared or vanished");
    if (!now) {
        return;
    }
    FUZZ_CHECK(now->size() == s_.planet.size(), std::string(phase) + ": TWPLAN.DAT changed its length from " +
                                                    std::to_string(s_.planet.size()) + " to " +
                                                    std::to_string(now->size()));
    const std::size_t whole = s_.planet.size() / kRecord * kRecord;
    for (std::size_t at = 0; at < whole; at += kRecord) {
        FUZZ_CHECK(std::equal(s_.planet.begin() + static_cast<long>(at + kPlanet),
                              s_.planet.begin() + static_cast<long>(at + kRecord),
                              now->begin() + static_cast<long>(at + kPlanet)),
                   std::string(phase) + ": bytes 140-171 of record " + std::to_string(at / kRecord) + " changed");
    }
    FUZZ_CHECK(std::equal(s_.planet.begin() + static_cast<long>(whole), s_.planet.end(),
                          now->begin() + static_cast<long>(whole)),
               std::string(phase) + ": the trailing partial record changed");
}

void Run::checkUnchanged(const Files& before, const char* phase) {
    checkFrame(phase);
    const Files now = currentFiles();
    if (before.planet && now.planet && before.planet->size() == now.planet->size()) {
        for (std::size_t at = 0; at < now.planet->size(); ++at) {
            FUZZ_CHECK((*before.planet)[at] == (*now.planet)[at],
                       std::string(phase) + ": TWPLAN.DAT byte " + std::to_string(at) + " (record " +
                           std::to_string(at / kRecord) + ", offset " + std::to_string(at % kRecord) + ") changed");
        }
    }
    FUZZ_CHECK(now.planet == before.planet, std::string(phase) + ": TWPLAN.DAT changed");
    FUZZ_CHECK(now.regen == before.regen,
               std::string(phase) + ": ZORVELIX.DAT changed (" +
                   (before.regen ? std::to_string(before.regen->size()) : std::string("none")) + " -> " +
                   (now.regen ? std::to_string(now.regen->size()) : std::string("none")) + " bytes)");
    FUZZ_CHECK(now.config == before.config, std::string(phase) + ": TWCFIG.DAT changed");
    checkNoStrayFiles(phase);
}

void Run::checkNoStrayFiles(const char* phase) {
    for (const std::string& name : directoryNames()) {
        const std::string upper = upperCased(name);
        const bool known = upper == "TWPLAN.DAT" || upper == "ZORVELIX.DAT" || upper == "TWCFIG.DAT" ||
                           upper == "ZORVELIX.BAK" || upper == "KESTRUM.RPT" || upper == kListName;
        FUZZ_CHECK(known, std::string(phase) + ": unexpected file " + name);
    }
}

void Run::checkReport(const char* phase) {
    const std::optional<Bytes> report = readFileIgnoringCase("KESTRUM.RPT");
    FUZZ_CHECK(report.has_value(), std::string(phase) + ": no KESTRUM.RPT");
    const std::string text(report->begin(), report->end());
    const std::string expectedText = expectedReport(*planetFile_);
    if (text != expectedText) {
        std::size_t at = 0;
        while (at < text.size() && at < expectedText.size() && text[at] == expectedText[at]) {
            ++at;
        }
        FUZZ_CHECK(false, std::string(phase) + ": KESTRUM.RPT differs from the expected report at byte " +
                              std::to_string(at) + " (" + std::to_string(text.size()) + " vs " +
                              std::to_string(expectedText.size()) + " bytes)");
    }
    // No row gives more than 41 characters to the name: the three spaces
    // before the sector stand in columns 42-44 of every row.
    const std::string rule = reportRule();
    const std::size_t first = text.find(rule);
    const std::size_t last = text.rfind(rule);
    std::size_t row = first + rule.size();
    for (std::size_t i = 0; i < existingWanderers(*planetFile_).size(); ++i) {
        FUZZ_CHECK(row + 48 <= last && text.compare(row + 41, 3, "   ") == 0,
                   std::string(phase) + ": report row " + std::to_string(i) + " has a name of more than 41 characters");
        row = text.find("\r\n", row + 44) + 2;
    }
}

// ---------------------------------------------------------------------------
// Phase 1: the first store brings ZORVELIX.DAT into line; reads, searches,
// firstFreeSlot and writes of unchanged pairs.

void Run::buildStore() {
    const std::optional<Bytes> oldRegen = regenFile_;
    bool rebuilt = false;
    {
        PlanetStore store;
        FUZZ_CHECK(store.isOpen() == (s_.planetPresent ? 1 : 0), "store open " + std::to_string(store.isOpen()));
        FUZZ_CHECK(store.planetCount() == count_, "planetCount " + std::to_string(store.planetCount()) +
                                                      ", expected " + std::to_string(count_));
        if (s_.planetPresent) {
            if (!oldRegen) {
                regenFile_ = copies(builtInDefaultsImage(), count_);
            } else if (static_cast<std::int32_t>(oldRegen->size() / kRegen) != count_) {
                const Bytes first = oldRegen->size() >= kRegen ? Bytes(oldRegen->begin(), oldRegen->begin() + kRegen)
                                                               : builtInDefaultsImage();
                regenFile_ = copies(first, std::max(count_, 1));
                rebuilt = true;
            }
        }
        const std::optional<Bytes> regenNow = readFileIgnoringCase("ZORVELIX.DAT");
        FUZZ_CHECK(regenNow == regenFile_,
                   "ZORVELIX.DAT after the first store: " +
                       (regenNow ? std::to_string(regenNow->size()) : std::string("none")) + " bytes, expected " +
                       (regenFile_ ? std::to_string(regenFile_->size()) : std::string("none")));
        const std::optional<Bytes> backup = readFileIgnoringCase("ZORVELIX.BAK");
        if (rebuilt) {
            FUZZ_CHECK(backup == oldRegen, "ZORVELIX.BAK does not hold the old ZORVELIX.DAT");
        } else {
            FUZZ_CHECK(!backup, "ZORVELIX.BAK made without a rebuild");
        }
        checkUnchanged(expected(), "first store");

        // Reads: every slot, into either pair; nothing beyond the records.
        const Bytes& planet = s_.planet;
        for (std::int32_t slot = 0; slot < count_; ++slot) {
            const auto s = static_cast<std::int16_t>(slot);
            const PairBuffer buffer = static_cast<PairBuffer>(slot % 4);  // 0, 1, 2, 3
            FUZZ_CHECK(store.readPair(s, buffer) == 1, "readPair of slot " + std::to_string(slot));
            std::uint8_t planetBytes[kPlanet];
            std::uint8_t regenBytes[kRegen];
            (buffer == primary ? store.primaryPlanet : store.scratchPlanet).encode(planetBytes);
            (buffer == primary ? store.primaryRegen : store.scratchRegen).encode(regenBytes);
            FUZZ_CHECK(std::memcmp(planetBytes, recordAt(planet, slot), kPlanet) == 0,
                       "readPair of slot " + std::to_string(slot) + " gave other planet bytes");
            FUZZ_CHECK(std::memcmp(regenBytes, regenFile_->data() + static_cast<std::size_t>(slot) * kRegen, kRegen) ==
                           0,
                       "readPair of slot " + std::to_string(slot) + " gave other settings bytes");
        }
        for (const std::int32_t slot : {-32768, -1, count_, count_ + 1, 32767}) {
            if (slot >= -32768 && slot <= 32767 && (slot < 0 || slot >= count_)) {
                FUZZ_CHECK(store.readPair(static_cast<std::int16_t>(slot), primary) == 0,
                           "readPair of slot " + std::to_string(slot) + " beyond the records");
                FUZZ_CHECK(store.writePair(static_cast<std::int16_t>(slot), primary) == 0,
                           "writePair of slot " + std::to_string(slot) + " beyond the records");
            }
        }
        checkUnchanged(expected(), "reads");

        // Writing back what was read changes no byte, held or not.
        for (const bool hold : {false, true}) {
            store.holdWrites(hold);
            for (std::int32_t slot = count_ - 1; slot >= 0; --slot) {
                const auto s = static_cast<std::int16_t>(slot);
                const PairBuffer buffer = hold ? primary : scratch;
                store.readPair(s, buffer);
                FUZZ_CHECK(store.writePair(s, buffer) == 1, "writePair of slot " + std::to_string(slot));
            }
            FUZZ_CHECK(store.flush() == 1, "flush failed");
            store.holdWrites(false);
            checkUnchanged(expected(), hold ? "held rewrite" : "rewrite");
        }
    }
    checkUnchanged(expected(), "first store closed");
}

void Run::storeSearches(const char* phase) {
    PlanetStore store;
    const Bytes& planet = *planetFile_;
    std::vector<Bytes> markers;
    markers.emplace_back(CreatorMarker.begin(), CreatorMarker.end());
    if (count_ > 0) {
        const std::uint8_t* source = recordAt(planet, static_cast<std::int32_t>(s_.markerRecord % count_)) + 43;
        markers.emplace_back(source, source + s_.markerLength);
    }
    markers.emplace_back(CreatorMarker.begin(), CreatorMarker.begin() + static_cast<long>(s_.markerLength % 19 + 1));

    // The primary pair is left alone by every search.
    if (count_ > 0) {
        store.readPair(static_cast<std::int16_t>(count_ - 1), primary);
    }
    std::uint8_t primaryBefore[kPlanet + kRegen];
    store.primaryPlanet.encode(primaryBefore);
    store.primaryRegen.encode(primaryBefore + kPlanet);

    const std::int32_t starts[] = {-32768, -2, -1, 0, 1, 2, count_ / 2, count_ - 2, count_ - 1, count_,
                                   count_ + 1, 32767, static_cast<std::int32_t>(s_.markerRecord)};
    for (const Bytes& marker : markers) {
        for (const std::int32_t start : starts) {
            for (const bool forward : {true, false}) {
                for (const bool activeOnly : {false, true}) {
                    const auto s = static_cast<std::int16_t>(start);
                    const std::int16_t got = activeOnly ? store.findActiveWanderer(marker, s, forward ? 1 : 0)
                                                        : store.findWanderer(marker, s, forward ? 1 : 0);
                    const std::int32_t want = referenceSearch(planet, marker, s, forward, activeOnly);
                    FUZZ_CHECK(got == want, std::string(phase) + ": " +
                                                (activeOnly ? "findActiveWanderer" : "findWanderer") + " from " +
                                                std::to_string(s) + (forward ? " forward" : " backward") +
                                                " with a marker of " + std::to_string(marker.size()) +
                                                " bytes gave " + std::to_string(got) + ", expected " +
                                                std::to_string(want));
                }
            }
        }
    }
    const std::vector<std::int32_t> free = freeSlots(planet);
    const std::int32_t firstFree = free.empty() ? -1 : free.front();
    FUZZ_CHECK(store.firstFreeSlot() == firstFree, std::string(phase) + ": firstFreeSlot gave " +
                                                       std::to_string(store.firstFreeSlot()) + ", expected " +
                                                       std::to_string(firstFree));

    std::uint8_t primaryAfter[kPlanet + kRegen];
    store.primaryPlanet.encode(primaryAfter);
    store.primaryRegen.encode(primaryAfter + kPlanet);
    FUZZ_CHECK(std::memcmp(primaryBefore, primaryAfter, sizeof primaryAfter) == 0,
               std::string(phase) + ": a search disturbed the primary pair");
    checkUnchanged(expected(), phase);
}

// ---------------------------------------------------------------------------
// Phases 2 and 3: the count and the report only read.

void Run::wandererCount() {
    const FuzzConsole keyboard;
    const std::int16_t count = showWandererCount();
    const std::size_t want = s_.planetPresent ? existingWanderers(*planetFile_).size() : 0;
    FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) == want,
               "showWandererCount gave " + std::to_string(count) + ", expected " + std::to_string(want));
    checkUnchanged(expected(), "wanderer count");
}

void Run::locationReport() {
    for (const std::int16_t silent : {1, 0}) {
        FuzzConsole keyboard;
        keyboard.platform.queueKey('x');
        const ScreenCells before = console().cells();
        const int written = writeLocationReport(silent);
        FUZZ_CHECK(written == (s_.planetPresent ? 1 : 0), "writeLocationReport gave " + std::to_string(written));
        FUZZ_CHECK(console().cells() == before, "the report's box stayed on the screen");
        // Only the interactive form waits for a key, after "Done." or a failure alike.
        FUZZ_CHECK(keyboard.platform.pendingKeys() == (silent != 0 ? 1u : 0u),
                   "the report read the wrong number of keys");
        if (s_.planetPresent) {
            checkReport("location report");
        }
        checkUnchanged(expected(), "location report");
    }
}

// ---------------------------------------------------------------------------
// Phase 4: the move changes only wanderers, and only their stocks, sector,
// active byte and moveCleared, by the settings of their slot.

std::int32_t saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

void Run::move() {
    FuzzConsole keyboard;
    const ScreenCells before = console().cells();
    const std::int16_t status = moveWanderers(1);
    FUZZ_CHECK(console().cells() == before, "the move's box stayed on the screen");
    const bool runs = s_.planetPresent && sectorCountUsable();
    FUZZ_CHECK(status == (runs ? 0 : 1), "moveWanderers gave " + std::to_string(status));
    if (!runs) {
        checkUnchanged(expected(), "move refused");
        return;
    }
    const std::int16_t sectors = *sectorCountOf(s_.config);
    const std::optional<Bytes> now = readFileIgnoringCase("TWPLAN.DAT");
    checkFrame("move");
    Bytes want = *planetFile_;
    for (std::int32_t slot = 1; slot < count_; ++slot) {
        if (!carriesTheMarker(want, slot)) {
            continue;
        }
        std::uint8_t* record = want.data() + static_cast<std::size_t>(slot) * kRecord;
        const std::uint8_t* regen = regenFile_->data() + static_cast<std::size_t>(slot) * kRegen;
        if (record[123] == 0 && i16(regen + 0) != 0) {
            record[123] = 1;
        }
        if (record[123] == 0) {
            continue;
        }
        const bool cumulative = i16(regen + 2) == 2;
        const auto replenish = [&](std::size_t offset, std::int32_t amount, bool add) {
            put32(record + offset, add ? saturated(std::int64_t{i32(record + offset)} + amount) : amount);
        };
        replenish(100, i32(regen + 4), cumulative);
        replenish(104, i32(regen + 8), cumulative);
        replenish(108, i32(regen + 12), cumulative);
        const std::int32_t colonists = i32(regen + 16);
        if (colonists != 0) {
            for (const std::size_t offset : {88u, 92u, 96u}) {
                replenish(offset, colonists / 3, cumulative);
            }
        }
        replenish(116, i16(regen + 28), i16(regen + 26) == 2);
        double credits;
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) {
            bits = (bits << 8) | record[130 + i];
        }
        std::memcpy(&credits, &bits, sizeof credits);
        const double amount = static_cast<double>(i32(regen + 22));
        credits = i16(regen + 20) == 2 ? credits + amount : amount;
        std::memcpy(&bits, &credits, sizeof bits);
        for (int i = 0; i < 8; ++i) {
            record[130 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
        put16(record + 126, 0);
        // The sector is random: check its range, then take it as written.
        const std::int16_t sector = i16(now->data() + static_cast<std::size_t>(slot) * kRecord + 121);
        FUZZ_CHECK(sector >= 1 && sector <= sectors, "the move put slot " + std::to_string(slot) + " in sector " +
                                                         std::to_string(sector) + " of " + std::to_string(sectors));
        put16(record + 121, sector);
    }
    for (std::int32_t slot = 0; slot < count_; ++slot) {
        const std::size_t at = static_cast<std::size_t>(slot) * kRecord;
        if (std::memcmp(want.data() + at, now->data() + at, kPlanet) != 0) {
            std::size_t offset = 0;
            while (want[at + offset] == (*now)[at + offset]) {
                ++offset;
            }
            FUZZ_CHECK(false, "the move left slot " + std::to_string(slot) + " (" +
                                  (carriesTheMarker(*planetFile_, slot) ? "a wanderer" : "no wanderer") +
                                  ") with a wrong byte at offset " + std::to_string(offset) + ": was " +
                                  hexOf(recordAt(*planetFile_, slot), kPlanet) + " expected " +
                                  hexOf(want.data() + at, kPlanet) + " got " + hexOf(now->data() + at, kPlanet));
        }
    }
    planetFile_ = want;
    checkUnchanged(expected(), "move");
    checkReport("move");
}

// ---------------------------------------------------------------------------
// Phase 5: reviveAll sets byte 123 of destroyed wanderers carrying the
// marker alone, and nothing else.

void Run::revive() {
    {
        PlanetStore store;
        const int done = store.reviveAll();
        FUZZ_CHECK(done == (s_.planetPresent ? 1 : 0), "reviveAll gave " + std::to_string(done));
    }
    if (!s_.planetPresent) {
        checkUnchanged(expected(), "revive refused");
        return;
    }
    Bytes want = *planetFile_;
    for (std::int32_t slot = 1; slot < count_; ++slot) {
        std::uint8_t* record = want.data() + static_cast<std::size_t>(slot) * kRecord;
        if (carriesTheMarker(want, slot) && record[62] == 0 && record[123] == 0) {
            record[123] = 1;
        }
    }
    planetFile_ = want;
    checkUnchanged(expected(), "revive");
}

// ---------------------------------------------------------------------------
// Phases 6 and 7: creation writes the first free slots, and only them, with
// a new wanderer and a copy of the default settings.

// The prepared record in `record`: the fields every creation sets.
void checkNewWanderer(const std::uint8_t* record, std::int16_t sectors, const std::string& name, const char* phase) {
    const std::string where = std::string(phase) + ": new wanderer ";
    FUZZ_CHECK(record[0] == name.size() && std::memcmp(record + 1, name.data(), name.size()) == 0,
               where + "has the wrong name");
    FUZZ_CHECK(record[42] == 11 && std::equal(CreatorMarker.begin(), CreatorMarker.end(), record + 43) &&
                   record[62] == 0,
               where + "without the creator marker alone");
    const std::uint8_t creation[] = {0xBD, 0xE8, 0x10, 0x05};
    FUZZ_CHECK(std::memcmp(record + 84, creation, 4) == 0, where + "with wrong creation bytes");
    FUZZ_CHECK(record[115] < 7, where + "kind " + std::to_string(record[115]));
    FUZZ_CHECK(i16(record + 121) >= 1 && i16(record + 121) <= sectors,
               where + "in sector " + std::to_string(i16(record + 121)));
    for (const std::size_t offset : {100u, 104u, 108u}) {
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
    const Files now = currentFiles();
    FUZZ_CHECK(now.planet && now.regen && now.planet->size() == planetBefore.size() &&
                   now.regen->size() == regenBefore.size(),
               std::string(phase) + ": a data file changed its length");
    const std::int32_t count = recordCount(planetBefore);
    for (std::int32_t slot = 0; slot < count; ++slot) {
        const std::size_t at = static_cast<std::size_t>(slot) * kRecord;
        const std::size_t regenAt = static_cast<std::size_t>(slot) * kRegen;
        const auto planted = std::find(slots.begin(), slots.end(), slot);
        if (planted == slots.end()) {
            FUZZ_CHECK(std::memcmp(planetBefore.data() + at, now.planet->data() + at, kPlanet) == 0,
                       std::string(phase) + ": slot " + std::to_string(slot) + " changed");
            FUZZ_CHECK(std::memcmp(regenBefore.data() + regenAt, now.regen->data() + regenAt, kRegen) == 0,
                       std::string(phase) + ": settings of slot " + std::to_string(slot) + " changed");
            continue;
        }
        checkNewWanderer(now.planet->data() + at, sectors, names[static_cast<std::size_t>(planted - slots.begin())],
                         phase);
        // Every planet of one creation has the same prepared bytes.
        const std::size_t firstAt = static_cast<std::size_t>(slots.front()) * kRecord;
        FUZZ_CHECK(std::memcmp(now.planet->data() + firstAt + 84, now.planet->data() + at + 84, kPlanet - 84) == 0,
                   std::string(phase) + ": planets of one batch differ");
        FUZZ_CHECK(std::memcmp(regenBefore.data(), now.regen->data() + regenAt, kRegen) == 0,
                   std::string(phase) + ": new wanderer's settings are not record 0");
    }
    planetAfter = *now.planet;
    regenAfter = *now.regen;
}

void Run::createOne() {
    FuzzConsole keyboard;
    const ScreenCells before = console().cells();
    int result = 0;
    {
        WandererCreator creator;
        result = creator.createWanderer(1);
        screen() << setWindow(1, 1, kScreenColumns, kScreenRows);
    }
    FUZZ_CHECK(console().cells() == before, "the creation's box stayed on the screen");
    const std::vector<std::int32_t> free = s_.planetPresent ? freeSlots(*planetFile_) : std::vector<std::int32_t>{};
    const bool plants = s_.planetPresent && sectorCountUsable() && !free.empty();
    FUZZ_CHECK(result == (plants ? 1 : 0), "createWanderer(1) gave " + std::to_string(result));
    if (!plants) {
        checkUnchanged(expected(), "create one refused");
        return;
    }
    checkFrame("create one");
    checkCreation(*planetFile_, *regenFile_, {free.front()}, {"Wanderer"}, *sectorCountOf(s_.config), "create one",
                  *planetFile_, *regenFile_);
    checkUnchanged(expected(), "create one");
}

void Run::createBatch() {
    FuzzConsole keyboard;
    FuzzPlatform& platform = keyboard.platform;
    platform.queueText(s_.countKeys);
    platform.queueKey(13);
    std::vector<int> typed(s_.countKeys.begin(), s_.countKeys.end());
    typed.push_back(13);
    KeyScript countModel(typed);
    const std::int16_t count =
        static_cast<std::int16_t>(parseTypedNumber(referenceReadLine(countModel, 4)).value);
    platform.queueText(s_.useList ? "y" : "n");
    if (s_.useList) {
        platform.queueText(kListName);
        platform.queueKey(13);
    }
    const ScreenCells before = console().cells();
    int result = 0;
    {
        WandererCreator creator;
        result = creator.createWanderer(2);
        screen() << setWindow(1, 1, kScreenColumns, kScreenRows);
    }
    FUZZ_CHECK(console().cells() == before, "the batch creation's box stayed on the screen");
    FUZZ_CHECK(result == 1, "createWanderer(2) gave " + std::to_string(result));
    const bool plants = s_.planetPresent && sectorCountUsable() && count > 0;
    if (!plants) {
        checkUnchanged(expected(), "create batch refused");
        return;
    }
    std::vector<std::int32_t> slots = freeSlots(*planetFile_);
    if (slots.size() > static_cast<std::size_t>(count)) {
        slots.resize(static_cast<std::size_t>(count));
    }
    // Names from the list while it lasts; the rest are "Wanderer".
    const std::vector<std::string> listed = s_.useList ? referenceListNames(s_.list) : std::vector<std::string>{};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        names.push_back(i < listed.size() ? listed[i] : "Wanderer");
    }
    checkFrame("create batch");
    if (slots.empty()) {
        checkUnchanged(expected(), "create batch without room");
        return;
    }
    checkCreation(*planetFile_, *regenFile_, slots, names, *sectorCountOf(s_.config), "create batch", *planetFile_,
                  *regenFile_);
    checkUnchanged(expected(), "create batch");
}

// ---------------------------------------------------------------------------
// Phases 8 and 9: the editor changes settings within their limits; of the
// planets, only a deletion changes anything (bytes 43 and 123 of a wanderer).

void checkEditedSettings(const std::uint8_t* before, const std::uint8_t* after, const std::string& where) {
    const auto toggled = [&](std::size_t offset, std::int16_t a, std::int16_t b) {
        const std::int16_t value = i16(after + offset);
        FUZZ_CHECK(value == i16(before + offset) || value == a || value == b,
                   where + ": field at " + std::to_string(offset) + " became " + std::to_string(value));
    };
    toggled(0, 0, 1);
    toggled(2, 1, 2);
    toggled(20, 1, 2);
    toggled(26, 1, 2);
    const auto amount = [&](std::size_t offset, std::int32_t lowest, std::int32_t limit) {
        const std::int32_t value = i32(after + offset);
        FUZZ_CHECK(value == i32(before + offset) || (value >= lowest && value <= limit),
                   where + ": amount at " + std::to_string(offset) + " became " + std::to_string(value));
    };
    amount(4, -99999, 100000);
    amount(8, -99999, 100000);
    amount(12, -99999, 100000);
    amount(16, -99999, 90000);
    amount(22, -999999999, 1000000000);
}

void Run::editWanderers() {
    FuzzConsole keyboard;
    for (const int key : s_.editorKeysWanderers) {
        keyboard.platform.queueKey(key);
    }
    const ScreenCells before = console().cells();
    std::int16_t result = 0;
    {
        RegenEditor editor;
        result = editor.editRegeneration(1);
        screen() << setWindow(1, 1, kScreenColumns, kScreenRows);
    }
    FUZZ_CHECK(console().cells() == before, "the editor's box stayed on the screen");
    const std::vector<std::int32_t> wanderers =
        s_.planetPresent ? existingWanderers(*planetFile_) : std::vector<std::int32_t>{};
    FUZZ_CHECK(result == (wanderers.empty() ? 0 : 1), "editRegeneration(1) gave " + std::to_string(result));
    if (wanderers.empty()) {
        checkUnchanged(expected(), "edit wanderers without any");
        return;
    }
    checkFrame("edit wanderers");
    const Files now = currentFiles();
    FUZZ_CHECK(now.planet && now.regen && now.regen->size() == regenFile_->size(),
               "edit wanderers: a data file changed its length");
    for (std::int32_t slot = 0; slot < count_; ++slot) {
        const std::size_t at = static_cast<std::size_t>(slot) * kRecord;
        const std::size_t regenAt = static_cast<std::size_t>(slot) * kRegen;
        const bool shown = std::find(wanderers.begin(), wanderers.end(), slot) != wanderers.end();
        const std::uint8_t* was = planetFile_->data() + at;
        const std::uint8_t* is = now.planet->data() + at;
        if (std::memcmp(was, is, kPlanet) != 0) {
            Bytes deleted(was, was + kPlanet);
            deleted[43] = 0;
            deleted[123] = 0;
            FUZZ_CHECK(shown && std::memcmp(deleted.data(), is, kPlanet) == 0,
                       "edit wanderers: slot " + std::to_string(slot) + " changed other than by a deletion");
        }
        if (std::memcmp(regenFile_->data() + regenAt, now.regen->data() + regenAt, kRegen) != 0) {
            FUZZ_CHECK(shown, "edit wanderers: settings of slot " + std::to_string(slot) + ", no wanderer, changed");
            checkEditedSettings(regenFile_->data() + regenAt, now.regen->data() + regenAt,
                                "edit wanderers, slot " + std::to_string(slot));
        }
    }
    planetFile_ = now.planet;
    regenFile_ = now.regen;
    checkUnchanged(expected(), "edit wanderers");
}

void Run::editDefaults() {
    FuzzConsole keyboard;
    for (const int key : s_.editorKeysDefaults) {
        keyboard.platform.queueKey(key);
    }
    const ScreenCells before = console().cells();
    std::int16_t result = 0;
    {
        RegenEditor editor;
        result = editor.editRegeneration(2);
        screen() << setWindow(1, 1, kScreenColumns, kScreenRows);
    }
    FUZZ_CHECK(console().cells() == before, "the default editor's box stayed on the screen");
    FUZZ_CHECK(result == 1, "editRegeneration(2) gave " + std::to_string(result));
    if (!s_.planetPresent || count_ == 0) {
        checkUnchanged(expected(), "edit defaults without records");
        return;
    }
    checkFrame("edit defaults");
    const Files now = currentFiles();
    FUZZ_CHECK(now.planet == planetFile_, "edit defaults changed TWPLAN.DAT");
    FUZZ_CHECK(now.regen && now.regen->size() == regenFile_->size() &&
                   std::equal(regenFile_->begin() + kRegen, regenFile_->end(), now.regen->begin() + kRegen),
               "edit defaults changed more than record 0");
    checkEditedSettings(regenFile_->data(), now.regen->data(), "edit defaults");
    regenFile_ = now.regen;
    checkUnchanged(expected(), "edit defaults");
}

// With ORBITRANT_FUZZ_TRACE set, one line per phase on the error output, to
// see what a seed exercises.
void Run::trace(const char* phase) const {
    static const bool on = std::getenv("ORBITRANT_FUZZ_TRACE") != nullptr;
    if (!on) {
        return;
    }
    std::string wanderers = "-";
    std::string free = "-";
    if (planetFile_) {
        wanderers = std::to_string(existingWanderers(*planetFile_).size());
        free = std::to_string(freeSlots(*planetFile_).size());
    }
    std::fprintf(stderr, "%-16s records %d, existing wanderers %s, free slots %s, ZORVELIX.DAT %s bytes\n", phase,
                 static_cast<int>(count_), wanderers.c_str(), free.c_str(),
                 regenFile_ ? std::to_string(regenFile_->size()).c_str() : "no");
}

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
    const ScratchDirectory::Visit visit;
    const Scenario scenario = parse(data, size);
    Run run(scenario);
    run.all();
    return 0;
}
