#pragma once
// Creation of wanderers: one (menu key A) or a batch (menu key B).

#include <cstdint>
#include <optional>
#include <string>

#include <vector>

#include "console/console.h"
#include "console/console_stream.h"
#include "console/screen_stack.h"
#include "screens/lock_wait_line.h"
#include "store/planet_store.h"
#include "rules/planting.h"  // CreationMode
#include "rules/random.h"
#include "rules/result.h"

namespace orbitrant {

class WandererCreator {
public:
    // Opens the store and reads the game's sector count; draws on `console`,
    // and its new wanderers from `random`.
    WandererCreator(Console& console, const GameFiles& game, Random& random);
    ~WandererCreator() = default;  // store closed, then the screen put back
    WandererCreator(const WandererCreator&) = delete;
    WandererCreator& operator=(const WandererCreator&) = delete;

    // Leaves its box on the screen and its text window in force. One
    // wanderer: done when it was planted, nothingToDo when no slot was free.
    // A batch: done when its dialogue came to its end, however many were
    // planted. failed or busy when the files could not be used.
    Outcome createWanderer(CreationMode mode);

    // What the store did on its own (a rebuilt ZORVELIX.DAT), for the menu.
    std::vector<StoreNotice> takeNotices() { return store_.takeNotices(); }

private:
    Outcome createOne();
    Outcome createMany();
    std::optional<int> readBatchCount(ConsoleStream& out);
    void showRowsThenPressAKey(ConsoleStream& out, const std::vector<std::string>& lines);
    // A sector count of at least 1 was read from TWCFIG.DAT.
    bool sectorCountUsable() const;
    // Why nothing can be planted (the store did not open, or no usable
    // sector count), or empty.
    std::string refusal() const;
    Outcome showRefusal(ConsoleStream& out, int column, int row, std::size_t width);
    // A list file that did not open: said, and a key awaited.
    void showListFileProblem(const std::string& line);

    Console& console_;
    Random& random_;
    ScreenStack screenStack_;
    // Where a wait for the game's lock is shown, in the box's window.
    LockWaitLine lockWaits_;
    PlanetStore store_;
    std::int16_t sectorCount_;  // 0 when TWCFIG.DAT gives none
    // Drawn once per selection, before anything is asked: every planet of a
    // batch gets the same values, only the names differ.
    PlanetRecord planet_{};
};

}  // namespace orbitrant
