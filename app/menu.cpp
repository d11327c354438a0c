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

namespace {

constexpr std::string_view kTitle = "Orbitrant v1.09 -- For Version 2 of TW";
constexpr std::string_view kBanner = "Wandering Planet Maintenance";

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

void resetWindow() { screen() << setWindow(1, 1, kScreenColumns, kScreenRows); }

// Keys A and B. The creator's store is destroyed before its screen stack, and
// the window is reset before the stack puts its rectangles back.
void createWanderers(short mode) {
    std::unique_ptr<WandererCreator> creator(new (std::nothrow) WandererCreator);
    if (!creator) return;
    creator->createWanderer(mode);
    resetWindow();
    creator.reset();
    showWandererCount();
}

// Keys C and D.
void editSettings(short mode) {
    std::unique_ptr<RegenEditor> editor(new (std::nothrow) RegenEditor);
    if (!editor) return;
    editor->editRegeneration(mode);
    resetWindow();
    editor.reset();
    if (mode == 1) showWandererCount();
}

}  // namespace

void drawMenuScreen() {
    ConsoleStream& out = screen();
    out << foreground(colours::lightBlue) << background(colours::black) << clearWindow;
    out << moveTo(18, 1) << kTitle;
    out << moveTo(24, 2) << kBanner;
    out << foreground(colours::yellow);
    for (int i = 0; i < 7; ++i) out << moveTo(5, kFirstItemRow + i) << static_cast<char>('A' + i);
    out << foreground(colours::magenta);
    for (int i = 0; i < 7; ++i) out << moveTo(6, kFirstItemRow + i) << kItemLabels[i];
    showWandererCount();
    out << foreground(colours::magenta) << moveTo(1, kPromptRow) << "Select ([ESC] to Exit):";
}

void runMenuLoop() {
    for (;;) {
        screen() << moveTo(kKeyColumn, kPromptRow);
        const int key = upperCase(readKey());
        switch (key) {
            case keys::extended:
                readKey();  // the scan code is no menu key
                break;
            case keys::escape:
                return;
            case 'A':
                createWanderers(1);
                break;
            case 'B':
                createWanderers(2);
                break;
            case 'C':
                editSettings(2);
                break;
            case 'D':
                editSettings(1);
                break;
            case 'E':
                reviveWanderers();
                break;
            case 'F':
                moveWanderers(0);
                resetWindow();
                break;
            case 'G':
                writeLocationReport(0);
                resetWindow();
                break;
            default:
                break;
        }
    }
}

void reviveWanderers() {
    ScreenStack screenStack;
    PlanetStore store;
    ConsoleStream& out = screen();
    out << foreground(colours::white) << background(colours::blue);
    screenStack.push(10, 5, 50, 10);
    screenStack.drawBox(10, 5, 40, 5);
    out << foreground(colours::lightGreen);
    out.console().present();  // the revive may wait for a lock on the files
    const StoreResult<int> revived = store.isOpen() ? reviveAll(store) : StoreResult<int>(store.openStatus());
    showWandererCount();
    out << foreground(colours::lightGreen) << background(colours::blue) << moveTo(12, 7);
    if (revived.ok()) {
        out << "Destroyed planets have been revived.";
    } else {
        // A failure is never shown as success.
        out << foreground(colours::lightRed) << describe(revived.status());
    }
    waitKey();
}
