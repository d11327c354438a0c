// The operations and how a test runs them.

#include "operation_catalogue.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "app/exit_status.h"
#include "screens/menu.h"
#include "screens/revive_screen.h"
#include "console/keys.h"
#include "rules/random.h"
#include "screens/regen_editor.h"
#include "screens/location_report.h"
#include "screens/move_screen.h"
#include "screens/wanderer_creator.h"

namespace orbitrant {

namespace operation_catalogue {

namespace {

// A regular file's bytes; nullopt for a missing file or a directory.
std::optional<Bytes> fileIfAny(const GameDirectory& dir, const std::string& name) {
    // The error_code overload reports a missing path as false instead of throwing, so readFile is
    // reached only for a regular file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(dir.at(name), error)) return std::nullopt;
    return dir.readFile(name);
}

// For operations given no keys: runOperation calls queueKeys without a null check, so the pointer
// must lead somewhere.
void noKeys(ScriptedPlatform&) {}

// createWanderer hands nothing on here, so the 0 does not tell success from failure; a test has to
// look at the screen text and the files.
int createOne(Console& console, const orbitrant::GameFiles& game, Random& random) {
    WandererCreator creator(console, game, random);
    creator.createWanderer(CreationMode::one);
    return 0;
}

int createBatch(Console& console, const orbitrant::GameFiles& game, Random& random) {
    WandererCreator creator(console, game, random);
    creator.createWanderer(CreationMode::batch);
    return 0;
}

// The unnamed Random is there only so that the function fits Operation::run.
int editWanderers(Console& console, const orbitrant::GameFiles& game, Random&) {
    RegenEditor editor(console, game);
    editor.editRegeneration(EditorMode::perWanderer);
    return 0;
}

int editDefaults(Console& console, const orbitrant::GameFiles& game, Random&) {
    RegenEditor editor(console, game);
    editor.editRegeneration(EditorMode::defaults);
    return 0;
}

// 1 when the report was written, else 0.
int reportWritten(Outcome outcome) { return outcome == Outcome::done ? 1 : 0; }

constexpr Key kEsc = keys::escape;
constexpr Key kEnter = keys::enter;

// The cells lie row after row, so row 2, column 5 (both from 0) is cell 2 * kScreenColumns + 5.
// The match is case-sensitive, and an empty text is found on the first row.
bool screenShows(const ScreenCells& cells, std::string_view text) {
    for (int row = 0; row < kScreenRows; ++row) {
        std::string line;
        for (int column = 0; column < kScreenColumns; ++column) {
            line.push_back(static_cast<char>(cells[static_cast<std::size_t>(row * kScreenColumns + column)].character));
        }
        // Each row is searched by itself, so a text that wraps onto the next row is not found.
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

// The same for each run, so that two runs of an operation over equal files start from the same
// random state and can be compared.
constexpr std::uint16_t kSeed = 4242;

// Keeps the screen shown during each pause too (the deletion's box), and
// every screen shown while no key was awaited (a wait for a lock).
class WatchingPlatform final : public ScriptedPlatform {
public:
    void wait(int milliseconds) override {
        // Copied before the pause is passed on, so it is the screen standing as the pause begins.
        screensAtWaits.push_back(lastPresented);
        ScriptedPlatform::wait(milliseconds);
    }
    void present(const ScreenCells& cells, int column, int row) override {
        ScriptedPlatform::present(cells, column, row);
        screensShown.push_back(cells);
    }
    std::vector<ScreenCells> screensAtWaits;
    std::vector<ScreenCells> screensShown;
};

}  // namespace

// A missing TWPLAN.DAT comes back as empty bytes, the same as an empty file; the other three files
// keep nullopt apart from empty.
DataFiles readGame(const GameDirectory& dir) {
    return DataFiles{fileIfAny(dir, "TWPLAN.DAT").value_or(Bytes{}), fileIfAny(dir, "ZORVELIX.DAT"),
                     fileIfAny(dir, "ZORVELIX.BAK"), fileIfAny(dir, "KESTRUM.RPT")};
}

const Operation kMoveKeyF{"MoveKeyF", noKeys, [](Console& c, const orbitrant::GameFiles& g, Random& r) { return exitStatusOf(moveWanderers(c, g, r, MoveForm::interactive).result.outcome); }, "Done.", true,
                          Operation::Form::interactive};
// The empty success text must not be searched for: anyScreenShows would find it on the first
// screen.
const Operation kMoveUnattended{"MoveUnattended", noKeys, [](Console& c, const orbitrant::GameFiles& g, Random& r) { return exitStatusOf(moveWanderers(c, g, r, MoveForm::unattended).result.outcome); }, "", true,
                                Operation::Form::unattendedMove};
const Operation kCreateOne{"CreateOne", noKeys, createOne, "Wanderer Created.", false,
                           Operation::Form::interactive};
// Three wanderers named from NAMES.TXT.
const Operation kCreateBatch{"CreateBatch",
                             [](ScriptedPlatform& p) {
                                 // The count typed here has to agree with the "3" in the success
                                 // text below. "Y" is a single key with no Enter after it, unlike
                                 // the count and the file name.
                                 p.queueText("3");
                                 p.queueKeys({kEnter});
                                 p.queueText("Y");
                                 p.queueText("NAMES.TXT");
                                 p.queueKeys({kEnter});
                             },
                             createBatch, "3 planets created.", false, Operation::Form::interactive};
// The first wanderer: revive toggled and ore amount 77, then ESC.
const Operation kEditEsc{"EditorEsc",
                         [](ScriptedPlatform& p) {
                             // "A" toggles revive, "C" goes to the ore amount, and 77 is ended by
                             // Enter before ESC leaves the form.
                             p.queueText("AC77");
                             p.queueKeys({kEnter, kEsc});
                         },
                         editWanderers, "", false, Operation::Form::interactive, true};
// The first wanderer changed and written by "+", the second written back
// unchanged by ESC.
const Operation kEditPlus{"EditorPlus",
                          [](ScriptedPlatform& p) {
                              p.queueText("A+");
                              p.queueKeys({kEsc});
                          },
                          editWanderers, "", false, Operation::Form::interactive, true};
// The second wanderer changed and written by "-"; the first written
// unchanged by "+" and again by ESC.
const Operation kEditMinus{"EditorMinus",
                           [](ScriptedPlatform& p) {
                               // "+" moves on to the second wanderer, "B" edits it, and "-" writes
                               // it and steps back to the first, where ESC ends the run.
                               p.queueText("+B-");
                               p.queueKeys({kEsc});
                           },
                           editWanderers, "", false, Operation::Form::interactive, true};
// The first wanderer deleted (the question answered y), then ESC on the
// second.
const Operation kEditDelete{"EditorDelete",
                            [](ScriptedPlatform& p) {
                                // DEL is an extended key and not a character, so it is queued by
                                // itself ahead of the typed answer.
                                p.queueKey(ExtendedKey::deleteKey);
                                p.queueText("y");
                                p.queueKeys({kEsc});
                            },
                            editWanderers, "Planet deleted.", false, Operation::Form::interactive, true};
const Operation kEditDefaults{"EditorDefaultsEsc",
                              [](ScriptedPlatform& p) {
                                  p.queueText("BH123");
                                  p.queueKeys({kEnter, kEsc});
                              },
                              editDefaults, "", false, Operation::Form::interactive, true};
// The status is 1 for a written report, so 0 means failure here, unlike the create, edit and
// revive operations, which return 0 regardless. writesReport and onlyReads are both true: the
// planets are only read, while the report is written.
const Operation kReportKeyG{"ReportKeyG", noKeys, [](Console& c, const orbitrant::GameFiles& g, Random&) { return reportWritten(writeLocationReport(c, g, ReportForm::interactive).outcome); }, "Done.", true,
                            Operation::Form::interactive, false, true};
const Operation kReportSilent{"ReportSilent", noKeys, [](Console& c, const orbitrant::GameFiles& g, Random&) { return reportWritten(writeLocationReport(c, g, ReportForm::silent).outcome); }, "", true,
                              Operation::Form::silentReport, false, true};
const Operation kRevive{"Revive", noKeys,
                        [](Console& c, const orbitrant::GameFiles& g, Random&) {
                            reviveWanderers(c, g);
                            return 0;
                        },
                        "Destroyed planets have been revived.", false, Operation::Form::interactive};

// A new operation has to be added here as well as declared in the header, or tests that go through
// this list pass it by.
const std::vector<const Operation*>& allOperations() {
    static const std::vector<const Operation*> operations = {
        &kMoveKeyF, &kMoveUnattended, &kCreateOne, &kCreateBatch,  &kEditEsc,   &kEditPlus,
        &kEditMinus, &kEditDelete,    &kEditDefaults, &kReportKeyG, &kReportSilent, &kRevive};
    return operations;
}

RunResult runOperation(const GameDirectory& dir, const Operation& operation) {
    return runOperation(dir, operation, dir.files());
}

// `files` must refer to the same directory as `dir`: the operation works through `files`, but the
// result is read straight from `dir`, past any faulty access.
RunResult runOperation(const GameDirectory& dir, const Operation& operation, const orbitrant::GameFiles& files) {
    RunResult result;
    {
        // Declared before the console, which holds a pointer to it, so that it is destroyed after
        // the console even if the operation throws.
        WatchingPlatform platform;
        Console console;
        // Reset while no platform is attached, so the reset cannot add a screen to screensShown.
        console.reset(0x07, 1, 1);
        console.attach(&platform);
        operation.queueKeys(platform);
        Random random(kSeed);
        result.status = operation.run(console, files, random);
        console.attach(nullptr);
        // Not in order of time: two keys and one pause give key, key, pause, last screen. Use
        // screensShown where the order matters.
        result.screens = platform.screensAtKeys;
        result.screens.insert(result.screens.end(), platform.screensAtWaits.begin(), platform.screensAtWaits.end());
        result.screensShown = std::move(platform.screensShown);
        result.screens.push_back(platform.lastPresented);
        result.notes = platform.notes;
        result.problems = platform.problems;
    }
    // Read once the console and platform are gone, so this is what the finished run left behind.
    result.files = readGame(dir);
    return result;
}

// Searches `screens` only; a screen that was replaced before any key read or pause is found in
// screensShown alone.
bool anyScreenShows(const RunResult& result, std::string_view text) {
    for (const ScreenCells& cells : result.screens) {
        if (screenShows(cells, text)) return true;
    }
    return false;
}

// Goes by fragments of the messages, so "The game files are busy; try again." counts through
// "busy". A failure message with new wording needs its fragment added here, one short enough not
// to be split between rows.
bool toldOfFailure(const RunResult& result) {
    for (std::string_view text :
         {"Could not", "Cannot", "not found", "No sector count", "no longer", "busy", "read-only"}) {
        if (anyScreenShows(result, text)) return true;
    }
    return false;
}

}  // namespace operation_catalogue

}  // namespace orbitrant
