/*
 * Decodes one fuzz input into a Scenario. A Reader that starts just past the header hands out the
 * file contents and editor keys one after another, with lengths taken from the header, so the
 * order of the take calls is the layout of the input. Flag bits then reshape some of those bytes,
 * and an input that runs short yields shorter parts, not an error.
 */
#include "store_input.h"

#include <algorithm>
#include <cstdio>

#include "store/records.h"

namespace orbitrant::fuzzing {

std::string hexOf(const std::uint8_t* bytes, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        out += hex;
    }
    return out;
}

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    Bytes take(std::size_t count) {
        // Clamps to what is left, so late parts may come out empty. The subtraction is unsigned
        // and needs size_ to be at least kHeaderSize.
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
        // A stamp of 5 writes the marker and clears byte 123 but leaves byte 62.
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
    const std::size_t whole = regen.size() / kRegen * kRegen;
    // With 75 bytes, whole is 60: bytes 30 to 59 are overwritten, 60 to 74 stay.
    for (std::size_t at = kRegen; at < whole; ++at) {
        regen[at] = regen[at % kRegen];
    }
}

}  // namespace

Scenario parseScenario(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* h = data;
    Scenario s;
    Reader reader(data, size);
    const std::uint8_t flags = h[7];
    // Capped before the read, so bytes over the cap are not skipped but go to the next part.
    s.planet = reader.take(std::min<std::size_t>(u16(h), kMaxPlanetBytes));
    if ((flags & 1) != 0) {
        stampMarkers(s.planet);
    }
    s.planetPresent = (flags & 16) == 0;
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
    // Taken even when useList is off, so the keys behind it keep their place.
    s.list = reader.take(u16(h + 17));
    s.lowerNames = (flags & 8) != 0;
    s.backup = (flags & 32) != 0;
    s.backupLinked = s.backup && (flags & 64) != 0 && s.regen.has_value();
    s.gameTakesSlot = (flags & 128) != 0;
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
    s.changeOffset = h[15];
    s.chosenSlot = h[16];
    s.interactiveMove = (h[20] & 1) != 0;
    // A byte of 14 has bit 1 set and gives 14 >> 2 = 3 writes before the failure.
    if ((h[20] & 2) != 0) {
        s.moveWritesBeforeFailure = static_cast<std::size_t>(h[20] >> 2);
    }
    // Never zero, so flipping these bits always alters a byte.
    s.changeBits = static_cast<std::uint8_t>(h[21] | 1);
    return s;
}

}  // namespace orbitrant::fuzzing
