#include "rules/wanderer_listing.h"

#include <vector>

#include "rules/report_file.h"
#include "rules/status_texts.h"
#include "rules/store_result.h"

namespace orbitrant {

WandererCount countWanderers(PlanetStore& store) {
    int count = 0;
    const StoreStatus status = !store.isOpen() ? store.openStatus()
                                               : store.withAllRecords(LockKind::shared, [&](RecordSession& session) {
                                                     return session.forEachWanderer(
                                                         WandererFilter::existing, SettingsReading::skipped,
                                                         [&](Slot, const RecordPair&) { ++count; });
                                                 });
    WandererCount counted;
    if (status == StoreStatus::done) {
        counted.shown = count;
    } else if (status == StoreStatus::planetFileMissing) {
        counted.shown = 0;
        counted.result = Result::with(Outcome::failed, {texts::noPlanetFileIn(store.files().directoryName())},
                                      explain(store, status));
    } else {
        counted.result = failureOf(store, status);
    }
    return counted;
}

namespace {

// The store's failure, with the problem line of a report written on its own.
Result reportFailure(const PlanetStore& store, StoreStatus status) {
    Result result = failureOf(store, status);
    result.problem = texts::reportAloneProblemLine(status, store.failureDetail(), store.files().directoryName());
    return result;
}

}  // namespace

WandererReport writeReport(PlanetStore& store) {
    WandererReport report;
    if (!store.isOpen()) {
        report.result = reportFailure(store, store.openStatus());
        return report;
    }
    const StoreStatus status = store.withAllRecords(LockKind::shared, [&](RecordSession& session) {
        std::vector<ReportRow> rows;
        const StoreStatus read = session.forEachWanderer(
            WandererFilter::existing, SettingsReading::skipped,
            [&](Slot, const RecordPair& pair) { rows.push_back({pair.planet.name(), pair.planet.sector}); });
        if (read != StoreStatus::done) return read;
        report.rows = static_cast<int>(rows.size());
        report.result = writeReportFile(store.files().access(), rows, session.planetFile());
        return StoreStatus::done;
    });
    if (status != StoreStatus::done) {
        report.rows.reset();
        report.result = reportFailure(store, status);
    } else if (!report.result.isDone()) {
        report.result.problem = texts::reportAloneProblemLine(report.result.problem);
    }
    return report;
}

std::string reportSummaryLine(int wanderers) {
    return "Listed " + std::to_string(wanderers) + (wanderers == 1 ? " wanderer" : " wanderers") +
           "; KESTRUM.RPT written.";
}

}  // namespace orbitrant
