#pragma once
// The operations of the menu and of the unattended command, each with the
// keys its operator types and what it shows when it succeeds, and one way to
// run any of them on the scripted console: what the operator saw, what the
// operation answered and what the data files hold afterwards.
//
// The keys are written for a game with at least two wanderers, three free
// slots and a list file NAMES.TXT of three names or more.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "support/scripted_platform.h"
#include "rules/random.h"
#include "support/game_dir.h"

namespace orbitrant {

namespace operation_catalogue {

// What lies in the directory after a run; a missing file is nullopt.
struct DataFiles {
    Bytes planets;
    std::optional<Bytes> regen;
    std::optional<Bytes> backup;
    std::optional<Bytes> report;
};

DataFiles readGame(const GameDirectory& dir);

struct Operation {
    const char* name;
    void (*queueKeys)(ScriptedPlatform&);
    // Runs the operation on the console; its result where it has one (else 0).
    int (*run)(Console&, const orbitrant::GameFiles&, Random&);
    // Shown on success; never shown when the operation's writes failed.
    // Empty: the operation has no success message of its own.
    const char* successText;
    bool writesReport;
    enum class Form { interactive, unattendedMove, silentReport } form;
    // The operator's keys edit settings on a form: after a failure that the
    // form showed, the keys that follow may edit the record then on it.
    bool keysEditTheForm = false;
    // It only reads the planets (the report): TWPLAN.DAT is opened for
    // reading alone, and ZORVELIX.DAT not at all.
    bool onlyReads = false;
};

extern const Operation kMoveKeyF;
extern const Operation kMoveUnattended;
extern const Operation kCreateOne;
extern const Operation kCreateBatch;
extern const Operation kEditEsc;
extern const Operation kEditPlus;
extern const Operation kEditMinus;
extern const Operation kEditDelete;
extern const Operation kEditDefaults;
extern const Operation kReportKeyG;
extern const Operation kReportSilent;
extern const Operation kRevive;

// Every operation above.
const std::vector<const Operation*>& allOperations();

// What the operator saw and what the operation answered.
struct RunResult {
    int status = 0;
    std::vector<ScreenCells> screens;  // at each key read, and the last shown
    std::vector<ScreenCells> screensShown;  // every screen shown, in order
    std::vector<std::string> notes;
    std::vector<std::string> problems;
    DataFiles files;
};

// Runs `operation` in `dir` (already laid out), on its files or on `files`
// (the directory's files through a faulty access, say).
RunResult runOperation(const GameDirectory& dir, const Operation& operation);
RunResult runOperation(const GameDirectory& dir, const Operation& operation, const orbitrant::GameFiles& files);

// Some screen of the run shows `text` on one of its rows.
bool anyScreenShows(const RunResult& result, std::string_view text);
// The program's ways of saying that something could not be done.
bool toldOfFailure(const RunResult& result);

}  // namespace operation_catalogue

}  // namespace orbitrant
