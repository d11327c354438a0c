/*
 * Draws the help as a framed page of fixed text, waits for a key and restores what was there. The
 * screen stack saves the screen before the frame is drawn, so each push here needs the pop in
 * showEditorHelp(). The text is written from top to bottom by helpers that each carry on where the
 * last one left the cursor, which makes their order the layout.
 */
#include "screens/editor_help.h"

#include "console/console.h"
#include "console/console_stream.h"
#include "console/input.h"
#include "console/screen_stack.h"

namespace orbitrant {

namespace {

struct HelpEntry {
    const char* keyWord;
    const char* firstLine;
    const char* secondLine;
};

// The key word and the first line share a row of a window 76 columns wide. CUMULATIVE is the
// longest, at 10 + 65 = 75 columns, so a longer text needs a new break.
constexpr HelpEntry kRevive = {"REVIVE", " - If a planet is destroyed and REVIVE is set to YES then the planet",
                               "   will be recreated when it is next moved."};
constexpr HelpEntry kCumulative = {"CUMULATIVE", " - The amounts you set will be added to the amount already on the",
                                   "   planet each time it moves."};
constexpr HelpEntry kFixed = {"FIXED", " - Each time the planet is moved, the amounts on the planet will be",
                              "   reset to the amount you have chosen."};

void writeDescription(ConsoleStream& out, const char* firstLine, const char* secondLine) {
    // Sets its own colour, because the key word before it is in another one. The second line end
    // leaves the blank row between entries.
    out << foreground(colours::lightGreen) << firstLine << endLine << secondLine << endLine << endLine;
}

void writeEntry(ConsoleStream& out, const HelpEntry& entry) {
    out << foreground(colours::lightCyan) << entry.keyWord;
    writeDescription(out, entry.firstLine, entry.secondLine);
}

// "+" and "-", each between double quotes, the two signs in light cyan.
void writeStepKeys(ConsoleStream& out) {
    out << foreground(colours::lightGreen) << '"' << foreground(colours::lightCyan) << '+'
        << foreground(colours::lightGreen) << "\" and \"" << foreground(colours::lightCyan) << '-'
        << foreground(colours::lightGreen) << '"';
}

void drawHelpFrame(ConsoleStream& out, ScreenStack& screenStack) {
    out << setWindow(1, 1, 80, 25) << foreground(colours::white) << background(colours::blue);
    screenStack.push(1, 1, 80, 25);
    // The frame fills whole rows; writing its last column must not move the
    // cursor on.
    screenStack.drawBox(1, 1, 80, 19, Wrap::stay);
}

void writeHelpText(ConsoleStream& out) {
    // The window lies inside the frame and has 17 rows. The text uses 16: a blank one, three for
    // each of the four entries, two for [ESC] and the prompt.
    out << setWindow(3, 2, 78, 18) << moveTo(1, 1) << foreground(colours::lightCyan) << endLine;
    writeEntry(out, kRevive);
    writeEntry(out, kCumulative);
    writeEntry(out, kFixed);
    writeStepKeys(out);
    writeDescription(out, " - Lets you step forward and backward through the stats of all",
                     "   the wanderers you have created.");
    out << foreground(colours::lightCyan) << "[ESC]" << foreground(colours::lightGreen)
        << " - Return to the main menu." << endLine << endLine;
    out << foreground(colours::white) << "Press a key...";
}

}  // namespace

void showEditorHelp(ScreenStack& screenStack) {
    ConsoleStream out(screenStack.console());
    drawHelpFrame(out, screenStack);
    writeHelpText(out);
    waitKey(screenStack.console());
    screenStack.pop();
    // The help text set a window of its own, so the editor's is set again before returning.
    out << setWindow(16, 6, 64, 21);
}

}  // namespace orbitrant
