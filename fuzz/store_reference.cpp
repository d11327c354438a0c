/*
 * Works out from the raw bytes of the data files which slots hold wanderers, which are free, what
 * a search has to find and what the report has to say. The slot functions share one base:
 * recordCount() bounds their loops, recordAt() finds the bytes, and carriesTheMarker() and
 * activeAt() judge them. The remaining functions build, encode or compare images of records.
 * Nothing here keeps state, so a result depends on the arguments alone.
 */
#include "store_reference.h"

#include <algorithm>
#include <cstdio>

namespace orbitrant::fuzzing {

// Counts whole records and ignores a partial one at the end: 8427 bytes give 48, with 171 left
// over. The cap is the largest signed 16-bit number.
std::int32_t recordCount(const Bytes& planet) {
    return static_cast<std::int32_t>(std::min<std::size_t>(planet.size() / kRecord, 32767));
}

// The slot isn't checked; callers keep it from 0 to below recordCount(). Slot 2 starts at byte
// 344.
const std::uint8_t* recordAt(const Bytes& planet, std::int32_t slot) {
    return planet.data() + static_cast<std::size_t>(slot) * kRecord;
}

const std::uint8_t* regenRecordAt(const Bytes& regen, std::int32_t slot) {
    return regen.data() + static_cast<std::size_t>(slot) * kRegen;
}

// The whole marker has to match from byte 43 on, so a single differing byte makes the slot no
// wanderer.
bool carriesTheMarker(const Bytes& planet, std::int32_t slot) {
    return std::equal(CreatorMarker.begin(), CreatorMarker.end(), recordAt(planet, slot) + 43);
}

// Any value but zero counts as active, kTakenByGame included.
bool activeAt(const Bytes& planet, std::int32_t slot) { return recordAt(planet, slot)[123] != 0; }

// Starts at slot 1, so record 0 is never listed even if it carries the marker. The slots come in
// rising order.
std::vector<std::int32_t> wanderers(const Bytes& planet, bool existingOnly) {
    std::vector<std::int32_t> slots;
    for (std::int32_t slot = 1; slot < recordCount(planet); ++slot) {
        if (carriesTheMarker(planet, slot) && (!existingOnly || activeAt(planet, slot))) {
            slots.push_back(slot);
        }
    }
    return slots;
}

std::vector<std::int32_t> existingWanderers(const Bytes& planet) { return wanderers(planet, true); }

// Only the active byte decides; a slot that still carries the marker is free once that byte is
// zero.
std::vector<std::int32_t> freeSlots(const Bytes& planet) {
    std::vector<std::int32_t> slots;
    for (std::int32_t slot = 1; slot < recordCount(planet); ++slot) {
        if (!activeAt(planet, slot)) {
            slots.push_back(slot);
        }
    }
    return slots;
}

// Unlike wanderers(), this can return slot 0. The start is 64 bits wide and is brought into range
// before it is narrowed to a slot.
std::optional<std::int32_t> referenceSearch(const Bytes& planet, std::int64_t start, bool forward,
                                            bool existingOnly) {
    const std::int32_t count = recordCount(planet);
    const auto passes = [&](std::int32_t slot) {
        return carriesTheMarker(planet, slot) && (!existingOnly || activeAt(planet, slot));
    };
    if (forward) {
        // A negative start begins at slot 0; one at or past the count finds nothing.
        for (std::int64_t slot = std::max<std::int64_t>(start, 0); slot < count; ++slot) {
            if (passes(static_cast<std::int32_t>(slot))) {
                return static_cast<std::int32_t>(slot);
            }
        }
    } else if (start >= 0) {
        // With 5 records a start of 99 begins at slot 4. Without records the loop begins at -1 and
        // doesn't run.
        for (std::int64_t slot = std::min<std::int64_t>(start, count - 1); slot >= 0; --slot) {
            if (passes(static_cast<std::int32_t>(slot))) {
                return static_cast<std::int32_t>(slot);
            }
        }
    }
    return std::nullopt;
}

// A start below 1 is raised to 1, so slot 0 is never offered as free.
std::optional<std::int32_t> referenceFirstFree(const Bytes& planet, std::int64_t from) {
    for (std::int64_t slot = std::max<std::int64_t>(from, 1); slot < recordCount(planet); ++slot) {
        if (!activeAt(planet, static_cast<std::int32_t>(slot))) {
            return static_cast<std::int32_t>(slot);
        }
    }
    return std::nullopt;
}

std::string reportRule() { return std::string(42, '-') + " " + std::string(6, '-') + "\r\n"; }

std::string expectedReport(const Bytes& planet) {
    std::string text = "\r\nOrbitrant Location Report\r\n\r\n";
    text += "Planet Name" + std::string(32, ' ') + "Sector\r\n";
    text += reportRule();
    for (const std::int32_t slot : existingWanderers(planet)) {
        const std::uint8_t* record = recordAt(planet, slot);
        // Byte 0 holds the name's length. It can be anything up to 255, so it is cut to the 41
        // columns of the name; shorter names are padded below.
        const std::size_t length = std::min<std::size_t>(record[0], 41);
        std::string row(reinterpret_cast<const char*>(record + 1), length);
        row.resize(41, ' ');
        char sector[24];
        // The longest text, for -32768, takes 12 bytes with its terminator.
        std::snprintf(sector, sizeof sector, "   %4d\r\n", static_cast<int>(i16(record + 121)));
        text += row + sector;
    }
    text += reportRule();
    return text;
}

// The count fills bytes 124 and 125, hence at least 126 bytes; a shorter file gives no count, just
// like a missing one.
std::optional<std::int16_t> sectorCountOf(const std::optional<Bytes>& config) {
    if (!config || config->size() < 126) {
        return std::nullopt;
    }
    return i16(config->data() + 124);
}

// Uses the same offsets as checkEditedRegen(), and each value lies within the limits checked
// there.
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

// Bytes after the last whole record aren't compared. More than 32767 records give false even when
// all are equal.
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

// The array starts zeroed, so a byte that encode() leaves alone reads as zero.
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

// Gives the first and last differing offsets, both included, or nothing for equal input. Bytes
// between may be equal: changes at 43 and 123 alone give 43 to 123.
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

}  // namespace orbitrant::fuzzing
