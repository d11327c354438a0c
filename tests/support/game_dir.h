#pragma once
// Test fixtures: a fresh game directory to work in, and data files built
// byte by byte from the record layouts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "platform/system_clock.h"
#include "store/game_files.h"
#include "store/records.h"

namespace orbitrant {

using Bytes = std::vector<std::uint8_t>;

// Makes a fresh temporary directory, with the system's file access of its
// own, for the object's lifetime; on destruction removes it. The current directory is
// left as it is: the files are reached through files(), and the names that
// the helpers take are relative to the directory.
class GameDirectory {
public:
    GameDirectory();
    ~GameDirectory();
    GameDirectory(const GameDirectory&) = delete;
    GameDirectory& operator=(const GameDirectory&) = delete;

    const std::string& path() const { return path_; }
    // `name` in the directory (an absolute name stands for itself).
    std::string at(const std::string& name) const;
    // The game's files in the directory, as main makes them.
    const GameFiles& files() const { return *files_; }
    FileAccess& access() const { return *access_; }
    void writeFile(const std::string& name, const Bytes& bytes) const;
    void writeText(const std::string& name, const std::string& text) const;
    Bytes readFile(const std::string& name) const;  // empty when missing
    std::string readText(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
    std::unique_ptr<FileAccess> access_;
    SystemClock clock_;
    std::unique_ptr<GameFiles> files_;
};

// A wanderer as the creation writes it: name, creator marker (length 11,
// zero byte at 62), the creation bytes, `active` and `sector`.
PlanetRecord makeWanderer(const std::string& name, std::int16_t sector, std::uint8_t active = 1);
// A planet of the game's own: a name and a creator that is not the marker.
PlanetRecord makeGamePlanet(const std::string& name, std::int16_t sector, std::uint8_t active = 1);

// TWPLAN.DAT bytes: each record's 140 bytes, then 32 tail bytes of the
// game's own (a pattern that depends on the slot, see tailByte), then
// `trailing` extra bytes of a partial record.
// Tail byte `index` (0 to 31, file byte slot * 172 + 140 + index) is
// tailByte(slot, index), never 0; trailing byte i is tailByte(records.size(), i).
Bytes planetFileBytes(const std::vector<PlanetRecord>& records, std::size_t trailing = 0);
std::uint8_t tailByte(std::size_t slot, std::size_t index);
Bytes regenFileBytes(const std::vector<RegenRecord>& records, std::size_t trailing = 0);
// TWCFIG.DAT bytes: 200 bytes with the sector count at 124.
Bytes configFileBytes(std::int16_t sectorCount);

PlanetRecord planetAt(const Bytes& planetFile, std::size_t slot);
RegenRecord regenAt(const Bytes& regenFile, std::size_t slot);

// The names in the directory of `files` (the game directory, or `folder`)
// that a temporary file of the program's would have: ending in .TMP or .BTM,
// whatever comes before.
std::vector<std::string> temporaryFilesIn(FileAccess& files, const std::string& folder = "");

}  // namespace orbitrant
