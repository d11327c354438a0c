/*
 * Translates planet and settings records between their on-disk bytes and structs, and recognises
 * records by the marker in their creator text. Both decoders and encoders go through the small
 * load and store helpers, which build each value byte by byte, so neither host byte order nor
 * struct padding or alignment matters. Buffers come as bare pointers without a length, so the
 * caller must supply a whole record. Field values are carried over unchecked; bounds are applied
 * later, where a name or marker is read.
 */
#include "store/records.h"

#include <algorithm>
#include <bit>

namespace orbitrant {

namespace {

std::uint16_t load16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t load32(const std::uint8_t* at) {
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more never
    // passes through a signed int.
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

std::uint64_t load64(const std::uint8_t* at) {
    // The high half is widened to 64 bits first, because shifting a 32-bit value by 32 is
    // undefined.
    return static_cast<std::uint64_t>(load32(at)) | (static_cast<std::uint64_t>(load32(at + 4)) << 32);
}

void store16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void store32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        // The cast keeps the low eight bits of the shifted value: 0x12345678 is stored as 78 56 34
        // 12.
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void store64(std::uint8_t* at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::int16_t getI16(const std::uint8_t* bytes, std::size_t offset) {
    // The bits are kept and reread as two's complement, so bytes FF FF give -1.
    return static_cast<std::int16_t>(load16(bytes + offset));
}

std::int32_t getI32(const std::uint8_t* bytes, std::size_t offset) {
    return static_cast<std::int32_t>(load32(bytes + offset));
}

void putI16(std::uint8_t* bytes, std::size_t offset, std::int16_t value) {
    store16(bytes + offset, static_cast<std::uint16_t>(value));
}

void putI32(std::uint8_t* bytes, std::size_t offset, std::int32_t value) {
    store32(bytes + offset, static_cast<std::uint32_t>(value));
}

// Byte `offset` of the record's 140-byte image, for offsets 43 to 83.
std::uint8_t creatorByte(const PlanetRecord& record, std::size_t offset) {
    // There is no bounds check, so the offset must stay in that range. Offset 62 gives index 19,
    // the first byte after the 19-byte CreatorMarker.
    return record.creatorText[offset - kCreatorTextOffset];
}

}  // namespace

// Bytes 0 to 139 are all covered, the spare ones too, so that encode() can give back what was
// read. A length byte above 41 is kept as it stands.
PlanetRecord PlanetRecord::decode(const std::uint8_t* bytes) {
    PlanetRecord r;
    r.nameLength = bytes[0];
    std::copy_n(bytes + 1, kTextCapacity, r.nameText.begin());
    r.creatorLength = bytes[42];
    std::copy_n(bytes + 43, kTextCapacity, r.creatorText.begin());
    std::copy_n(bytes + 84, 4, r.creationBytes.begin());
    r.colonistsOre = getI32(bytes, 88);
    r.colonistsOrg = getI32(bytes, 92);
    r.colonistsEqu = getI32(bytes, 96);
    r.ore = getI32(bytes, 100);
    r.org = getI32(bytes, 104);
    r.equ = getI32(bytes, 108);
    r.spare112 = bytes[112];
    r.spare113 = bytes[113];
    r.spare114 = bytes[114];
    r.kind = bytes[115];
    r.fighters = getI32(bytes, 116);
    r.spare120 = bytes[120];
    // This field starts at an odd offset, which a direct 16-bit read through a cast pointer could
    // not rely on.
    r.sector = getI16(bytes, 121);
    r.active = bytes[123];
    r.spare124 = bytes[124];
    r.spare125 = bytes[125];
    r.moveCleared = getI16(bytes, 126);
    r.spare128 = getI16(bytes, 128);
    // The eight bytes are taken as the double's bit pattern, not converted as a number.
    r.credits = std::bit_cast<double>(load64(bytes + 130));
    r.spare138 = getI16(bytes, 138);
    return r;
}

// Writes the first 140 bytes only; the other 32 of a 172-byte planet file record remain the
// caller's concern.
void PlanetRecord::encode(std::uint8_t* bytes) const {
    bytes[0] = nameLength;
    std::copy(nameText.begin(), nameText.end(), bytes + 1);
    bytes[42] = creatorLength;
    std::copy(creatorText.begin(), creatorText.end(), bytes + 43);
    std::copy(creationBytes.begin(), creationBytes.end(), bytes + 84);
    putI32(bytes, 88, colonistsOre);
    putI32(bytes, 92, colonistsOrg);
    putI32(bytes, 96, colonistsEqu);
    putI32(bytes, 100, ore);
    putI32(bytes, 104, org);
    putI32(bytes, 108, equ);
    bytes[112] = spare112;
    bytes[113] = spare113;
    bytes[114] = spare114;
    bytes[115] = kind;
    putI32(bytes, 116, fighters);
    bytes[120] = spare120;
    putI16(bytes, 121, sector);
    bytes[123] = active;
    bytes[124] = spare124;
    bytes[125] = spare125;
    putI16(bytes, 126, moveCleared);
    putI16(bytes, 128, spare128);
    store64(bytes + 130, std::bit_cast<std::uint64_t>(credits));
    putI16(bytes, 138, spare138);
}

std::string PlanetRecord::name() const {
    // The stored length byte can be as high as 255. A value of 200 is cut to 41 here, which keeps
    // the end iterator inside nameText.
    const std::size_t length = std::min<std::size_t>(nameLength, kTextCapacity);
    return std::string(nameText.begin(), nameText.begin() + static_cast<std::ptrdiff_t>(length));
}

void PlanetRecord::setName(std::string_view text, bool zeroAfter) {
    const std::size_t length = std::min(text.size(), kTextCapacity);
    nameLength = static_cast<std::uint8_t>(length);
    for (std::size_t i = 0; i < length; ++i) {
        nameText[i] = static_cast<std::uint8_t>(text[i]);
    }
    // Characters beyond the new name are not cleared: "Sol" set over "Terra" leaves "Sol", a zero
    // and "a", or "Solra" without `zeroAfter`. The length byte hides them from name(), but
    // operator== and encode() still see them.
    if (zeroAfter && length < kTextCapacity) {
        nameText[length] = 0;
    }
}

// The fields fill all 30 bytes without gaps, so every built-in default is overwritten. Mode values
// are not checked.
RegenRecord RegenRecord::decode(const std::uint8_t* bytes) {
    RegenRecord r;
    r.revive = getI16(bytes, 0);
    r.commodityMode = getI16(bytes, 2);
    r.oreAmount = getI32(bytes, 4);
    r.orgAmount = getI32(bytes, 8);
    r.equAmount = getI32(bytes, 12);
    r.colonistAmount = getI32(bytes, 16);
    r.creditMode = getI16(bytes, 20);
    r.creditAmount = getI32(bytes, 22);
    r.fighterMode = getI16(bytes, 26);
    r.fighterAmount = getI16(bytes, 28);
    return r;
}

void RegenRecord::encode(std::uint8_t* bytes) const {
    putI16(bytes, 0, revive);
    putI16(bytes, 2, commodityMode);
    putI32(bytes, 4, oreAmount);
    putI32(bytes, 8, orgAmount);
    putI32(bytes, 12, equAmount);
    putI32(bytes, 16, colonistAmount);
    putI16(bytes, 20, creditMode);
    putI32(bytes, 22, creditAmount);
    putI16(bytes, 26, fighterMode);
    putI16(bytes, 28, fighterAmount);
}

bool carriesMarker(const PlanetRecord& record) {
    return creatorBeginsWith(record, CreatorMarker.data(), CreatorMarker.size());
}

bool carriesMarkerAlone(const PlanetRecord& record) {
    // The marker fills bytes 43 to 61, so byte 62 is the first one after it. The creator length
    // byte is not consulted.
    return carriesMarker(record) && creatorByte(record, 62) == 0;
}

bool creatorBeginsWith(const PlanetRecord& record, const std::uint8_t* marker, std::size_t length) {
    // An empty marker would otherwise match every record, and one longer than 41 bytes would run
    // past creatorText.
    if (marker == nullptr || length == 0 || length > kTextCapacity) {
        return false;
    }
    return std::equal(marker, marker + length, record.creatorText.begin());
}

// Reads bytes 43 to 61 in place, so `image` must hold at least 62 bytes.
bool imageCarriesMarker(const std::uint8_t* image) {
    return std::equal(CreatorMarker.begin(), CreatorMarker.end(), image + kCreatorTextOffset);
}

}  // namespace orbitrant
