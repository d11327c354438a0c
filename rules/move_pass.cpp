#include "rules/move_pass.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "rules/move_rules.h"
#include "rules/report_file.h"
#include "rules/status_texts.h"
#include "rules/store_result.h"
#include "store/game_config.h"
#include "store/planet_store.h"
#include "store/records.h"
#include "store/regen_file.h"

namespace orbitrant {

namespace {

// The store's failure in the move's words.
Result passFailure(const StoreFailure& failure) {
    return Result::with(outcomeOf(failure.status), {texts::moveBoxLine(failure)}, texts::moveProblemLine(failure));
}

// The sector count the move draws from, or why there is none it can use.
Result usableSectorCount(const GameFiles& game, std::int16_t& sectorCount) {
    const FileResult<std::int16_t> read = readSectorCount(game);
    if (!read) return texts::noSectorCount(read.failure());
    if (*read < 1) return texts::badSectorCount(*read);
    sectorCount = *read;
    return Result::ok();
}

}  // namespace

MoveTally moveAllWanderers(const GameFiles& game, Random& random) {
    MoveTally run;
    // The store makes sure of ZORVELIX.DAT, and mends what killed runs left,
    // under the pass's lock: nothing is touched before the sector count is
    // known to serve.
    PlanetStore store(game, StoreUse::change, StorePreparation::underFirstLock);
    // A directory without a planet file is no game directory: said first.
    if (store.openStatus() == StoreStatus::planetFileMissing) {
        run.result = texts::noGameDirectory(game.directoryName());
        return run;
    }
    std::int16_t sectorCount = 0;
    if (const Result counted = usableSectorCount(game, sectorCount); !counted.isDone()) {
        run.result = counted;
        return run;
    }
    if (!store.isOpen()) {
        run.result = passFailure(*store.openFailure());
        return run;
    }

    std::vector<ReportRow> rows;
    Result report;
    bool reportTried = false;
    const StoreResult<> passed = store.withAllRecords(
        LockKind::exclusive,
        [&](RecordSession& session) -> StoreResult<> {
            rows.reserve(static_cast<std::size_t>(session.slotCount()));
            StoreResult<> written;
            const StoreResult<> read = session.forEachWanderer(
                WandererFilter::destroyedToo, RegenReading::read, [&](Slot slot, const RecordPair& before) {
                    if (!written || !isMoved(before.planet, before.regen)) return;
                    const auto sector = static_cast<std::int16_t>(random.below(sectorCount) + 1);
                    const RecordPair after{moveWanderer(before.planet, before.regen, sector), before.regen};
                    written = session.change(slot, before, after);
                    if (!written) return;
                    ++run.moved;
                    if (isRecreated(before.planet, before.regen)) ++run.recreated;
                    rows.push_back({after.planet.name(), after.planet.sector});
                });
            return !read ? read : written;
        },
        // The report lists what is on file: the moves, once written.
        [&](const FileStatus& planetFile) {
            // Under the exclusive lock no other run writes a report or
            // rebuilds the settings: their temporary files here are killed
            // runs', found in one listing.
            const std::vector<std::string> names = game.access().listDirectory("").valueOr({});
            removeLeftReportFiles(game.access(), names);
            removeLeftRebuildFiles(game.access(), names);
            report = writeReportFile(game.access(), rows, planetFile);
            reportTried = true;
        });
    run.notices = store.takeNotices();
    if (!passed) {
        // Nothing of a pass that did not finish is told as done.
        run.moved = 0;
        run.recreated = 0;
        run.result = passFailure(passed.failure());
        // A pass that failed after its writes (their sync, the planet file
        // replaced under its name) may have written the report from them.
        if (reportTried && report.isDone()) run.result.problem += texts::reportOfAFailedMove();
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
