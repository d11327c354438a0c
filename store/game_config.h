#pragma once
// TWCFIG.DAT, the game's configuration: the number of sectors.

#include <cstdint>
#include <optional>
#include <string>

#include "store/game_files.h"

namespace orbitrant {

// The number of sectors in the game's TWCFIG.DAT (at offset 124); none when
// the file cannot be read, with the file and the reason in `problem`
// ("TWCFIG.DAT: No such file or directory").
std::optional<std::int16_t> readSectorCount(const GameFiles& game, std::string* problem = nullptr);

}  // namespace orbitrant
