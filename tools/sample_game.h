#pragma once
// Makes a sample game directory: TWPLAN.DAT with slot 0, some planets of the
// game's own and free slots, and TWCFIG.DAT with a sector count.

#include <string>

namespace orbitrant {

struct SampleGameOptions {
    int records = 500;      // whole TWPLAN.DAT records, slot 0 included (1 to 32767)
    int sectors = 1000;     // the sector count in TWCFIG.DAT
    int gamePlanets = 12;   // planets of the game's own in slots 1 upward
    int wanderers = 0;      // wanderers after them (as the creation makes them)
};

// Empty when the options make a game, else a message saying which is wrong.
std::string checkSampleGameOptions(const SampleGameOptions& options);

// Writes TWPLAN.DAT and TWCFIG.DAT into `directory` (which must exist),
// replacing them. Returns an empty string, or a message saying what failed.
std::string makeSampleGame(const std::string& directory, const SampleGameOptions& options);

}  // namespace orbitrant
