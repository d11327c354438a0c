#include "rules/move_pass.h"

#include <vector>

#include "rules/random.h"
#include "rules/move_rules.h"
#include "rules/report_file.h"

namespace orbitrant {

MoveResult moveAllWanderers(PlanetStore& store, std::int16_t sectorCount) {
    MoveResult result;
    result.store = store.withAllRecords(LockKind::exclusive, [&](RecordSession& session) {
        std::vector<ReportRow> rows;
        StoreStatus written = StoreStatus::done;
        const StoreStatus read =
            session.forEachWanderer(WandererFilter::destroyedToo, true, [&](Slot slot, const RecordPair& before) {
                if (written != StoreStatus::done || !isMoved(before.planet, before.regen)) return;
                const auto sector = static_cast<std::int16_t>(randomBelow(sectorCount) + 1);
                RecordPair after = before;
                after.planet = moveWanderer(before.planet, before.regen, sector);
                written = session.change(slot, before, after);
                if (written != StoreStatus::done) return;
                ++result.moved;
                if (isRecreated(before.planet, before.regen)) ++result.recreated;
                rows.push_back({after.planet.name(), after.planet.sector});
            });
        if (read != StoreStatus::done) return read;
        if (written != StoreStatus::done) return written;
        // The report lists what is on file: the moves first.
        const StoreStatus flushed = session.flush();
        if (flushed != StoreStatus::done) return flushed;
        // Nor does it list moves that went into a file no longer under the name.
        const StoreStatus named = session.confirmPlanetFile();
        if (named != StoreStatus::done) return named;
        result.reportWritten =
            writeReportFile(store.files().access(), rows, session.planetFile(), &result.reportProblem);
        return StoreStatus::done;
    });
    return result;
}

}  // namespace orbitrant
