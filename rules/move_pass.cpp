#include "rules/move_pass.h"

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
Result passFailure(const StoreFailure& failure) {
    return Result::with(outcomeOf(failure.status), {texts::moveBoxLine(failure)}, texts::moveProblemLine(failure));
}

}  // namespace

MoveStart prepareMove(const GameFiles& game) {
    MoveStart start;
    // A directory without a planet file is no game directory: said first,
    // before anything else is looked at.
    const std::string planetName = resolveFileName(game.access(), "TWPLAN.DAT");
    if (const FileResult<FileStatus> planets = game.access().statusOf(planetName);
        !planets && planets.failure().is(FailureKind::notFound)) {
        start.result = texts::noGameDirectory(game.directoryName());
        return start;
    }
    const FileResult<std::int16_t> sectorCount = readSectorCount(game);
    if (!sectorCount) {
        start.result = texts::noSectorCount(sectorCount.failure());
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
        run.result = passFailure(*store.openFailure());
        return run;
    }
    Result report;
    const StoreResult<> passed = store.withAllRecords(LockKind::exclusive, [&](RecordSession& session) -> StoreResult<> {
        std::vector<ReportRow> rows;
        StoreResult<> written;
        const StoreResult<> read = session.forEachWanderer(
            WandererFilter::destroyedToo, SettingsReading::read, [&](Slot slot, const RecordPair& before) {
                if (!written || !isMoved(before.planet, before.regen)) return;
                const auto sector = static_cast<std::int16_t>(random.below(sectorCount) + 1);
                RecordPair after = before;
                after.planet = moveWanderer(before.planet, before.regen, sector);
                written = session.change(slot, before, after);
                if (!written) return;
                ++run.moved;
                if (isRecreated(before.planet, before.regen)) ++run.recreated;
                rows.push_back({after.planet.name(), after.planet.sector});
            });
        if (!read) return read;
        if (!written) return written;
        // The report lists what is on file: the moves first.
        const StoreResult<> flushed = session.flush();
        if (!flushed) return flushed;
        // Nor does it list moves that went into a file no longer under the name.
        const StoreResult<> named = session.confirmPlanetFile();
        if (!named) return named;
        // Under the exclusive lock no other run writes a report or rebuilds
        // the settings: their temporary files here are killed runs'.
        removeLeftReportFiles(store.files().access());
        removeLeftRebuildFiles(store.files().access());
        report = writeReportFile(store.files().access(), rows, session.planetFile());
        return {};
    });
    if (!passed) {
        // Nothing of a pass that did not finish is told as done.
        run.moved = 0;
        run.recreated = 0;
        run.result = passFailure(passed.failure());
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
