/*
 * Draws the main menu and runs its key loop, which reads a key, runs its action to the end and
 * then waits for the next. Everything is drawn through the one Console passed down, so its window
 * and colours are shared state, and the full window is set again after the actions that open other
 * screens. drawMenuScreen has to run before runMenuLoop, because the loop itself places only the
 * cursor and does not redraw the labels.
 */
#include "app/menu.h"

#include <memory>
#include <new>
#include <string_view>

#include "console/console_stream.h"
#include "console/input.h"
#include "console/screen_stack.h"
#include "data/planet_store.h"
#include "editor/regen_editor.h"
#include "ops/location_report.h"
#include "ops/move.h"
#include "ops/revive.h"
#include "ops/wanderer_creator.h"

namespace orbitrant {

namespace {

constexpr std::string_view kTitle = "Orbitrant v1.09 -- For Version 2 of TW";
constexpr std::string_view kBanner = "Wandering Planet Maintenance";

// Entry i stands behind letter 'A' + i on row kFirstItemRow + i, so the order must match the cases
// in runMenuLoop: entry 4, Revive, is key E on row 8.
constexpr std::string_view kItemLabels[] = {
    ") Create a Wanderer",
    ") Create Multiple Wanderers",
    ") Edit Default Regeneration Stats",
    ") Edit Regeneration Stats",
    ") Revive Wanderers",
    ") Move Wanderers",
    ") Location Report",
};
constexpr int kFirstItemRow = 4;
constexpr int kPromptRow = 13;
constexpr int kKeyColumn = 24;  // just right of the prompt

void resetWindow(Console& console) { console.setWindow(1, 1, kScreenColumns, kScreenRows); }

// Keys A and B. The creator's store is destroyed before its screen stack, and
// the window is reset before the stack puts its rectangles back.
void createWanderers(Console& console, CreationMode mode) {
    // A failed allocation gives null here instead of throwing, and the key then does nothing.
    std::unique_ptr<WandererCreator> creator(new (std::nothrow) WandererCreator(console));
    if (!creator) return;
    creator->createWanderer(mode);
    resetWindow(console);
    creator.reset();
    // Printed only once the creator's rectangles are back, since putting them back later could
    // cover the new count with the old one.
    showWandererCount(console);
}

// Keys C and D.
void editSettings(Console& console, EditorMode mode) {
    std::unique_ptr<RegenEditor> editor(new (std::nothrow) RegenEditor(console));
    if (!editor) return;
    editor->editRegeneration(mode);
    resetWindow(console);
    editor.reset();
    if (mode == EditorMode::perWanderer) showWandererCount(console);
}

}  // namespace

void drawMenuScreen(Console& console) {
    ConsoleStream out(console);
    out << foreground(colours::lightBlue) << background(colours::black) << clearWindow;
    out << moveTo(18, 1) << kTitle;
    out << moveTo(24, 2) << kBanner;
    out << foreground(colours::yellow);
    for (int i = 0; i < 7; ++i) out << moveTo(5, kFirstItemRow + i) << static_cast<char>('A' + i);
    out << foreground(colours::magenta);
    for (int i = 0; i < 7; ++i) out << moveTo(6, kFirstItemRow + i) << kItemLabels[i];
    showWandererCount(console);
    // The prompt fills columns 1 to 23, which is why kKeyColumn is 24.
    out << foreground(colours::magenta) << moveTo(1, kPromptRow) << "Select ([ESC] to Exit):";
}

void runMenuLoop(Console& console) {
    for (;;) {
        // Set on every turn, because the action just run may have left the cursor elsewhere.
        console.moveCursor(kKeyColumn, kPromptRow);
        const Key key = readKey(console);
        if (key.isExtended()) continue;  // no extended key is a menu key
        switch (upperCase(key.code)) {
            case keys::escape:
                return;
            case 'A':
                createWanderers(console, CreationMode::one);
                break;
            case 'B':
                createWanderers(console, CreationMode::batch);
                break;
            case 'C':
                editSettings(console, EditorMode::defaults);
                break;
            case 'D':
                editSettings(console, EditorMode::perWanderer);
                break;
            case 'E':
                reviveWanderers(console);
                break;
            case 'F':
                moveWanderers(console, MoveForm::interactive);
                resetWindow(console);
                break;
            case 'G':
                writeLocationReport(console, ReportForm::interactive);
                resetWindow(console);
                break;
            default:
                break;
        }
    }
}

// Locals are destroyed in reverse order, so the store goes before the screen stack, as with the
// creator.
void reviveWanderers(Console& console) {
    ScreenStack screenStack(console);
    PlanetStore store;
    ConsoleStream out(console);
    out << foreground(colours::white) << background(colours::blue);
    screenStack.push(10, 5, 50, 10);
    screenStack.drawBox(10, 5, 40, 5);
    out << foreground(colours::lightGreen);
    console.present();  // the revive may wait for a lock on the files
    // A store that did not open is not touched: its open status becomes the result and is
    // described in the box like a failed revive.
    const StoreResult<int> revived = store.isOpen() ? reviveAll(store) : StoreResult<int>(store.openStatus());
    showWandererCount(console);
    out << foreground(colours::lightGreen) << background(colours::blue) << moveTo(12, 7);
    if (revived.ok()) {
        out << "Destroyed planets have been revived.";
    } else {
        // A failure is never shown as success.
        out << foreground(colours::lightRed) << describe(revived.status());
    }
    // Holds the box until a key is pressed; the screen stack is destroyed on return.
    waitKey(console);
}

}  // namespace orbitrant
