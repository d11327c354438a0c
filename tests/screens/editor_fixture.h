#pragma once
// Fixtures for the editor tests: a game directory, a scripted console that
// keeps the screen as it was shown at every key read and every wait, and
// game files with wanderers in known slots.

#include <functional>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_stream.h"
#include "support/scripted_platform.h"
#include "store/records.h"
#include "screens/regen_editor.h"
#include "support/game_dir.h"

namespace orbitrant {

// The screen as the platform was last asked to show it.
struct Shot {
    ScreenCells cells{};
    TextWindow window{};
    int column = 0;  // cursor, screen coordinates
    int row = 0;
    std::uint8_t attribute = 0;

    Cell at(int c, int r) const { return cells[static_cast<std::size_t>((r - 1) * kScreenColumns + (c - 1))]; }
    std::string text(int c, int r, int length) const {
        std::string out;
        for (int i = 0; i < length; ++i) {
            out.push_back(static_cast<char>(at(c + i, r).character));
        }
        return out;
    }
};

// Shows `console` and keeps the screen at every key read and every wait.
class RecordingPlatform : public ScriptedPlatform {
public:
    explicit RecordingPlatform(const Console& console) : console_(console) {}

    void present(const ScreenCells& cells, int column, int row) override {
        ScriptedPlatform::present(cells, column, row);
        last_ = Shot{cells, console_.window(), column, row, console_.attribute()};
    }
    Key readKey() override {
        if (keyShots.size() == hookedRead_ && hook_) hook_();
        keyShots.push_back(last_);
        return ScriptedPlatform::readKey();
    }
    // Runs `hook` when key `read` (0-based) is about to be read: another
    // program at work while the operator types.
    void onKeyRead(std::size_t read, std::function<void()> hook) {
        hookedRead_ = read;
        hook_ = std::move(hook);
    }
    void wait(int milliseconds) override {
        waitShots.push_back(last_);
        ScriptedPlatform::wait(milliseconds);
    }

    std::vector<Shot> keyShots;   // keyShots[i]: the screen when key i was read
    std::vector<Shot> waitShots;  // the screen at each wait

private:
    const Console& console_;
    Shot last_{};
    std::size_t hookedRead_ = SIZE_MAX;
    std::function<void()> hook_;
};

// Window (16,6)-(64,21) of the editor: screen cell of window cell (c, r).
inline int formColumn(int c) { return c + 15; }
inline int formRow(int r) { return r + 5; }

// Attribute of a foreground colour on blue.
inline std::uint8_t onBlue(int colour) { return static_cast<std::uint8_t>(0x10 | colour); }

class EditorTest : public ::testing::Test {
protected:
    EditorTest() {
        console_.reset(0x07, 1, 1);
        console_.attach(&platform);
    }
    ~EditorTest() override { console_.attach(nullptr); }

    Console& console() { return console_; }
    ConsoleStream& screen() { return screen_; }

    Outcome runEditor(EditorMode mode) { return runEditor(mode, dir.files()); }
    // The same on `files` (the directory's through a faulty access, say).
    Outcome runEditor(EditorMode mode, const GameFiles& files) {
        RegenEditor editor(console_, files);
        return editor.editRegeneration(mode);
    }
    // The whole screen as the window, as the menu leaves it after each run.
    void resetWindow() { console_.setWindow(1, 1, 80, 25); }

    void writeGame(const std::vector<PlanetRecord>& planets, const std::vector<RegenRecord>& regens) {
        dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
        dir.writeFile("ZORVELIX.DAT", regenFileBytes(regens));
    }

    // Fourteen slots: wanderers "Alpha", "Beta" and "Gamma" in slots 4, 9
    // and 12, destroyed wanderers in 6 and 13, the game's planets elsewhere.
    static std::vector<PlanetRecord> threeWanderers() {
        std::vector<PlanetRecord> planets;
        for (int slot = 0; slot < 14; ++slot) {
            planets.push_back(makeGamePlanet("World " + std::to_string(slot), static_cast<std::int16_t>(slot + 1)));
        }
        planets[4] = makeWanderer("Alpha", 40);
        planets[9] = makeWanderer("Beta", 90);
        planets[12] = makeWanderer("Gamma", 120);
        planets[6] = makeWanderer("Ghost", 60, 0);
        planets[13] = makeWanderer("Wreck", 130, 0);
        return planets;
    }

    // One settings record per slot, each with values of its own.
    static std::vector<RegenRecord> distinctRegens(std::size_t count) {
        std::vector<RegenRecord> regens(count);
        for (std::size_t slot = 0; slot < count; ++slot) {
            RegenRecord& r = regens[slot];
            const auto k = static_cast<std::int32_t>(slot);
            r.revive = static_cast<std::int16_t>(slot % 2);
            r.commodityMode = static_cast<std::int16_t>(1 + slot % 2);
            r.oreAmount = 1000 + k;
            r.orgAmount = 2000 + k;
            r.equAmount = 3000 + k;
            r.colonistAmount = 400 + k;
            r.creditMode = 1;
            r.creditAmount = 50000 + k;
            r.fighterMode = 2;
            r.fighterAmount = static_cast<std::int16_t>(k);
        }
        return regens;
    }

    GameDirectory dir;

private:
    Console console_;
    ConsoleStream screen_{console_};

protected:
    RecordingPlatform platform{console_};
};

}  // namespace orbitrant
