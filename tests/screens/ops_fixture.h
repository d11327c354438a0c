#pragma once
// A game directory and a scripted console for the wanderer operations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/console_stream.h"
#include "support/scripted_platform.h"
#include "rules/random.h"
#include "store/records.h"
#include "support/game_dir.h"

namespace orbitrant {

class OpsTest : public ::testing::Test {
protected:
    GameDirectory dir;
    ScriptedConsole scripted;
    ConsoleStream screen_{scripted.console};
    Random random{1};  // what operations draw from; a test reseeds it

    ScriptedPlatform& platform() { return scripted.platform; }
    Console& console() { return scripted.console; }
    ConsoleStream& screen() { return screen_; }

    void writeGame(const std::vector<PlanetRecord>& planets, const std::vector<RegenRecord>& regens,
                   std::int16_t sectorCount = 1000, std::size_t trailing = 0) {
        dir.writeFile("TWPLAN.DAT", planetFileBytes(planets, trailing));
        dir.writeFile("ZORVELIX.DAT", regenFileBytes(regens));
        dir.writeFile("TWCFIG.DAT", configFileBytes(sectorCount));
    }

    // The screen text at (column, row), as long as `expected`.
    std::string textAt(int column, int row, std::string_view expected) {
        return console().rowText(row, column, column + static_cast<int>(expected.size()) - 1);
    }

    // Whether some insertion into the screen stream was exactly `text`.
    bool noted(std::string_view text) { return notedCount(text) > 0; }
    // How many insertions into the screen stream were exactly `text`.
    long notedCount(std::string_view text) {
        const auto& notes = platform().notes;
        return std::count(notes.begin(), notes.end(), text);
    }
};

#define EXPECT_TEXT_AT(column, row, expected) EXPECT_EQ(textAt((column), (row), (expected)), (expected))

}  // namespace orbitrant
