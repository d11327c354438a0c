#pragma once
// The editor's help screen.

namespace orbitrant {

class ScreenStack;

// Shows the help over the whole screen of the stack's console, waits for a
// key, puts the screen back and leaves the editor's window (16,6)-(64,21) in
// force.
void showEditorHelp(ScreenStack& screenStack);

}  // namespace orbitrant
