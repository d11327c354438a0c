#pragma once
// What a move does to one wanderer, by its regeneration settings.

#include <cstdint>

#include "store/records.h"

namespace orbitrant {

// Whether the move takes the wanderer: it exists, or it is destroyed and its
// settings say to recreate it.
bool isMoved(const PlanetRecord& planet, const RegenRecord& regen);

// Whether the move recreates it (destroyed, and its settings say so).
bool isRecreated(const PlanetRecord& planet, const RegenRecord& regen);

// The wanderer after the move: active, in `sector`, its stocks replenished
// (amounts added when the mode is cumulative, set when it is fixed; the
// colonist amount shared in thirds over the three groups, and only when it is
// not 0; cumulative stocks stop at the upper limit of their 32-bit fields; a
// negative amount never takes a stock below 0, added or set), and
// moveCleared 0. Every other field as it was.
PlanetRecord moveWanderer(PlanetRecord planet, const RegenRecord& regen, std::int16_t sector);

}  // namespace orbitrant
