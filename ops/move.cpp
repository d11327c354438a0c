#include "ops/move.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_stream.h"
#include "console/input.h"
#include "console/random.h"
#include "console/screen_stack.h"
#include "data/planet_store.h"
#include "data/records.h"
#include "ops/location_report.h"

namespace {

constexpr int kBoxTextColumn = 17;
// Text in the box stays left of its right frame in column 49.
constexpr std::size_t kBoxTextWidth = 32;

// Cumulative stocks stop at the limits of their signed 32-bit fields.
std::int32_t saturatedSum(std::int32_t stock, std::int32_t amount) {
    const std::int64_t sum = std::int64_t{stock} + amount;
    if (sum > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (sum < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(sum);
}

void replenish(std::int32_t& stock, std::int32_t amount, bool cumulative) {
    stock = cumulative ? saturatedSum(stock, amount) : amount;
}

// A wanderer that exists (or has just been revived): a new sector and its
// stocks replenished by its settings.
void moveWanderer(PlanetRecord& planet, const RegenRecord& regen, std::int16_t sectorCount) {
    planet.sector = static_cast<std::int16_t>(randomBelow(sectorCount) + 1);

    const bool commoditiesCumulative = regen.commodityMode == kCumulative;
    replenish(planet.ore, regen.oreAmount, commoditiesCumulative);
    replenish(planet.org, regen.orgAmount, commoditiesCumulative);
    replenish(planet.equ, regen.equAmount, commoditiesCumulative);

    if (regen.colonistAmount != 0) {
        const std::int32_t share = regen.colonistAmount / 3;  // truncated toward zero
        replenish(planet.colonistsOre, share, commoditiesCumulative);
        replenish(planet.colonistsOrg, share, commoditiesCumulative);
        replenish(planet.colonistsEqu, share, commoditiesCumulative);
    }

    replenish(planet.fighters, static_cast<std::int32_t>(regen.fighterAmount), regen.fighterMode == kCumulative);

    const double credits = static_cast<double>(regen.creditAmount);
    planet.credits = regen.creditMode == kCumulative ? planet.credits + credits : credits;

    planet.moveCleared = 0;
}

// Writes a failure into the move's box (row 7, light red) and, for the
// command line, reports it on the error output.
void showFailure(std::string_view boxText, std::string_view problemLine, std::int16_t unattended) {
    std::string_view text = boxText.size() > kBoxTextWidth ? boxText.substr(0, kBoxTextWidth) : boxText;
    screen() << foreground(colours::lightRed) << moveTo(kBoxTextColumn, 7) << text;
    if (unattended != 0) {
        console().problem(std::string("orbitrant: ") + std::string(problemLine));
    }
}

// The end of a run that failed: no "Done.", and in the interactive form a
// key wait after "Press a key...".
std::int16_t endFailed(std::int16_t unattended) {
    if (unattended == 0) {
        screen() << foreground(colours::lightGreen) << moveTo(kBoxTextColumn, 8) << "Press a key...";
        waitKey();
    }
    return 1;
}

}  // namespace

std::int16_t moveWanderers(std::int16_t unattended) {
    // Declared first, so that the store is closed before the screen comes back.
    ScreenStack stack;
    ConsoleStream& out = screen();
    stack.push(15, 5, 50, 9);
    out << foreground(colours::white) << background(colours::blue);
    stack.drawBox(15, 5, 35, 5);
    out << foreground(colours::lightGreen) << moveTo(kBoxTextColumn, 6) << "Moving wanderers...";

    const std::optional<std::int16_t> sectorCount = readSectorCount();
    if (!sectorCount) {
        showFailure("No sector count in TWCFIG.DAT.",
                    "cannot read the sector count from TWCFIG.DAT; no wanderer was moved", unattended);
        return endFailed(unattended);
    }
    if (*sectorCount < 1) {
        showFailure("Bad sector count in TWCFIG.DAT.",
                    "TWCFIG.DAT gives a sector count of " + std::to_string(*sectorCount) +
                        "; no wanderer was moved",
                    unattended);
        return endFailed(unattended);
    }

    PlanetStore store;
    if (store.isOpen() == 0) {
        const std::string message = store.failureMessage();
        showFailure(message, message + " No wanderer was moved.", unattended);
        return endFailed(unattended);
    }

    store.holdWrites(true);
    bool written = true;
    for (std::int16_t slot = store.findWanderer(CreatorMarker, 1, 1); slot > 0;
         slot = slot < kMaxSlots ? store.findWanderer(CreatorMarker, static_cast<std::int16_t>(slot + 1), 1) : -1) {
        // The primary pair must hold this slot's records before anything is
        // written back to it.
        if (store.readPair(slot, primary) != 1) {
            continue;
        }
        PlanetRecord& planet = store.primaryPlanet;
        if (planet.active == 0 && store.primaryRegen.revive != 0) {
            planet.active = 1;
        }
        if (planet.active == 0) {
            continue;
        }
        moveWanderer(planet, store.primaryRegen, *sectorCount);
        if (store.writePair(slot, primary) != 1) {
            written = false;
        }
    }
    if (store.flush() != 1) {
        written = false;
    }
    if (!written) {
        showFailure("Could not save the planet data.", "could not write TWPLAN.DAT and ZORVELIX.DAT", unattended);
    }

    // The report builds a store of its own on the files as they now stand.
    const bool reported = writeLocationReport(1) == 1;
    if (!reported) {
        if (written) {
            out << foreground(colours::lightRed) << moveTo(kBoxTextColumn, 7) << "Cannot write KESTRUM.RPT.";
        }
        if (unattended != 0) {
            console().problem("orbitrant: could not write KESTRUM.RPT");
        }
    }
    if (!written || !reported) {
        return endFailed(unattended);
    }

    out << foreground(colours::lightGreen) << moveTo(kBoxTextColumn, 8) << "Done.";
    if (unattended == 0) {
        out << moveTo(24, 8) << "Press a key...";
        waitKey();
    }
    return 0;
}
