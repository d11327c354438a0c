#include "rules/wanderer_listing.h"

#include <vector>

#include "rules/report_file.h"

namespace orbitrant {

StoreResult<int> countWanderers(PlanetStore& store) {
    int count = 0;
    const StoreStatus status = store.withAllRecords(LockKind::shared, [&](RecordSession& session) {
        return session.forEachWanderer(WandererFilter::existing, false, [&](Slot, const RecordPair&) { ++count; });
    });
    if (status != StoreStatus::done) return status;
    return count;
}

ReportResult writeReport(PlanetStore& store) {
    ReportResult result;
    result.store = store.withAllRecords(LockKind::shared, [&](RecordSession& session) {
        std::vector<ReportRow> rows;
        const StoreStatus read =
            session.forEachWanderer(WandererFilter::existing, false, [&](Slot, const RecordPair& pair) {
                rows.push_back({pair.planet.name(), pair.planet.sector});
            });
        if (read != StoreStatus::done) return read;
        result.rows = static_cast<int>(rows.size());
        result.written = writeReportFile(store.files().access(), rows, session.planetFile(), &result.problem);
        return StoreStatus::done;
    });
    return result;
}

}  // namespace orbitrant
