/*
 * Builds a planet file and a configuration file in memory, then writes both to disk. The options
 * are checked first, so bad ones leave the disk untouched. One generator is passed by reference
 * through each step that needs a number, so the same options give the same bytes. Adding, dropping
 * or reordering a draw therefore changes the values drawn after it. Errors travel back as text,
 * with an empty string meaning success.
 */
#include "tools/sample_game.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "store/records.h"

namespace orbitrant {

namespace {

// A small fixed-seed generator, so that every run makes the same game.
class SampleRandom {
public:
    // Returns 0 to limit - 1; limit must be above zero, since it is the divisor. The shift drops
    // the low bits, which repeat in short cycles in a generator of this kind, and leaves 31 bits,
    // so the result fits an int.
    int below(int limit) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(limit));
    }

private:
    std::uint64_t state_ = 0x5EED0F0B17A2A17ULL;
};

constexpr std::array<const char*, 16> kPlanetNames = {
    "Terra",     "Ferrengal", "Vesperine", "Okkaro",      "Thalassa Prime", "Durnhollow",
    "Kest",      "Marrowind", "Cygnet IV", "Halcyon",     "Brask",          "Ostrava Minor",
    "Quillon",   "Sable Reach", "Tamsin's Rock", "Umbriel"};

constexpr std::array<const char*, 5> kCreators = {"Rylos Dex", "Mara Quill", "Tobin Vale", "Ixa Morrow",
                                                   "Federation"};

// Text longer than kTextCapacity is cut. No terminator is written: the length byte alone marks the
// end, and bytes past it keep their earlier contents.
void setText(std::uint8_t& length, std::array<std::uint8_t, kTextCapacity>& text, const std::string& value) {
    const std::size_t count = value.size() < kTextCapacity ? value.size() : kTextCapacity;
    length = static_cast<std::uint8_t>(count);
    std::memcpy(text.data(), value.data(), count);
}

PlanetRecord gamePlanet(int index, const SampleGameOptions& options, SampleRandom& random) {
    PlanetRecord record;
    std::string name = kPlanetNames[static_cast<std::size_t>(index) % kPlanetNames.size()];
    // Once the names run out they repeat with a number: index 16 gives "Terra 2" and index 33
    // gives "Ferrengal 3".
    if (static_cast<std::size_t>(index) >= kPlanetNames.size()) {
        name += ' ';
        name += std::to_string(index / static_cast<int>(kPlanetNames.size()) + 1);
    }
    setText(record.nameLength, record.nameText, name);
    setText(record.creatorLength, record.creatorText, kCreators[static_cast<std::size_t>(index) % kCreators.size()]);
    record.creationBytes = {static_cast<std::uint8_t>(random.below(256)), static_cast<std::uint8_t>(random.below(256)),
                            0x0F, 0x05};
    record.colonistsOre = random.below(20000);
    record.colonistsOrg = random.below(20000);
    record.colonistsEqu = random.below(20000);
    record.ore = random.below(50000);
    record.org = random.below(50000);
    record.equ = random.below(50000);
    record.kind = static_cast<std::uint8_t>(random.below(7));
    record.fighters = random.below(5000);
    record.spare120 = 1;
    // The + 1 makes sectors run from 1 to options.sectors. The cast is lossless because the
    // options check caps that at 32767.
    record.sector = static_cast<std::int16_t>(random.below(options.sectors) + 1);
    record.active = 1;
    record.credits = static_cast<double>(random.below(1000000));
    return record;
}

// A wanderer as the creation plants it.
PlanetRecord wanderer(const SampleGameOptions& options, SampleRandom& random) {
    PlanetRecord record;
    record.setName("Wanderer", true);
    record.kind = static_cast<std::uint8_t>(random.below(7));
    record.sector = static_cast<std::int16_t>(random.below(options.sectors) + 1);
    record.creatorLength = 11;
    std::memcpy(record.creatorText.data(), CreatorMarker.data(), CreatorMarker.size());
    // The zero goes just after the marker, so creatorText needs room for one byte more than
    // CreatorMarker.
    record.creatorText[CreatorMarker.size()] = 0;
    // Gives 250 to 499; the fighters below get 500 to 749.
    record.ore = random.below(250) + 250;
    record.org = random.below(250) + 250;
    record.equ = random.below(250) + 250;
    record.fighters = random.below(250) + 500;
    record.colonistsOre = random.below(50);
    record.colonistsOrg = random.below(50);
    record.colonistsEqu = random.below(50);
    record.spare120 = 1;
    record.active = 1;
    record.creationBytes = {0xBD, 0xE8, 0x10, 0x05};
    record.credits = 0.0;
    return record;
}

std::string writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return "cannot create " + path + ": " + std::strerror(errno);
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closed even after a failed write, so the handle is not leaked. The result counts too,
    // because buffered bytes may reach the disk only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        return "cannot write " + path;
    }
    return "";
}

}  // namespace

std::string checkSampleGameOptions(const SampleGameOptions& options) {
    if (options.records < 1 || options.records > kMaxSlots) {
        return "records must be 1 to 32767";
    }
    if (options.sectors < 1 || options.sectors > 32767) {
        return "sectors must be 1 to 32767";
    }
    // The leading 1 is slot 0, which never holds a planet: 500 records take at most 499 planets.
    if (options.gamePlanets < 0 || options.wanderers < 0 ||
        1 + options.gamePlanets + options.wanderers > options.records) {
        return "game planets and wanderers must fit in slots 1 to records - 1";
    }
    return "";
}

std::string makeSampleGame(const std::string& directory, const SampleGameOptions& options) {
    if (std::string wrong = checkSampleGameOptions(options); !wrong.empty()) {
        return wrong;
    }

    SampleRandom random;
    std::vector<std::uint8_t> planets(static_cast<std::size_t>(options.records) * kPlanetFileRecordSize, 0);
    // Slot 0 stays all zero: no name, not active. Free slots too.
    int slot = 1;
    // Encodes a record into the next slot and moves on. The caller's record is drawn before this
    // runs, so each planet's own values come first and its filler bytes second.
    const auto place = [&](const PlanetRecord& record) {
        std::uint8_t* at = planets.data() + static_cast<std::size_t>(slot) * kPlanetFileRecordSize;
        record.encode(at);
        // The host game's own bytes after the record.
        for (std::size_t i = kPlanetRecordSize; i < kPlanetFileRecordSize; ++i) {
            // Filler is 1 to 255, never zero, so it stands apart from the zeroed free slots.
            at[i] = static_cast<std::uint8_t>(random.below(255) + 1);
        }
        ++slot;
    };
    for (int i = 0; i < options.gamePlanets; ++i) {
        place(gamePlanet(i, options, random));
    }
    // The slot counter carries on, so with 12 game planets the first wanderer lands in slot 13.
    for (int i = 0; i < options.wanderers; ++i) {
        place(wanderer(options, random));
    }

    std::vector<std::uint8_t> config(256, 0);
    const auto sectors = static_cast<std::uint16_t>(options.sectors);
    // Stored low byte first: 1000 is 0x03E8, so 0xE8 goes to 124 and 0x03 to 125.
    config[124] = static_cast<std::uint8_t>(sectors & 0xFF);
    config[125] = static_cast<std::uint8_t>(sectors >> 8);

    const std::string prefix = directory.empty() ? std::string("./") : directory + "/";
    std::string failure = writeWholeFile(prefix + "TWPLAN.DAT", planets);
    // Skipped when the planet file failed, which keeps the first message. If this second write
    // fails, the new planet file stays in place.
    if (failure.empty()) {
        failure = writeWholeFile(prefix + "TWCFIG.DAT", config);
    }
    return failure;
}

}  // namespace orbitrant
