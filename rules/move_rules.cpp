/*
 * Computes what a move makes of one record, working on a copy and touching no file. The predicates
 * decide whether a record takes part, and moveWanderer does not ask them itself: it activates any
 * inactive record it is given. Commodities, fighters and credits each have their own mode, and the
 * colonists follow that of the commodities.
 */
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

void replenish(std::int32_t& stock, std::int32_t amount, Replenishment how) {
    stock = how == Replenishment::cumulative ? saturatedSum(stock, amount) : amount;
}

}  // namespace

bool isRecreated(const PlanetRecord& planet, const RegenRecord& settings) {
    return planet.active == 0 && settings.revive != 0;
}

bool isMoved(const PlanetRecord& planet, const RegenRecord& settings) {
    return planet.active != 0 || isRecreated(planet, settings);
}

PlanetRecord moveWanderer(PlanetRecord planet, const RegenRecord& settings, std::int16_t sector) {
    if (planet.active == 0) planet.active = 1;
    planet.sector = sector;

    const Replenishment commodities = replenishmentOf(settings.commodityMode);
    replenish(planet.ore, settings.oreAmount, commodities);
    replenish(planet.org, settings.orgAmount, commodities);
    replenish(planet.equ, settings.equAmount, commodities);

    if (settings.colonistAmount != 0) {
        // An amount of 100 gives each group 33 and drops the remaining 1. An amount of 2 passes
        // the test above but gives shares of 0, which in fixed mode empty all three groups.
        const std::int32_t share = settings.colonistAmount / 3;  // truncated toward zero
        replenish(planet.colonistsOre, share, commodities);
        replenish(planet.colonistsOrg, share, commodities);
        replenish(planet.colonistsEqu, share, commodities);
    }

    replenish(planet.fighters, static_cast<std::int32_t>(settings.fighterAmount),
              replenishmentOf(settings.fighterMode));

    const double credits = static_cast<double>(settings.creditAmount);
    const bool addCredits = replenishmentOf(settings.creditMode) == Replenishment::cumulative;
    planet.credits = addCredits ? planet.credits + credits : credits;

    planet.moveCleared = 0;
    return planet;
}

}  // namespace orbitrant
