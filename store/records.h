#pragma once
// The records of the data files as exact byte images. Every field is decoded
// from and encoded to its offset, little-endian, without relying on the
// layout of the structures in memory.
//
// TWPLAN.DAT: 172-byte records, of which the first 140 are the PlanetRecord.
// ZORVELIX.DAT: 30-byte RegenRecords; record 0 holds the default settings.
// TWCFIG.DAT: the signed 16-bit sector count at byte 124.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orbitrant {

inline constexpr std::size_t kPlanetFileRecordSize = 172;
inline constexpr std::size_t kPlanetRecordSize = 140;
inline constexpr std::size_t kRegenRecordSize = 30;
inline constexpr std::size_t kTextCapacity = 41;
// Slots are signed 16-bit in the files' world: records beyond slot 32766
// are never served.
inline constexpr std::int32_t kMaxSlots = 32767;

// A record index, the same in TWPLAN.DAT and ZORVELIX.DAT. Slot 0 is never a
// wanderer.
using Slot = std::int32_t;

// The slots of a planet file of `size` bytes: its whole records, capped at
// the largest slot (records beyond slot 32766 are not counted).
constexpr Slot slotsIn(std::int64_t planetFileSize) {
    const std::int64_t records = planetFileSize / static_cast<std::int64_t>(kPlanetFileRecordSize);
    return static_cast<Slot>(records < kMaxSlots ? records : kMaxSlots);
}

// Offsets in a PlanetRecord image that the searches test in place.
inline constexpr std::size_t kCreatorTextOffset = 43;
inline constexpr std::size_t kActiveOffset = 123;

// The creator characters of every wanderer: "Imagination" and 8 further bytes.
inline constexpr std::array<std::uint8_t, 19> CreatorMarker = {
    'I', 'm', 'a', 'g', 'i', 'n', 'a', 't', 'i', 'o', 'n',
    0xB5, 0x7A, 0xD3, 0x2E, 0x91, 0x4C, 0xE8, 0x63};

struct PlanetRecord {
    std::uint8_t nameLength = 0;                          // 0
    std::array<std::uint8_t, kTextCapacity> nameText{};   // 1-41
    std::uint8_t creatorLength = 0;                       // 42
    std::array<std::uint8_t, kTextCapacity> creatorText{};  // 43-83
    std::array<std::uint8_t, 4> creationBytes{};          // 84
    std::int32_t colonistsOre = 0;                        // 88
    std::int32_t colonistsOrg = 0;                        // 92
    std::int32_t colonistsEqu = 0;                        // 96
    std::int32_t ore = 0;                                 // 100
    std::int32_t org = 0;                                 // 104
    std::int32_t equ = 0;                                 // 108
    std::uint8_t spare112 = 0;                            // 112
    std::uint8_t spare113 = 0;                            // 113
    std::uint8_t spare114 = 0;                            // 114
    std::uint8_t kind = 0;                                // 115
    std::int32_t fighters = 0;                            // 116
    std::uint8_t spare120 = 0;                            // 120
    std::int16_t sector = 0;                              // 121
    std::uint8_t active = 0;                              // 123
    std::uint8_t spare124 = 0;                            // 124
    std::uint8_t spare125 = 0;                            // 125
    std::int16_t moveCleared = 0;                         // 126
    std::int16_t spare128 = 0;                            // 128
    double credits = 0.0;                                 // 130
    std::int16_t spare138 = 0;                            // 138

    static PlanetRecord decode(const std::uint8_t* bytes);  // 140 bytes
    void encode(std::uint8_t* bytes) const;                 // 140 bytes

    // The name as a reader takes it: the length byte's count of characters,
    // never more than 41.
    std::string name() const;
    // Sets the length byte and the characters (at most 41); with
    // `zeroAfter`, a zero byte follows the characters when there is room.
    void setName(std::string_view text, bool zeroAfter);

    bool operator==(const PlanetRecord&) const = default;
};

struct RegenRecord {
    std::int16_t revive = 0;           // 0
    std::int16_t commodityMode = 2;    // 2
    std::int32_t oreAmount = 100;      // 4
    std::int32_t orgAmount = 100;      // 8
    std::int32_t equAmount = 100;      // 12
    std::int32_t colonistAmount = 60;  // 16
    std::int16_t creditMode = 2;       // 20
    std::int32_t creditAmount = 0;     // 22
    std::int16_t fighterMode = 2;      // 26
    std::int16_t fighterAmount = 0;    // 28

    // A default-constructed record holds the built-in defaults.
    static RegenRecord builtInDefaults() { return RegenRecord{}; }
    static RegenRecord decode(const std::uint8_t* bytes);  // 30 bytes
    void encode(std::uint8_t* bytes) const;                // 30 bytes

    bool operator==(const RegenRecord&) const = default;
};

// Record k of both files, read or written together.
struct RecordPair {
    PlanetRecord planet;
    RegenRecord regen;

    bool operator==(const RecordPair&) const = default;
};

// The values of the mode fields as stored: 2 cumulative, anything else
// fixed; the program writes 1 for fixed.
inline constexpr std::int16_t kCumulative = 2;
inline constexpr std::int16_t kFixed = 1;

// Bytes 43-61 equal the CreatorMarker.
bool carriesMarker(const PlanetRecord& record);
// Carries the marker, and byte 62 is zero.
bool carriesMarkerAlone(const PlanetRecord& record);
// Bytes 43 onward begin with `marker` (1 to 40 bytes).
bool creatorBeginsWith(const PlanetRecord& record, const std::uint8_t* marker, std::size_t length);
// The same test on a record's 140-byte image, without decoding it.
bool imageCarriesMarker(const std::uint8_t* image);


}  // namespace orbitrant
