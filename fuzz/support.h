#pragma once
// What the fuzz targets share: a scratch directory to work in, file helpers,
// a failure macro that stops the run with a message, and small reference
// models (list-file names, line entry) written from the rules the program
// follows, independent of its code.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace orbitrant {

using Bytes = std::vector<std::uint8_t>;

// Prints the failed condition and what it was about, then aborts, so that
// libFuzzer records the input.
[[noreturn]] void fuzzFailure(const char* file, int line, const char* condition, const std::string& what);

#define FUZZ_CHECK(condition, what)                                       \
    do {                                                                  \
        if (!(condition)) {                                               \
            fuzzFailure(__FILE__, __LINE__, #condition, (what));         \
        }                                                                 \
    } while (false)

// The data files are opened by fixed names in the current directory, so each
// input is run in one fresh directory of the process (under /dev/shm when it
// exists, so that fsync costs nothing), removed at exit. A Visit makes it the
// current directory, empty, for the input, and goes back to the directory
// libFuzzer started in afterwards (and before a failed check aborts), so that
// libFuzzer's relative paths keep working.
class ScratchDirectory {
public:
    static ScratchDirectory& instance();
    const std::string& path() const { return path_; }
    const std::string& home() const { return home_; }
    void clear();

    class Visit {
    public:
        Visit();
        ~Visit();
        Visit(const Visit&) = delete;
        Visit& operator=(const Visit&) = delete;
    };

private:
    ScratchDirectory();
    std::string path_;
    std::string home_;
};

void writeFile(const std::string& name, const Bytes& bytes);
// The file of the current directory whose name equals `upperName` without
// regard to letter case; empty when there is none.
std::optional<Bytes> readFileIgnoringCase(std::string_view upperName);
// The names in the current directory.
std::vector<std::string> directoryNames();
std::string upperCased(std::string_view text);

// The names a list file gives, one per line: the text is cut at the first
// byte 26, carriage returns are dropped, each line (a last line without line
// feed included, an empty rest after the last line feed not) gives one name:
// its text up to a zero byte, converted from UTF-8 to code page 437 when it
// is well-formed UTF-8 with a character beyond ASCII (a byte order mark at
// the start of the file dropped), cut to 41 characters.
std::vector<std::string> referenceListNames(const Bytes& content);

// A console platform for fuzzing: like the tests' ScriptedPlatform (tests/
// support/scripted_platform.h) it hands out queued keys, then ESC, Enter,
// ESC and y in turn, and aborts when a program loop reads on without end; unlike it, it keeps no
// copy of the screen per key, which would cost 16 KB for every key read.
class FuzzPlatform final : public ConsolePlatform {
public:
    // Queued codes are read as a PC keyboard gives them, so that a fuzz
    // input reaches every key: a byte is an ordinary key, 0 followed by a
    // scan code an extended key.
    void queueKey(int code) { keys_.push_back(code); }
    void queueText(std::string_view text);
    std::size_t pendingKeys() const { return keys_.size() - next_; }
    int exhaustedReads() const { return exhaustedReads_; }
    // How often `text` stands in the text inserted through the console
    // stream (only while notes are kept: they cost a copy of every text).
    void keepNotes() { keepNotes_ = true; }
    std::size_t notedCount(std::string_view text) const;
    // The one-line problem reports for the operator.
    const std::vector<std::string>& problems() const { return problems_; }

    void present(const ScreenCells&, int, int) override {}
    Key readKey() override;
    void bell() override { ++bells_; }
    int bells() const { return bells_; }
    void toneOn(int) override {}
    void toneOff() override {}
    void wait(int) override {}
    void noteText(std::string_view text) override;
    void problem(Severity, std::string_view line) override { problems_.emplace_back(line); }

private:
    int nextCode();

    std::vector<int> keys_;
    std::size_t next_ = 0;
    int exhaustedReads_ = 0;
    int bells_ = 0;
    bool keepNotes_ = false;
    std::vector<std::string> notes_;
    std::vector<std::string> problems_;
};

// Attaches a fresh FuzzPlatform to console() and resets the console model
// for the lifetime of the object, as ScriptedConsole does.
class FuzzConsole {
public:
    FuzzConsole();
    ~FuzzConsole();
    FuzzConsole(const FuzzConsole&) = delete;
    FuzzConsole& operator=(const FuzzConsole&) = delete;

    FuzzPlatform platform;
    Console console;
};

// Keys as a FuzzPlatform hands them out: the queued codes, then ESC and
// Enter in turn.
class KeyScript {
public:
    explicit KeyScript(std::vector<int> keys) : keys_(std::move(keys)) {}
    int next();
    std::size_t remaining() const { return keys_.size() - position_; }

private:
    std::vector<int> keys_;
    std::size_t position_ = 0;
    int exhausted_ = 0;
};

// Line entry: Enter ends the line; Backspace (8) and the Left arrow (0, 75)
// take back the last byte; other extended keys are dropped whole; every
// other code is taken while fewer than capacity - 1 bytes are held.
std::string referenceReadLine(KeyScript& keys, int capacity);

// Number entry: as line entry, but ESC (27) cancels it (its text empty), and
// a code past `width` characters is not taken and rings the bell; the entry
// is cut short from then until a take-back, unless it was cancelled.
struct ReferenceEntry {
    std::string text;
    bool cancelled = false;
    int bells = 0;
    bool cutShort = false;
};
ReferenceEntry referenceReadEntry(KeyScript& keys, int width);

}  // namespace orbitrant
