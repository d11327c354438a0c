#pragma once
// Creation of wanderers: one (menu key A) or a batch (menu key B).

#include <cstdint>
#include <optional>
#include <string>

#include "console/screen_stack.h"
#include "data/planet_store.h"

class WandererCreator {
public:
    // Opens the store and reads the game's sector count.
    WandererCreator();
    ~WandererCreator() = default;  // store closed, then the screen put back
    WandererCreator(const WandererCreator&) = delete;
    WandererCreator& operator=(const WandererCreator&) = delete;

    // Mode 2 plants a batch; any other mode plants one wanderer. Leaves its
    // box on the screen and its text window in force.
    int createWanderer(std::int16_t mode);

private:
    int createOne();
    int createMany();
    // A sector count of at least 1 was read from TWCFIG.DAT.
    bool sectorCountUsable() const;
    // Why nothing can be planted (the store did not open, or no usable
    // sector count), or empty.
    std::string refusal() const;

    ScreenStack screenStack_;
    PlanetStore store_;
    std::optional<std::int16_t> sectorCount_;
    // Drawn once per selection, before anything is asked: every planet of a
    // batch gets the same values, only the names differ.
    PlanetRecord planet_{};
};
