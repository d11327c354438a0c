// What a deletion writes onto the pair as it is on file, without a form or
// a file.

#include <gtest/gtest.h>

#include <string>

#include "rules/deletion.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

TEST(Deletion, WritesTheCreatorsFirstByteTheActiveByteAndTheEdits) {
    PlanetRecord destroyed = makeWanderer("Gone", 5, 0);
    PlanetRecord signedOn = makeWanderer("Signed", 6);
    // Puts a byte right behind the marker, so the creator text is no longer the marker alone; the
    // deletion must still apply.
    signedOn.creatorText[CreatorMarker.size()] = 'X';  // the marker and more
    struct Case {
        std::string name;
        PlanetRecord planet;
        ChangeVerdict verdict;
    };
    const Case cases[] = {
        {"an existing wanderer", makeWanderer("Nova", 4), ChangeVerdict::apply},
        {"a destroyed wanderer", destroyed, ChangeVerdict::apply},
        {"a wanderer whose creator goes on after the marker", signedOn, ChangeVerdict::apply},
        {"a game planet", makeGamePlanet("Home", 1), ChangeVerdict::decline},
        {"an empty slot", PlanetRecord{}, ChangeVerdict::decline},
    };
    for (const Case& c : cases) {
        RegenRecord regen = RegenRecord::builtInDefaults();
        regen.oreAmount = 123;
        SettingsEdits edits(regen);
        ASSERT_TRUE(edits.enter(SettingsField::fighterAmount, 42).isDone());

        RecordPair onFile{c.planet, regen};
        // The edits were built before this change and only fighterAmount was entered, so 456 must
        // survive: writing the form's whole record back would undo it.
        onFile.regen.orgAmount = 456;  // changed on file since the form read it
        const RecordPair before = onFile;
        EXPECT_EQ(applyDeletion(onFile, edits), c.verdict) << c.name;
        if (c.verdict == ChangeVerdict::decline) {
            EXPECT_EQ(onFile, before) << c.name << " is left as it is";
            continue;
        }
        // Starts from the copy taken before the call, so oreAmount 123 and orgAmount 456 are
        // expected to stay, and only the three fields set below may differ.
        RecordPair wanted = before;
        wanted.planet.creatorText[0] = 0;
        wanted.planet.active = 0;
        wanted.regen.fighterAmount = 42;
        EXPECT_EQ(onFile, wanted) << c.name;
        // Zeroing the first creator byte is enough to break the marker, though the bytes after it
        // stay.
        EXPECT_FALSE(carriesMarker(onFile.planet)) << c.name << " is no wanderer any more";
    }
}

}  // namespace
