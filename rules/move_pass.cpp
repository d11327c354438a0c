#include "rules/move_pass.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/file_access.h"
#include "rules/move_rules.h"
#include "rules/random.h"
#include "rules/report_file.h"
#include "rules/status_texts.h"
#include "rules/store_result.h"
#include "store/game_config.h"
#include "store/game_files.h"
#include "store/records.h"
#include "store/regen_file.h"

namespace orbitrant {

namespace {

// The store's failure in the move's words.
Result passFailure(const PlanetStore& store, StoreStatus status) {
    const FailureDetail detail = store.failureDetail();
    return Result::with(outcomeOf(status), {texts::moveBoxLine(status, detail)},
                        texts::moveProblemLine(status, detail));
}

}  // namespace

MoveStart prepareMove(const GameFiles& game) {
    MoveStart start;
    // A directory without a planet file is no game directory: said first,
    // before anything else is looked at.
    const std::string planetName = resolveFileName(game.access(), "TWPLAN.DAT");
    if (!game.access().statusOf(planetName) && errno == ENOENT) {
        start.result = texts::noGameDirectory(game.directoryName());
        return start;
    }
    std::string sectorProblem;
    const std::optional<std::int16_t> sectorCount = readSectorCount(game, &sectorProblem);
    if (!sectorCount) {
        start.result = texts::noSectorCount(sectorProblem);
    } else if (*sectorCount < 1) {
        start.result = texts::badSectorCount(*sectorCount);
    } else {
        start.sectorCount = *sectorCount;
    }
    return start;
}

MoveTally moveAllWanderers(PlanetStore& store, std::int16_t sectorCount, Random& random) {
    MoveTally run;
    if (!store.isOpen()) {
        run.result = passFailure(store, store.openStatus());
        return run;
    }
    Result report;
    const StoreStatus status = store.withAllRecords(LockKind::exclusive, [&](RecordSession& session) {
        std::vector<ReportRow> rows;
        StoreStatus written = StoreStatus::done;
        const StoreStatus read = session.forEachWanderer(
            WandererFilter::destroyedToo, SettingsReading::read, [&](Slot slot, const RecordPair& before) {
                if (written != StoreStatus::done || !isMoved(before.planet, before.regen)) return;
                const auto sector = static_cast<std::int16_t>(random.below(sectorCount) + 1);
                RecordPair after = before;
                after.planet = moveWanderer(before.planet, before.regen, sector);
                written = session.change(slot, before, after);
                if (written != StoreStatus::done) return;
                ++run.moved;
                if (isRecreated(before.planet, before.regen)) ++run.recreated;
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
        // Under the exclusive lock no other run writes a report or rebuilds
        // the settings: their temporary files here are killed runs'.
        removeLeftReportFiles(store.files().access());
        removeLeftRebuildFiles(store.files().access());
        report = writeReportFile(store.files().access(), rows, session.planetFile());
        return StoreStatus::done;
    });
    if (status != StoreStatus::done) {
        // Nothing of a pass that did not finish is told as done.
        run.moved = 0;
        run.recreated = 0;
        run.result = passFailure(store, status);
        return run;
    }
    run.passDone = true;
    run.reportWritten = report.isDone();
    if (!run.reportWritten) run.result = texts::reportNotWrittenAfterMove(report);
    return run;
}

std::string summaryLine(const MoveTally& run) {
    return "Moved " + std::to_string(run.moved) + (run.moved == 1 ? " wanderer, " : " wanderers, ") +
           std::to_string(run.recreated) + " of them recreated; KESTRUM.RPT " +
           (run.reportWritten ? "written." : "not written.");
}

}  // namespace orbitrant
