#include "support/scripted_platform.h"

#include <cstdio>
#include <cstdlib>

namespace orbitrant {

namespace {
// A test whose loop never ends would otherwise read ESC and Enter forever.
constexpr int kExhaustedReadLimit = 10000;
}  // namespace

void ScriptedPlatform::queueKeys(std::initializer_list<Key> keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }

void ScriptedPlatform::queueText(std::string_view text) {
    for (const char c : text) {
        keys_.push_back(Key(c));
    }
}

void ScriptedPlatform::present(const ScreenCells& cells, int /*column*/, int /*row*/) {
    ++presents;
    lastPresented = cells;
}

Key ScriptedPlatform::readKey() {
    screensAtKeys.push_back(lastPresented);
    if (!keys_.empty()) {
        const Key key = keys_.front();
        keys_.pop_front();
        return key;
    }
    ++exhaustedReads;
    if (exhaustedReads > kExhaustedReadLimit) {
        std::fputs("ScriptedPlatform: key queue exhausted too often; the program under test does not end\n",
                   stderr);
        std::abort();
    }
    // ESC, Enter, ESC, then two Y: a form whose save keeps failing is left
    // only by Y to its question, which comes after the key that closes a box
    // of the failure's whole text, or at once when the row holds it.
    switch (exhaustedReads % 5) {
        case 1:
        case 3:
            return keys::escape;
        case 2:
            return keys::enter;
        default:
            return Key('y');
    }
}

ScriptedConsole::ScriptedConsole() {
    console.reset(0x07, 1, 1);
    console.attach(&platform);
}

ScriptedConsole::~ScriptedConsole() { console.attach(nullptr); }

}  // namespace orbitrant
