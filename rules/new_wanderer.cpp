/*
 * Builds a wanderer's starting record from fixed values and random draws, and fetches the
 * regeneration settings that go with it from slot 0 of the store. The two functions share no
 * state.
 */
#include "rules/new_wanderer.h"

#include <string_view>

#include "rules/random.h"

namespace orbitrant {

namespace {
constexpr std::string_view kDefaultName = "Wanderer";
}  // namespace

PlanetRecord newWanderer(std::int16_t sectorCount, Random& random) {
    PlanetRecord planet{};
    planet.setName(kDefaultName, true);
    // The draws come from one generator in sequence, so reordering these statements would give a
    // different wanderer for the same seed.
    planet.kind = static_cast<std::uint8_t>(random.below(7));
    planet.sector = static_cast<std::int16_t>(random.below(sectorCount) + 1);
    planet.creatorLength = 11;
    for (std::size_t i = 0; i < CreatorMarker.size(); ++i) {
        planet.creatorText[i] = CreatorMarker[i];
    }
    planet.creatorText[CreatorMarker.size()] = 0;
    planet.moveCleared = 0;
    planet.spare138 = 0;
    // below(250) gives 0 to 249, so each of these stocks starts at 250 to 499.
    planet.ore = random.below(250) + 250;
    planet.org = random.below(250) + 250;
    planet.equ = random.below(250) + 250;
    planet.fighters = random.below(250) + 500;
    planet.colonistsOre = random.below(50);
    planet.colonistsOrg = random.below(50);
    planet.colonistsEqu = random.below(50);
    planet.spare120 = 1;
    planet.spare112 = 0;
    planet.spare113 = 0;
    planet.spare114 = 0;
    planet.spare128 = 0;
    planet.active = 1;
    planet.creationBytes = {0xBD, 0xE8, 0x10, 0x05};
    planet.spare124 = 0;
    planet.spare125 = 0;
    planet.credits = 0.0;
    return planet;
}

StoreResult<RegenRecord> defaultRegen(PlanetStore& store) {
    const StoreResult<RecordPair> slotZero = store.readPair(0);
    if (slotZero.ok()) return slotZero->regen;
    // A missing slot 0 falls back to the built-in defaults; other failures go to the caller.
    if (slotZero.status() == StoreStatus::slotGone) return RegenRecord::builtInDefaults();
    return slotZero.failure();
}

}  // namespace orbitrant
