#pragma once
// Reference facts computed from the bytes of the data files, written from
// the rules the program follows, independent of its code: what the store
// targets hold the program's answers and writes against.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/records.h"
#include "store_input.h"

namespace orbitrant::fuzzing {

// The whole records of TWPLAN.DAT (at most 32767).
std::int32_t recordCount(const Bytes& planet);
const std::uint8_t* recordAt(const Bytes& planet, std::int32_t slot);
const std::uint8_t* regenRecordAt(const Bytes& regen, std::int32_t slot);
bool carriesTheMarker(const Bytes& planet, std::int32_t slot);
bool activeAt(const Bytes& planet, std::int32_t slot);

// Slots from 1 carrying the marker; with `existingOnly`, active ones only.
std::vector<std::int32_t> wanderers(const Bytes& planet, bool existingOnly);
std::vector<std::int32_t> existingWanderers(const Bytes& planet);
// Slots from 1 whose active byte is 0.
std::vector<std::int32_t> freeSlots(const Bytes& planet);

// The first slot from `start` carrying the marker (and active, with
// `existingOnly`): forward from 0 at the least, backward from the last slot
// at the most; a backward search from below 0 finds nothing.
std::optional<std::int32_t> referenceSearch(const Bytes& planet, std::int64_t start, bool forward,
                                            bool existingOnly);
// The lowest slot from `from` (1 at the least) whose active byte is 0.
std::optional<std::int32_t> referenceFirstFree(const Bytes& planet, std::int64_t from);

// The rule above and below the rows of KESTRUM.RPT, and the whole report
// that the existing wanderers of `planet` call for.
std::string reportRule();
std::string expectedReport(const Bytes& planet);

// The sector count of TWCFIG.DAT, when it is long enough to hold one.
std::optional<std::int16_t> sectorCountOf(const std::optional<Bytes>& config);

// The settings record of the built-in defaults, and `count` copies of a record.
Bytes builtInDefaultsImage();
Bytes copies(const Bytes& record, std::int32_t count);

// A settings file that a rebuild could have left: at least one whole record,
// at most a planet file's slots, every whole record a copy of the first.
// Bytes after the last whole record are no record and carry no setting.
bool holdsOnlyCopiesOfItsFirstRecord(const Bytes& regen);

std::array<std::uint8_t, kPlanet> planetImage(const PlanetRecord& record);
std::array<std::uint8_t, kRegen> regenImage(const RegenRecord& record);

// The bytes from the first to the last in which two records differ.
struct Span {
    std::size_t first = 0;
    std::size_t last = 0;
};

std::optional<Span> changedSpan(const std::uint8_t* before, const std::uint8_t* after, std::size_t size);

}  // namespace orbitrant::fuzzing
