#pragma once
// The input of the store targets (fuzz_planet_store, fuzz_creation,
// fuzz_regen_editor, fuzz_move, fuzz_count_report_revive): data files made
// from arbitrary bytes, and the keys and choices that bring each dialog to
// its end. All of them read the same layout, so that one seed serves them all.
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
// A target reads the parts that its operations use and sets up all files.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support.h"

namespace orbitrant::fuzzing {

constexpr std::size_t kHeaderSize = 22;
constexpr std::size_t kRecord = 172;
constexpr std::size_t kPlanet = 140;
constexpr std::size_t kRegen = 30;
constexpr std::size_t kMaxPlanetBytes = 48 * kRecord + kRecord - 1;
// The files, by their names in upper case.
constexpr const char* kListName = "LIST.TXT";
constexpr const char* kPlanetName = "TWPLAN.DAT";
constexpr const char* kRegenName = "ZORVELIX.DAT";
constexpr const char* kBackupName = "ZORVELIX.BAK";
constexpr const char* kReportName = "KESTRUM.RPT";
// The active byte the game gives a slot that it takes under a creation.
constexpr std::uint8_t kTakenByGame = 0xA5;

// Little-endian fields.
inline std::uint16_t u16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }
inline std::int16_t i16(const std::uint8_t* at) { return static_cast<std::int16_t>(u16(at)); }
inline std::int32_t i32(const std::uint8_t* at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                                     (static_cast<std::uint32_t>(at[2]) << 16) |
                                     (static_cast<std::uint32_t>(at[3]) << 24));
}
inline void put16(std::uint8_t* at, std::int32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> 8);
}
inline void put32(std::uint8_t* at, std::int32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
}

// For failure messages.
std::string hexOf(const std::uint8_t* bytes, std::size_t count);
inline std::string str(std::int64_t value) { return std::to_string(value); }

// The input decoded.
struct Scenario {
    bool planetPresent = true;
    Bytes planet;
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
    std::size_t changeOffset = 0;
    std::uint8_t changeBits = 1;
    std::int32_t chosenSlot = 0;
    bool interactiveMove = false;
    std::optional<std::size_t> moveWritesBeforeFailure;
};

// Reads an input of at least kHeaderSize bytes.
Scenario parseScenario(const std::uint8_t* data, std::size_t size);

}  // namespace orbitrant::fuzzing
