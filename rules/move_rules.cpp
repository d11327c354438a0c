#include "rules/move_rules.h"

#include <limits>

namespace orbitrant {

namespace {

// Cumulative stocks stop at the limits of their signed 32-bit fields.
std::int32_t saturatedSum(std::int32_t stock, std::int32_t amount) {
    // Added in 64 bits, since a 32-bit sum could overflow before it is tested: 2147483000 + 1000
    // is held at 2147483647.
    const std::int64_t sum = std::int64_t{stock} + amount;
    if (sum > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (sum < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(sum);
}

// How a stock is replenished, by the mode of its settings.
enum class Replenishment {
    fixed,       // set to the amount
    cumulative,  // the amount added
};

Replenishment replenishmentOf(std::int16_t mode) {
    // Any mode other than kCumulative counts as fixed, so an unknown value overwrites the stock.
    return mode == kCumulative ? Replenishment::cumulative : Replenishment::fixed;
}

// A negative amount takes a stock down to 0 and no further: added, it
// drains the stock; set, it empties it. A positive amount is added or set
// as it is.
void replenish(std::int32_t& stock, std::int32_t amount, Replenishment how) {
    const std::int32_t replenished = how == Replenishment::cumulative ? saturatedSum(stock, amount) : amount;
    stock = amount < 0 && replenished < 0 ? 0 : replenished;
}

void replenish(double& credits, std::int32_t amount, Replenishment how) {
    const double value = static_cast<double>(amount);  // exact
    const double replenished = how == Replenishment::cumulative ? credits + value : value;
    credits = amount < 0 && replenished < 0.0 ? 0.0 : replenished;
}

}  // namespace

bool isRecreated(const PlanetRecord& planet, const RegenRecord& regen) {
    return planet.active == 0 && regen.revive != 0;
}

bool isMoved(const PlanetRecord& planet, const RegenRecord& regen) {
    return planet.active != 0 || isRecreated(planet, regen);
}

PlanetRecord moveWanderer(PlanetRecord planet, const RegenRecord& regen, std::int16_t sector) {
    if (planet.active == 0) planet.active = 1;
    planet.sector = sector;

    const Replenishment commodities = replenishmentOf(regen.commodityMode);
    replenish(planet.ore, regen.oreAmount, commodities);
    replenish(planet.org, regen.orgAmount, commodities);
    replenish(planet.equ, regen.equAmount, commodities);

    if (regen.colonistAmount != 0) {
        const std::int32_t share = regen.colonistAmount / 3;  // truncated toward zero
        replenish(planet.colonistsOre, share, commodities);
        replenish(planet.colonistsOrg, share, commodities);
        replenish(planet.colonistsEqu, share, commodities);
    }

    replenish(planet.fighters, static_cast<std::int32_t>(regen.fighterAmount),
              replenishmentOf(regen.fighterMode));

    replenish(planet.credits, regen.creditAmount, replenishmentOf(regen.creditMode));

    planet.moveCleared = 0;
    return planet;
}

}  // namespace orbitrant
