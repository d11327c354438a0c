/*
 * Counts the existing wanderers and writes the report that lists them, both by walking the records
 * under a shared lock. A store that did not open is answered from its openFailure() before a lock
 * is asked for. writeReport() keeps two answers apart: whether the planets could be read, and
 * whether the report file was then written.
 */
#include "rules/wanderer_listing.h"

#include <vector>

#include "rules/report_file.h"
#include "rules/status_texts.h"
#include "rules/store_result.h"

namespace orbitrant {

WandererCount countWanderers(PlanetStore& store) {
    int count = 0;
    const StoreResult<> counting = !store.isOpen()
                                       ? StoreResult<>(*store.openFailure())
                                       : store.withAllRecords(LockKind::shared, [&](RecordSession& session) {
                                             return session.forEachWanderer(WandererFilter::existing,
                                                                            RegenReading::skipped,
                                                                            [&](Slot, const RecordPair&) { ++count; });
                                         });
    WandererCount counted;
    if (counting) {
        // A walk that failed may have counted some records already, so the count is used only
        // after success.
        counted.shown = count;
    } else if (counting.status() == StoreStatus::planetFileMissing) {
        counted.shown = 0;
        counted.result = Result::with(Outcome::failed, {texts::noPlanetFileIn(store.files().directoryName())},
                                      explain(counting.failure()));
    } else {
        counted.result = failureOf(counting.failure());
    }
    return counted;
}

namespace {

// The store's failure, with the problem line of a report written on its own.
Result reportFailure(const PlanetStore& store, const StoreFailure& failure) {
    Result result = failureOf(failure);
    // The screen line stays failureOf()'s; only the problem line is replaced.
    result.problem = texts::reportAloneProblemLine(failure, store.files().directoryName());
    return result;
}

}  // namespace

WandererReport writeReport(PlanetStore& store) {
    WandererReport report;
    if (!store.isOpen()) {
        report.result = reportFailure(store, *store.openFailure());
        return report;
    }
    const StoreResult<> listed = store.withAllRecords(LockKind::shared, [&](RecordSession& session) -> StoreResult<> {
        std::vector<ReportRow> rows;
        const StoreResult<> read = session.forEachWanderer(
            WandererFilter::existing, RegenReading::skipped,
            [&](Slot, const RecordPair& pair) { rows.push_back({pair.planet.name(), pair.planet.sector}); });
        if (!read) return read;
        report.rows = static_cast<int>(rows.size());
        // Called inside the lambda so that the lock still holds while the file is written. Its
        // failure goes into report.result, not into the lambda's return value, so the row count
        // survives it.
        report.result = writeReportFile(store.files().access(), rows, session.planetFile());
        return {};
    });
    if (!listed) {
        // Clears a count that the lambda may have set before the store's failure came back.
        report.rows.reset();
        report.result = reportFailure(store, listed.failure());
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
