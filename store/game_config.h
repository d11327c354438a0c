#pragma once
// TWCFIG.DAT, the game's configuration: the number of sectors.

#include <cstdint>

#include "platform/file_access.h"
#include "store/game_files.h"

namespace orbitrant {

// The number of sectors in the game's TWCFIG.DAT (at offset 124); or why it
// cannot be read, naming the file as found: FailureKind::pastEnd when the
// file is too short to hold the count.
FileResult<std::int16_t> readSectorCount(const GameFiles& game);

}  // namespace orbitrant
