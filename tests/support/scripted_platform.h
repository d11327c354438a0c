#pragma once
// A console platform for tests: keys come from a queue, the screen is the
// model itself, and tones, bells and waits are recorded instead of made.

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/console_platform.h"
#include "console/keys.h"

namespace orbitrant {

class ScriptedPlatform : public ConsolePlatform {
public:
    struct Tone {
        int hertz;        // 0 for "tone off"
    };

    // Queue keys: queueKeys({'y', keys::enter, ExtendedKey::f1}), one key,
    // or a typed text (each byte an ordinary key).
    void queueKeys(std::initializer_list<Key> keys);
    void queueKey(Key key) { keys_.push_back(key); }
    void queueText(std::string_view text);
    std::size_t pendingKeys() const { return keys_.size(); }

    void present(const ScreenCells& cells, int column, int row) override;
    // Once the queue is empty, reads answer ESC, Enter, ESC and Y in turn (so
    // that any loop of the program comes to an end, a form whose save keeps
    // failing too, which only Y to its question leaves) and are counted in
    // exhaustedReads.
    Key readKey() override;
    void bell() override { ++bells; }
    void toneOn(int hertz) override { tones.push_back({hertz}); }
    void toneOff() override { tones.push_back({0}); }
    void wait(int milliseconds) override { waits.push_back(milliseconds); }
    void noteText(std::string_view text) override { notes.emplace_back(text); }
    void problem(Severity severity, std::string_view line) override {
        problems.emplace_back(line);
        problemSeverities.push_back(severity);
    }

    // The screen as last presented, and as it was at each key read (the
    // program presents before it waits for a key).
    ScreenCells lastPresented{};
    std::vector<ScreenCells> screensAtKeys;

    int bells = 0;
    int presents = 0;
    int exhaustedReads = 0;
    std::vector<Tone> tones;
    std::vector<int> waits;
    std::vector<std::string> notes;
    std::vector<std::string> problems;
    std::vector<Severity> problemSeverities;  // one for each of problems

private:
    std::deque<Key> keys_;
};

// A console of its own with a ScriptedPlatform attached: a blank screen in
// light grey on black, the whole-screen window, the cursor at (1,1).
class ScriptedConsole {
public:
    ScriptedConsole();
    ~ScriptedConsole();
    ScriptedConsole(const ScriptedConsole&) = delete;
    ScriptedConsole& operator=(const ScriptedConsole&) = delete;

    ScriptedPlatform platform;
    Console console;
};

}  // namespace orbitrant
