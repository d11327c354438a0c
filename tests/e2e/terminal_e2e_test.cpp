// The real program in tmux: the terminal is always safe and always given
// back, whatever the way out, the size, the locale, the TERM or the names in
// the data files.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/test_names.h"

using namespace orbitrant;

namespace {

const std::string kShellLine = "shell line before the program";
const std::string kCrashSignalsToTheProgram =
    "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
    "handle_sigill=0:handle_abort=0\"; ";

// The pane's modes as tmux sees them: alternate screen, cursor shown, keypad
// (application keypad and cursor keys). A terminal given back shows "0 1 0 0".
std::string paneModes(const TmuxSession& session) {
    std::string modes = session.tmux("display-message -p -t " + session.target() +
                                     " '#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag}'");
    while (!modes.empty() && (modes.back() == '\n' || modes.back() == '\r')) modes.pop_back();
    return modes;
}

std::string paneTitle(const TmuxSession& session) {
    return session.tmux("display-message -p -t " + session.target() + " '#{pane_title}'");
}

// Polls until the whole screen equals `expected`; the last capture otherwise.
std::string waitForScreen(const TmuxSession& session, const std::string& expected, int timeoutMs = 5000) {
    std::string text;
    for (int waited = 0; waited <= timeoutMs; waited += 25) {
        text = session.screenText();
        if (text == expected) break;
        usleep(25000);
    }
    return text;
}

// The SGR parameters of every colour change (ESC [ ... m) in a
// capture-pane -e text.
std::vector<std::string> sgrParameters(const std::string& coloured) {
    std::vector<std::string> parameters;
    for (std::size_t at = coloured.find("\x1b["); at != std::string::npos; at = coloured.find("\x1b[", at + 1)) {
        const std::size_t end = coloured.find_first_not_of("0123456789;:", at + 2);
        if (end == std::string::npos || coloured[end] != 'm') continue;
        std::string parameter;
        for (std::size_t i = at + 2; i <= end; ++i) {
            if (coloured[i] == ';' || i == end) {
                parameters.push_back(parameter);
                parameter.clear();
            } else {
                parameter += coloured[i];
            }
        }
    }
    return parameters;
}

std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// `stty -a` without the window size ("rows N; columns M; "), which a test
// may change on purpose.
std::string modesOnly(std::string sttyOutput) {
    const std::size_t rows = sttyOutput.find("rows ");
    const std::size_t columns = sttyOutput.find("columns ", rows);
    const std::size_t end = columns == std::string::npos ? columns : sttyOutput.find("; ", columns);
    if (rows != std::string::npos && end != std::string::npos) sttyOutput.erase(rows, end + 2 - rows);
    return sttyOutput;
}

bool hasNonAscii(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    }
    return false;
}

class TerminalEndToEnd : public ::testing::Test {
protected:
    GameDirectory dir;

    void SetUp() override { writeSmallGame(dir, 2); }

    // The program, started so that its process id lands in orbitrant.pid.
    static std::string program() {
        return "sh -c 'echo $$ > orbitrant.pid; exec \"$0\"' " + shellQuote(programPath());
    }

    // A shell that survives Ctrl-C and Ctrl-\ (as an interactive one does),
    // prints a line, notes the terminal modes, runs the program, then notes
    // its exit status and the modes again. Sanitizer builds leave the crash
    // signals to the program's own handlers.
    static std::string shellAround(const std::string& environment = "") {
        return "ulimit -c 0; trap : INT QUIT; " + kCrashSignalsToTheProgram + "printf '" + kShellLine +
               "\\n'; stty -a > stty.before; " + environment + program() +
               "; echo \"exit status $?\"; stty -a > stty.after; echo 'modes noted'; sleep 60";
    }

    void signalProgram(int signal) const {
        const std::string pid = dir.readText("orbitrant.pid");
        ASSERT_FALSE(pid.empty());
        ASSERT_EQ(kill(static_cast<pid_t>(std::stoi(pid)), signal), 0);
    }

    // After the program has ended with `status`: the shell's screen is back,
    // with its modes, a visible cursor, no keypad mode and no colours.
    void expectTerminalGivenBack(const TmuxSession& session, int status) const {
        ASSERT_TRUE(session.waitFor("exit status " + std::to_string(status))) << session.screenText();
        ASSERT_TRUE(session.waitFor("modes noted")) << session.screenText();
        const std::string text = session.screenText();
        EXPECT_NE(text.find(kShellLine), std::string::npos) << text;
        EXPECT_EQ(text.find("Orbitrant"), std::string::npos) << text;
        EXPECT_EQ(text.find("Press a key"), std::string::npos) << text;
        EXPECT_EQ(paneModes(session), "0 1 0 0");
        EXPECT_EQ(modesOnly(dir.readText("stty.before")), modesOnly(dir.readText("stty.after")));
        EXPECT_FALSE(dir.readText("stty.before").empty());
        // The shell's lines after the program are written in plain colours.
        const std::string coloured = session.screenWithEscapes();
        EXPECT_EQ(coloured.find('\x1b'), std::string::npos) << coloured;
    }
};

// --- Every way out, from inside an operation's key wait --------------------

struct WayOutCase {
    const char* name;
    std::vector<const char*> keys;  // tmux keys that lead into the operation
    const char* shown;              // text that shows the operation waits
    int signal;                     // sent with kill(); 0: keys `exitKeys` instead
    const char* exitKeys;           // literal bytes typed to end the program
    int status;                     // the shell's $? afterwards
};

void PrintTo(const WayOutCase& c, std::ostream* out) { *out << c.name; }

class WayOutEndToEnd : public TerminalEndToEnd, public ::testing::WithParamInterface<WayOutCase> {};

TEST_P(WayOutEndToEnd, TheTerminalIsGivenBack) {
    const WayOutCase& c = GetParam();
    TmuxSession session(shellAround(), dir.path());
    ASSERT_TRUE(session.waitFor("Wanderers on file:2")) << session.screenText();
    EXPECT_EQ(paneModes(session), "1 1 0 0");
    for (const char* key : c.keys) session.sendKeys(key);
    ASSERT_TRUE(session.waitFor(c.shown)) << session.screenText();
    if (c.signal != 0) {
        signalProgram(c.signal);
    } else {
        session.sendText(c.exitKeys);
    }
    expectTerminalGivenBack(session, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    InsideOperations, WayOutEndToEnd,
    ::testing::Values(
        WayOutCase{"TermInReportBox", {"g"}, "Press a key...", SIGTERM, "", 128 + SIGTERM},
        WayOutCase{"HupInEditor", {"d"}, "Next Wanderer", SIGHUP, "", 128 + SIGHUP},
        WayOutCase{"QuitInDefaultsEntry", {"c", "c", "1", "2"}, "Ore: 12", SIGQUIT, "", 128 + SIGQUIT},
        WayOutCase{"IntInBatchCount", {"b"}, "Create how many ->", SIGINT, "", 128 + SIGINT},
        WayOutCase{"AbrtInReportBox", {"g"}, "Press a key...", SIGABRT, "", 128 + SIGABRT},
        WayOutCase{"SegvInEditor", {"d"}, "Next Wanderer", SIGSEGV, "", 128 + SIGSEGV},
        WayOutCase{"BusInDefaults", {"c"}, "Default Regeneration Setup", SIGBUS, "", 128 + SIGBUS},
        WayOutCase{"FpeInReviveBox", {"e"}, "Destroyed planets have been revived.", SIGFPE, "", 128 + SIGFPE},
        WayOutCase{"IllInCreation", {"a"}, "Wanderer Created.", SIGILL, "", 128 + SIGILL},
        WayOutCase{"CtrlCInEditor", {"d"}, "Next Wanderer", 0, "\x03", 128 + SIGINT},
        WayOutCase{"CtrlBackslashInHelp", {"d", "F1"}, "Return to the main menu.", 0, "\x1c", 128 + SIGQUIT},
        WayOutCase{"CtrlCInFileNameEntry", {"b", "3", "Enter", "y"}, "Enter the name of the file ->", 0, "ab\x03",
                   128 + SIGINT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalEndToEnd, EscapeOutOfEveryLevelGivesTheTerminalBack) {
    TmuxSession session(shellAround(), dir.path());
    ASSERT_TRUE(session.waitFor("Wanderers on file:2")) << session.screenText();
    session.sendKeys("d");
    ASSERT_TRUE(session.waitFor("Next Wanderer")) << session.screenText();
    session.sendKeys("Escape");
    ASSERT_TRUE(session.waitForGone("Next Wanderer")) << session.screenText();
    session.sendKeys("Escape");
    expectTerminalGivenBack(session, 0);
}

// --- Suspend and resume ----------------------------------------------------

TEST_F(TerminalEndToEnd, CtrlZGivesTheTerminalBackAndFgRedrawsTheEditor) {
    // A shell with job control, so that Ctrl-Z stops the program and fg
    // brings it back; the shell waits for a line before fg.
    const std::string script = "set -m; printf '" + kShellLine + "\\n'; stty -a > stty.before; " + program() +
                               "; echo \"stopped status $?\"; stty -a > stty.stopped; echo 'modes noted'; read line; "
                               "fg; echo \"exit status $?\"; stty -a > stty.after; echo 'modes noted'; sleep 60";
    TmuxSession session("bash -c " + shellQuote(script), dir.path());
    ASSERT_TRUE(session.waitFor("Wanderers on file:2")) << session.screenText();
    session.sendKeys("d");
    ASSERT_TRUE(session.waitFor("Next Wanderer")) << session.screenText();
    session.sendKeys("h");
    session.sendText("42");  // halfway through an entry of the fighter amount
    ASSERT_TRUE(session.waitFor("Fighters: 42")) << session.screenText();
    const std::string editor = session.screenText();
    const auto [column, row] = session.settledCursor();

    session.sendKeys("C-z");
    ASSERT_TRUE(session.waitFor("stopped status 148")) << session.screenText();
    ASSERT_TRUE(session.waitFor("modes noted")) << session.screenText();
    EXPECT_NE(session.screenText().find(kShellLine), std::string::npos);
    EXPECT_EQ(session.screenText().find("Next Wanderer"), std::string::npos);
    EXPECT_EQ(paneModes(session), "0 1 0 0");
    EXPECT_EQ(dir.readText("stty.before"), dir.readText("stty.stopped"));

    session.sendKeys("Enter");  // the shell runs fg
    EXPECT_EQ(waitForScreen(session, editor), editor);
    EXPECT_EQ(paneModes(session), "1 1 0 0");
    EXPECT_TRUE(session.waitForCursor(column, row))
        << session.cursorColumn() << "," << session.cursorRow();
    // The entry goes on where it stood: 42 and 7 make 427.
    session.sendText("7");
    session.sendKeys("Enter");
    ASSERT_TRUE(session.waitFor("Fighters: 427")) << session.screenText();
    session.sendKeys("Escape");
    ASSERT_TRUE(session.waitForGone("Next Wanderer")) << session.screenText();
    session.sendKeys("Escape");
    ASSERT_TRUE(session.waitFor("exit status 0")) << session.screenText();
    ASSERT_TRUE(session.waitFor("exit status 0\nmodes noted")) << session.screenText();
    EXPECT_EQ(paneModes(session), "0 1 0 0");
    EXPECT_EQ(dir.readText("stty.before"), dir.readText("stty.after"));
}

// --- Sizes -----------------------------------------------------------------

struct ResizeCase {
    const char* name;
    std::vector<const char*> keys;  // into the operation
    const char* shown;
    int escapes;  // ESC presses that lead back to the menu
};

void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.name; }

class ResizeEndToEnd : public TerminalEndToEnd, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeEndToEnd, TheBoxIsRedrawnWholeAtEverySize) {
    const ResizeCase& c = GetParam();
    TmuxSession session(shellAround(), dir.path());
    ASSERT_TRUE(session.waitFor("Wanderers on file:2")) << session.screenText();
    for (const char* key : c.keys) session.sendKeys(key);
    ASSERT_TRUE(session.waitFor(c.shown)) << session.screenText();
    const std::string before = session.screenText();
    const auto [column, row] = session.settledCursor();

    // Too small: the request for more room and how to leave, nothing else.
    session.resize(70, 20);
    ASSERT_TRUE(session.waitFor("Please enlarge the terminal to 80x24 (now 70x20).")) << session.screenText();
    EXPECT_EQ(session.screenText(), "Please enlarge the terminal to 80x24 (now 70x20).\nESC ends the program.\n" +
                                        std::string(18, '\n'));

    // Back at 80x25 everything comes back, not only what changed since.
    session.resize(80, 25);
    EXPECT_EQ(waitForScreen(session, before), before);
    EXPECT_TRUE(session.waitForCursor(column, row))
        << session.cursorColumn() << "," << session.cursorRow();

    // Larger: the same 80x25 screen at the top left, the rest blank.
    session.resize(100, 30);
    const std::string larger = before + std::string(5, '\n');
    EXPECT_EQ(waitForScreen(session, larger), larger);
    EXPECT_TRUE(session.waitForCursor(column, row))
        << session.cursorColumn() << "," << session.cursorRow();

    // The operation goes on: its key wait ends on a key, the menu comes back.
    for (int i = 0; i < c.escapes; ++i) session.sendKeys("Escape");
    ASSERT_TRUE(session.waitForGone(c.shown)) << session.screenText();
    ASSERT_TRUE(session.waitFor("Select ([ESC] to Exit):")) << session.screenText();
    session.sendKeys("Escape");
    expectTerminalGivenBack(session, 0);
}

INSTANTIATE_TEST_SUITE_P(Boxes, ResizeEndToEnd,
                         ::testing::Values(ResizeCase{"ReportPressAKey", {"g"}, "Press a key...", 1},
                                           ResizeCase{"Editor", {"d"}, "Next Wanderer", 1},
                                           ResizeCase{"EditorHelp", {"d", "F1"}, "Return to the main menu.", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalEndToEnd, AResizeDuringALineEntryKeepsTheTypedText) {
    TmuxSession session(shellAround(), dir.path());
    ASSERT_TRUE(session.waitFor("Wanderers on file:2")) << session.screenText();
    session.sendKeys("c");
    ASSERT_TRUE(session.waitFor("Default Regeneration Setup")) << session.screenText();
    session.sendKeys("c");
    session.sendText("12");
    ASSERT_TRUE(session.waitFor("Ore: 12")) << session.screenText();
    session.resize(60, 15);
    ASSERT_TRUE(session.waitFor("Please enlarge the terminal to 80x24 (now 60x15).")) << session.screenText();
    session.resize(80, 25);
    ASSERT_TRUE(session.waitFor("Ore: 12")) << session.screenText();
    session.sendText("3");
    session.sendKeys("Enter");
    ASSERT_TRUE(session.waitFor("Ore: 123")) << session.screenText();
    EXPECT_NE(session.screenText().find("Select: "), std::string::npos);
    session.sendKeys("Escape");
    ASSERT_TRUE(session.waitForGone("Default Regeneration Setup")) << session.screenText();
    session.sendKeys("Escape");
    expectTerminalGivenBack(session, 0);
}

TEST_F(TerminalEndToEnd, ATooSmallTerminalAsksForRoomUntilItIsLargeEnough) {
    TmuxSession session(shellAround(), dir.path(), "xterm-256color", "C.UTF-8", 70, 20);
    ASSERT_TRUE(session.waitFor("Please enlarge the terminal to 80x24 (now 70x20).")) << session.screenText();
    EXPECT_EQ(session.screenText(), "Please enlarge the terminal to 80x24 (now 70x20).\nESC ends the program.\n" +
                                        std::string(18, '\n'));
    // Each size is named as it changes.
    session.resize(79, 25);
    ASSERT_TRUE(session.waitFor("Please enlarge the terminal to 80x24 (now 79x25).")) << session.screenText();
    session.resize(80, 23);
    ASSERT_TRUE(session.waitFor("Please enlarge the terminal to 80x24 (now 80x23).")) << session.screenText();
    session.resize(80, 24);
    ASSERT_TRUE(session.waitFor("Wanderers on file:2")) << session.screenText();
    EXPECT_EQ(session.screenText().find("Please enlarge"), std::string::npos);
    EXPECT_EQ(menuTitleOf(session), kMenuTitle);
    EXPECT_TRUE(session.waitForCursor(24, 13))
        << session.cursorColumn() << "," << session.cursorRow();
    session.sendKeys("Escape");
    expectTerminalGivenBack(session, 0);
}

TEST_F(TerminalEndToEnd, ALargerTerminalShowsTheScreenAtItsTopLeft) {
    std::string menu;
    {
        TmuxSession small(program(), dir.path());
        ASSERT_TRUE(small.waitFor("Wanderers on file:2")) << small.screenText();
        menu = small.screenText();
    }
    TmuxSession session(shellAround(), dir.path(), "xterm-256color", "C.UTF-8", 100, 30);
    ASSERT_TRUE(session.waitFor("Wanderers on file:2")) << session.screenText();
    const std::string larger = menu + std::string(5, '\n');
    EXPECT_EQ(waitForScreen(session, larger), larger);
    EXPECT_TRUE(session.waitForCursor(24, 13))
        << session.cursorColumn() << "," << session.cursorRow();
    session.sendKeys("g");
    ASSERT_TRUE(session.waitFor("Press a key...")) << session.screenText();
    EXPECT_EQ(columnsOf(rowOf(session, 5), 15, 49), "╔" + repeated("═", 33) + "╗");
    session.sendKeys("Space");
    EXPECT_EQ(waitForScreen(session, larger), larger);
    session.sendKeys("Escape");
    expectTerminalGivenBack(session, 0);
}

// --- Locales ---------------------------------------------------------------

struct LocaleCase {
    const char* name;
    const char* environment;  // put before the program
    bool utf8;
};

void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.name; }

class LocaleEndToEnd : public TerminalEndToEnd, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(LocaleEndToEnd, BoxesUseTheCharacterSetOfTheLocale) {
    const LocaleCase& c = GetParam();
    TmuxSession session(shellAround(std::string("env -u LANG -u LC_ALL -u LC_CTYPE ") + c.environment + " "),
                        dir.path());
    ASSERT_TRUE(session.waitFor("Wanderers on file:2")) << session.screenText();
    session.sendKeys("g");
    ASSERT_TRUE(session.waitFor("Press a key...")) << session.screenText();
    const std::string text = session.screenText();
    const std::string top = columnsOf(rowOf(session, 5), 15, 49);
    const std::string middle = columnsOf(rowOf(session, 6), 15, 49);
    const std::string bottom = columnsOf(rowOf(session, 9), 15, 49);
    const std::string rule = repeated(c.utf8 ? "═" : "=", 33);
    if (c.utf8) {
        EXPECT_EQ(top, "╔" + rule + "╗") << text;
        EXPECT_EQ(middle, "║ Creating file: KESTRUM.RPT      ║") << text;
        EXPECT_EQ(bottom, "╚" + rule + "╝") << text;
    } else {
        EXPECT_FALSE(hasNonAscii(text)) << text;
        EXPECT_EQ(top, "+" + rule + "+") << text;
        EXPECT_EQ(middle, "| Creating file: KESTRUM.RPT      |") << text;
        EXPECT_EQ(bottom, "+" + rule + "+") << text;
    }
    session.sendKeys("Space");
    ASSERT_TRUE(session.waitForGone("Press a key...")) << session.screenText();
    session.sendKeys("Escape");
    expectTerminalGivenBack(session, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleEndToEnd,
    ::testing::Values(LocaleCase{"LangC", "LANG=C", false}, LocaleCase{"LangAndLcAllC", "LANG=C LC_ALL=C", false},
                      LocaleCase{"LcAllCOverUtf8Lang", "LANG=C.UTF-8 LC_ALL=C", false},
                      LocaleCase{"Posix", "LANG=POSIX", false}, LocaleCase{"NoLocaleAtAll", "", false},
                      LocaleCase{"CUtf8", "LANG=C.UTF-8", true},
                      LocaleCase{"LcCtypeUtf8OverLangC", "LANG=C LC_CTYPE=C.UTF-8", true},
                      LocaleCase{"Utf8LocaleNotInstalled", "LANG=en_US.UTF-8", true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- TERM values -----------------------------------------------------------

struct TermCase {
    const char* term;
    const char* f1;  // the F1 key as that terminal sends it
};

void PrintTo(const TermCase& c, std::ostream* out) { *out << c.term; }

class TermEndToEnd : public TerminalEndToEnd, public ::testing::WithParamInterface<TermCase> {};

TEST_P(TermEndToEnd, TheMenuDrawsAndTheKeysWork) {
    const TermCase& c = GetParam();
    TmuxSession session(shellAround(), dir.path(), c.term);
    ASSERT_TRUE(session.waitFor("Wanderers on file:2")) << session.screenText();
    const std::string menu = session.screenText();
    EXPECT_EQ(menuTitleOf(session), kMenuTitle);
    EXPECT_EQ(columnsOf(rowOf(session, 10), 5, 22), "G) Location Report");
    EXPECT_TRUE(session.waitForCursor(24, 13))
        << session.cursorColumn() << "," << session.cursorRow();
    // F1 (both as tmux sends it and as the terminal itself would), F7 and F8
    // do nothing; the lower-case g after them writes the report.
    session.sendKeys("F1");
    session.sendText(c.f1);
    session.sendKeys("F7");
    session.sendKeys("F8");
    session.sendKeys("g");
    ASSERT_TRUE(session.waitFor("Press a key...")) << session.screenText();
    EXPECT_TRUE(dir.exists("KESTRUM.RPT"));
    session.sendKeys("Space");
    EXPECT_EQ(waitForScreen(session, menu), menu);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT").size(), 40u * 172u);
    EXPECT_EQ(planetAt(dir.readFile("TWPLAN.DAT"), 6).active, 0);  // no creation ran
    session.sendKeys("Escape");
    expectTerminalGivenBack(session, 0);
}

INSTANTIATE_TEST_SUITE_P(Terms, TermEndToEnd,
                         ::testing::Values(TermCase{"xterm-256color", "\x1bOP"}, TermCase{"screen", "\x1bOP"},
                                           TermCase{"tmux-256color", "\x1bOP"}, TermCase{"linux", "\x1b[[A"},
                                           TermCase{"vt100", "\x1bOP"}),
                         NamedBy<&TermCase::term>());

// --- Hostile names -----------------------------------------------------------

// A name built to take over a terminal if it were written raw: a title
// change, a screen clear, a colour, and line motion.
const std::string kHostileName = "\x1b]0;pwned\x07\x1b[2J\x1b[31mX\x0d\x0a\x08\x9b";
// The other control bytes, each shown as its glyph as well.
const std::string kControlName =
    "\x01\x02\x03\x04\x05\x06\x09\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f"
    "\x7f\x9b";
const std::string kControlGlyphs = "☺☻♥♦♣♠○♂♀♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂¢";

class HostileNameEndToEnd : public TerminalEndToEnd {
protected:
    void SetUp() override {
        std::vector<PlanetRecord> planets(40);
        planets[1] = makeGamePlanet("Terra", 1);
        planets[4] = makeWanderer(kHostileName, 17);
        planets[5] = makeWanderer(kControlName, 18);
        dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
        dir.writeFile("TWCFIG.DAT", configFileBytes(1000));
    }

    // Nothing of the names reached the terminal as a control sequence.
    void expectNoTakeOver(const TmuxSession& session, const std::string& title) const {
        EXPECT_EQ(paneTitle(session), title);
        EXPECT_EQ(menuTitleOf(session), kMenuTitle);
        EXPECT_EQ(columnsOf(rowOf(session, 4), 5, 24), "A) Create a Wanderer");
        const std::vector<std::string> colours = sgrParameters(session.screenWithEscapes());
        EXPECT_NE(std::find(colours.begin(), colours.end(), "35"), colours.end());  // the menu's magenta
        for (const std::string& colour : colours) {
            EXPECT_NE(colour, "31");  // red, a colour the program never uses
            EXPECT_NE(colour, "41");
        }
        EXPECT_EQ(paneModes(session), "1 1 0 0");
    }
};

TEST_F(HostileNameEndToEnd, TheEditorShowsNamesAsGlyphsAndTheReportHoldsThemRaw) {
    TmuxSession session(shellAround(), dir.path());
    ASSERT_TRUE(session.waitFor("Wanderers on file:2")) << session.screenText();
    const std::string title = paneTitle(session);
    ASSERT_NE(title.find_first_not_of('\n'), std::string::npos);
    session.sendKeys("d");
    ASSERT_TRUE(session.waitFor("Next Wanderer")) << session.screenText();
    // Every byte of the name is a glyph: the escapes show as arrows, the
    // bell, carriage return, line feed and backspace as their own symbols,
    // and none of them moves the cursor.
    EXPECT_EQ(columnsOf(rowOf(session, 7), 15, 64),
              "║ Name: ←]0;pwned•←[2J←[31mX♪◙◘¢" + std::string(17, ' ') + "║")
        << session.screenText();
    EXPECT_EQ(columnsOf(rowOf(session, 8), 15, 64), "║" + std::string(48, ' ') + "║") << session.screenText();
    expectNoTakeOver(session, title);

    session.sendKeys("+");
    ASSERT_TRUE(session.waitFor(kControlGlyphs)) << session.screenText();
    EXPECT_EQ(columnsOf(rowOf(session, 7), 15, 64),
              "║ Name: " + kControlGlyphs + std::string(12, ' ') + "║")
        << session.screenText();
    expectNoTakeOver(session, title);

    session.sendKeys("Escape");
    ASSERT_TRUE(session.waitForGone("Next Wanderer")) << session.screenText();
    session.sendKeys("g");
    ASSERT_TRUE(session.waitFor("Press a key...")) << session.screenText();
    expectNoTakeOver(session, title);
    const std::string report = dir.readText("KESTRUM.RPT");
    const auto row = [](const std::string& name, int sector) {
        const std::string number = std::to_string(sector);
        return name + std::string(41 - name.size(), ' ') + "   " + std::string(4 - number.size(), ' ') + number +
               "\r\n";
    };
    EXPECT_NE(report.find(row(kHostileName, 17) + row(kControlName, 18)), std::string::npos) << report;
    session.sendKeys("Space");
    ASSERT_TRUE(session.waitForGone("Press a key...")) << session.screenText();
    session.sendKeys("Escape");
    expectTerminalGivenBack(session, 0);
    EXPECT_EQ(paneTitle(session), title);
}

TEST_F(HostileNameEndToEnd, ATypedFileNameEchoesControlCharactersAsGlyphs) {
    TmuxSession session(shellAround(), dir.path());
    ASSERT_TRUE(session.waitFor("Wanderers on file:2")) << session.screenText();
    const std::string title = paneTitle(session);
    session.sendKeys("b");
    ASSERT_TRUE(session.waitFor("Create how many ->")) << session.screenText();
    session.sendText("1");
    session.sendKeys("Enter");
    ASSERT_TRUE(session.waitFor("(y/N)?")) << session.screenText();
    session.sendKeys("y");
    ASSERT_TRUE(session.waitFor("Enter the name of the file ->")) << session.screenText();
    // ESC ] 0 ; (a title change, as typed), then Ctrl-A, Ctrl-T, Ctrl-U, Tab.
    session.sendText("\x1b]0;pwn");
    session.sendKeys("C-a");
    session.sendKeys("C-t");
    session.sendKeys("C-u");
    session.sendKeys("Tab");
    ASSERT_TRUE(session.waitFor("Enter the name of the file ->←]0;pwn☺¶§○")) << session.screenText();
    expectNoTakeOver(session, title);
    session.sendKeys("Enter");
    // No such file: said with the name as typed, in glyphs too.
    ASSERT_TRUE(session.waitFor("Cannot open ←]0;pwn☺¶§○: No such file or directory.")) << session.screenText();
    expectNoTakeOver(session, title);
    session.sendKeys("Space");
    ASSERT_TRUE(session.waitForGone("Cannot open")) << session.screenText();
    ASSERT_TRUE(session.waitFor("Wanderers on file:2")) << session.screenText();
    expectNoTakeOver(session, title);
    session.sendKeys("Escape");
    expectTerminalGivenBack(session, 0);
}

}  // namespace
