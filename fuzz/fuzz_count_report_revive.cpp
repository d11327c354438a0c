// The wanderer count, the location report and the revive, run on data files
// made from arbitrary bytes (input: store_input.h). The count and the report
// only read, and the report is exactly what the file bytes call for, before
// the revive and after it; the revive sets byte 123 of destroyed wanderers
// carrying the marker alone, and nothing else.

#include <cstdint>
#include <optional>
#include <string>

#include "rules/revive.h"
#include "store/planet_store.h"
#include "store_run.h"

using namespace orbitrant;
using namespace orbitrant::fuzzing;

namespace {

class CountReportReviveRun : public StoreRun {
public:
    using StoreRun::StoreRun;
    void all();

private:
    void revive();
};

void CountReportReviveRun::all() {
    setUp();
    trace("files");
    firstStore();
    trace("first store");
    wandererCount();
    locationReport();
    revive();
    trace("revive");
    locationReport();
    finish();
}

void CountReportReviveRun::revive() {
    Revival revived;
    {
        PlanetStore store(game_);
        revived = reviveAll(store);
    }
    if (!s_.planetPresent) {
        FUZZ_CHECK(revived.result.problem == "TWPLAN.DAT: No such file or directory", "reviveAll without TWPLAN.DAT");
        checkNoWrites("revive refused");
        checkUnchanged(expected(), "revive refused");
        return;
    }
    const Bytes planetBefore = *planetFile_;
    Bytes want = planetBefore;
    int count = 0;
    for (std::int32_t slot = 1; slot < count_; ++slot) {
        std::uint8_t* record = want.data() + static_cast<std::size_t>(slot) * kRecord;
        if (carriesTheMarker(want, slot) && record[62] == 0 && record[123] == 0) {
            record[123] = 1;
            ++count;
        }
    }
    FUZZ_CHECK(revived.result.isDone() && revived.revived == count,
               "reviveAll gave " + (revived.result.isDone() ? str(revived.revived) : revived.result.problem) +
                   ", expected " + str(count));
    planetFile_ = want;
    checkWritesWithinChanges(planetBefore, *regenFile_, "revive");
    checkNoLockHeld("revive");
    checkUnchanged(expected(), "revive");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return runStoreInput<CountReportReviveRun>(data, size);
}
