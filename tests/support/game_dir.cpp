/*
 * Gives a test a temporary directory of its own, with a file access and GameFiles on it, and
 * builds the records and file images to put there. The constructor makes these in that order and
 * the destructor takes them down in reverse. File helpers resolve names against the directory, so
 * a test can use bare names. The image builders fill bytes outside the records with a computable
 * pattern, which lets a test check that code under test left them alone; planetAt and regenAt read
 * single records back.
 */
#include "support/game_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "support/system_access.h"

namespace orbitrant {

namespace {

// A UTF-8 name as the standard library's path.
std::filesystem::path pathOf(const std::string& name) {
    // The char8_t string makes the path take the bytes as UTF-8, whatever the narrow encoding of
    // the platform is.
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string pathIn(const std::string& directory, const std::string& name) {
    // A name with a root is used as it stands, so that a path from at() can be passed back to the
    // helpers.
    if (pathOf(name).has_root_path()) {
        return name;
    }
    return directory + "/" + name;
}

}  // namespace

GameDirectory::GameDirectory() {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && path_.empty() && !error; ++attempt) {
        const std::filesystem::path made = temporary / ("orbitrant-test-" + std::to_string(random() % 1000000000));
        // An existing directory gives false without an error, and the loop tries another number; a
        // real error ends it at once.
        if (std::filesystem::create_directory(made, error)) {
            // The owner's alone, as mkdtemp(3) makes it.
            std::filesystem::permissions(made, std::filesystem::perms::owner_all, error);
            const std::u8string name = made.u8string();
            path_.assign(name.begin(), name.end());
        }
    }
    if (path_.empty()) {
        ADD_FAILURE() << "cannot make a temporary directory: " << error.message();
        return;
    }
    access_ = makeSystemFileAccess(path_);
    // GameFiles is built on *access_, so without an access files_ stays null.
    if (access_) files_ = std::make_unique<GameFiles>(path_, *access_, clock_);
}

GameDirectory::~GameDirectory() {
    // files_ goes before the access it was built on.
    files_.reset();
    access_.reset();
    if (!path_.empty()) {
        std::error_code error;
        // Tests may have taken permissions away; give them back first.
        std::filesystem::permissions(pathOf(path_), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        // The form with an error code keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(pathOf(path_), error);
    }
}

void GameDirectory::writeFile(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(pathOf(pathIn(path_, name)), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, so this check reports that as well as a
    // failed write.
    if (!out) {
        ADD_FAILURE() << "cannot write " << name;
    }
}

void GameDirectory::writeText(const std::string& name, const std::string& text) const {
    writeFile(name, Bytes(text.begin(), text.end()));
}

Bytes GameDirectory::readFile(const std::string& name) const {
    std::ifstream in(pathOf(pathIn(path_, name)), std::ios::binary);
    if (!in) {
        // A file that cannot be opened reads like an empty one; exists() tells a missing file
        // apart.
        return {};
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string GameDirectory::readText(const std::string& name) const {
    const Bytes bytes = readFile(name);
    return std::string(bytes.begin(), bytes.end());
}

std::string GameDirectory::at(const std::string& name) const { return pathIn(path_, name); }

bool GameDirectory::exists(const std::string& name) const {
    std::error_code error;
    // An error while looking counts as not existing.
    return std::filesystem::exists(pathOf(pathIn(path_, name)), error);
}

// Fields not set here keep the defaults of PlanetRecord, so the stock and credits that
// makeGamePlanet fills in are left out.
PlanetRecord makeWanderer(const std::string& name, std::int16_t sector, std::uint8_t active) {
    PlanetRecord record;
    record.setName(name, true);
    record.creatorLength = 11;
    for (std::size_t i = 0; i < CreatorMarker.size(); ++i) {
        record.creatorText[i] = CreatorMarker[i];
    }
    record.creatorText[CreatorMarker.size()] = 0;  // offset 62
    record.creationBytes = {0xBD, 0xE8, 0x10, 0x05};
    record.spare120 = 1;
    record.sector = sector;
    record.active = active;
    return record;
}

// The colonists, goods and fighters all get different values, so that two fields swapped in
// encoding or decoding show up in a comparison.
PlanetRecord makeGamePlanet(const std::string& name, std::int16_t sector, std::uint8_t active) {
    PlanetRecord record;
    record.setName(name, false);
    const std::string creator = "Rylos Dex";
    record.creatorLength = static_cast<std::uint8_t>(creator.size());
    for (std::size_t i = 0; i < creator.size(); ++i) {
        record.creatorText[i] = static_cast<std::uint8_t>(creator[i]);
    }
    record.creationBytes = {0x11, 0x22, 0x33, 0x44};
    record.colonistsOre = 1200;
    record.colonistsOrg = 800;
    record.colonistsEqu = 400;
    record.ore = 5000;
    record.org = 3000;
    record.equ = 2000;
    record.kind = 3;
    record.fighters = 750;
    record.spare120 = 1;
    record.sector = sector;
    record.active = active;
    // The fraction .75 is exact in binary, so the literal is held without rounding.
    record.credits = 123456.75;
    return record;
}

std::uint8_t tailByte(std::size_t slot, std::size_t index) {
    // The remainder plus 1 lies in 1 to 255, so a tail byte is never 0 and a zeroed tail is
    // noticed. Slot 0, index 0 gives 65; slot 2, index 20 gives 266 % 255 + 1 = 12.
    return static_cast<std::uint8_t>((slot * 31 + index * 7 + 0x40) % 255 + 1);
}

Bytes planetFileBytes(const std::vector<PlanetRecord>& records, std::size_t trailing) {
    Bytes bytes(records.size() * kPlanetFileRecordSize + trailing);
    for (std::size_t slot = 0; slot < records.size(); ++slot) {
        std::uint8_t* at = bytes.data() + slot * kPlanetFileRecordSize;
        records[slot].encode(at);
        // A slot in the file is wider than the encoded record; the rest of it gets the pattern for
        // that slot, so a tail moved to another slot can be told.
        for (std::size_t i = 0; i < kPlanetFileRecordSize - kPlanetRecordSize; ++i) {
            at[kPlanetRecordSize + i] = tailByte(slot, i);
        }
    }
    for (std::size_t i = 0; i < trailing; ++i) {
        // Bytes after the last slot go on as if one more slot began: with three records they are
        // the tail bytes of slot 3.
        bytes[records.size() * kPlanetFileRecordSize + i] = tailByte(records.size(), i);
    }
    return bytes;
}

Bytes regenFileBytes(const std::vector<RegenRecord>& records, std::size_t trailing) {
    Bytes bytes(records.size() * kRegenRecordSize + trailing);
    for (std::size_t slot = 0; slot < records.size(); ++slot) {
        records[slot].encode(bytes.data() + slot * kRegenRecordSize);
    }
    for (std::size_t i = 0; i < trailing; ++i) {
        // Regen records fill their slots with no tail, so the pattern is needed just after the
        // last one: 0xA5, 0xA4, 0xA7 and so on.
        bytes[records.size() * kRegenRecordSize + i] = static_cast<std::uint8_t>(0xA5 ^ i);
    }
    return bytes;
}

Bytes configFileBytes(std::int16_t sectorCount) {
    Bytes bytes(200);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);  // noise around the field
    }
    // Unsigned first, so that the shift and mask work on the plain bits of a negative count too.
    // The low byte comes first: 5000 is 0x1388 and is stored as 0x88, 0x13.
    const auto value = static_cast<std::uint16_t>(sectorCount);
    bytes[124] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[125] = static_cast<std::uint8_t>(value >> 8);
    return bytes;
}

PlanetRecord planetAt(const Bytes& planetFile, std::size_t slot) {
    const std::size_t at = slot * kPlanetFileRecordSize;
    // Only the record itself must be there, not its tail, so a file cut off within the last tail
    // still gives its last planet.
    if (at + kPlanetRecordSize > planetFile.size()) {
        ADD_FAILURE() << "planet file has no slot " << slot;
        return PlanetRecord{};
    }
    return PlanetRecord::decode(planetFile.data() + at);
}

RegenRecord regenAt(const Bytes& regenFile, std::size_t slot) {
    const std::size_t at = slot * kRegenRecordSize;
    // A record cut short counts as absent: the test fails and gets a default record.
    if (at + kRegenRecordSize > regenFile.size()) {
        ADD_FAILURE() << "regen file has no record " << slot;
        return RegenRecord{};
    }
    return RegenRecord::decode(regenFile.data() + at);
}

std::vector<std::string> temporaryFilesIn(FileAccess& files, const std::string& folder) {
    std::vector<std::string> found;
    // A folder that cannot be listed gives an empty result, the same as one without temporary
    // files.
    for (const std::string& name : files.listDirectory(folder).valueOr({})) {
        // For a shorter name the subtraction below would wrap around and substr would throw.
        if (name.size() < 4) continue;
        const std::string end = name.substr(name.size() - 4);
        if (end == ".TMP" || end == ".BTM") found.push_back(name);
    }
    return found;
}

}  // namespace orbitrant
