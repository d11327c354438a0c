/*
 * Gives each fuzz input an empty working directory, a scripted keyboard and plain models of
 * expected results to compare with. The scratch directory is made on first use, which has to
 * happen in the starting directory, because that is when the way back is noted; each visit empties
 * it on entry and again on exit. A failed check returns to the starting directory, removes the
 * scratch directory and aborts. The models of line and number entry draw codes from a key script
 * that goes on after its last queued key, so their loops come to an end.
 */
#include "support.h"

#include "platform/posix/file_access.h"

#include "rules/cp437.h"
#include "platform/file_access.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace orbitrant {

// Inputs run in the scratch directory, and a sanitizer may stop the process
// there: unless told otherwise, libFuzzer is to write the input that did it to
// the directory it was started in.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        // 17 and 21 are the lengths of the option names with their equals sign, so any value after
        // them counts as a choice already made.
        if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0 ||
            std::strncmp((*argv)[i], "-exact_artifact_path=", 21) == 0) {
            return 0;
        }
    }
    std::error_code error;
    // Static, like the vector below, because the argument pointers are used after this function
    // returns. The prefix is put straight before the file name, hence the closing slash.
    static std::string prefix = "-artifact_prefix=" + std::filesystem::current_path(error).string() + "/";
    static std::vector<char*> arguments(*argv, *argv + *argc);
    arguments.push_back(prefix.data());
    // argv ends with a null pointer that the count leaves out: 3 arguments become 5 entries here
    // and a count of 4. Both additions come before data() is taken, since growth moves the array.
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
    return 0;
}

namespace {
void removeScratchDirectory();
}  // namespace

// abort runs neither destructors nor exit handlers, so the return and the removal that a Visit and
// the exit handler would do are done here.
void fuzzFailure(const char* file, int line, const char* condition, const std::string& what) {
    std::fprintf(stderr, "\n==== FUZZ CHECK FAILED at %s:%d\n     condition: %s\n     %s\n", file, line, condition,
                 what.c_str());
    std::fflush(stderr);
    if (::chdir(ScratchDirectory::instance().home().c_str()) != 0) {
        std::perror("chdir");
    }
    removeScratchDirectory();
    std::abort();
}

namespace {

void removeScratchDirectory() {
    std::error_code error;
    std::filesystem::remove_all(ScratchDirectory::instance().path(), error);
}

constexpr std::string_view kScratchPrefix = "orbitrant-fuzz-";

// A process stopped by a sanitizer leaves its directory behind; the next run
// removes those whose process is gone.
void removeAbandonedDirectories(const std::string& parent) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, kScratchPrefix.size(), kScratchPrefix) != 0) {
            continue;
        }
        // The number ends at the first character that is no digit: "orbitrant-fuzz-4711-ab12cd"
        // gives 4711. A name without a number gives 0 and is left alone.
        const long pid = std::strtol(name.c_str() + kScratchPrefix.size(), nullptr, 10);
        // Signal 0 only asks whether the process exists. Zero and negative numbers would address
        // process groups, and an error other than ESRCH, such as EPERM for another user's process,
        // does not show that it is gone.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }
}

}  // namespace

ScratchDirectory& ScratchDirectory::instance() {
    // Never destroyed: the exit handler that removes it runs after static
    // destructors.
    static ScratchDirectory* directory = [] {
        auto* made = new ScratchDirectory;
        std::atexit(removeScratchDirectory);
        return made;
    }();
    return *directory;
}

ScratchDirectory::ScratchDirectory() {
    struct stat status {};
    const bool shm = ::stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) && ::access("/dev/shm", W_OK) == 0;
    const std::string parent = shm ? "/dev/shm" : "/tmp";
    removeAbandonedDirectories(parent);
    // The process number in the name is what a later run reads to tell whether the owner is gone.
    // mkdtemp writes the final name over the six X, so the same string then holds the real path.
    std::string pattern =
        parent + "/" + std::string(kScratchPrefix) + std::to_string(static_cast<long>(::getpid())) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = pattern;
    std::error_code error;
    home_ = std::filesystem::current_path(error).string();
}

// Empties the directory; only while visiting it.
void ScratchDirectory::clear() {
    // The names are relative: called from another directory, this would delete that directory's
    // files.
    for (const std::string& name : directoryNames()) {
        // unlink does not remove a directory, so one that the input made falls to remove_all.
        if (::unlink(name.c_str()) != 0) {
            std::error_code error;
            std::filesystem::remove_all(name, error);
        }
    }
}

// instance() comes before chdir so that a first call notes the right home. A failed chdir must
// abort, or clear() would empty the starting directory.
ScratchDirectory::Visit::Visit() {
    ScratchDirectory& directory = instance();
    if (::chdir(directory.path().c_str()) != 0) {
        std::perror("chdir");
        std::abort();
    }
    directory.clear();
}

ScratchDirectory::Visit::~Visit() {
    ScratchDirectory& directory = instance();
    // Emptied before going back, while the relative names still mean the scratch directory.
    directory.clear();
    if (::chdir(directory.home().c_str()) != 0) {
        std::perror("chdir");
        std::abort();
    }
}

void writeFile(const std::string& name, const Bytes& bytes) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    FUZZ_CHECK(fd >= 0, "cannot create " + name);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the rest is offered again. A result of 0 counts as
    // a failure, as it would repeat without end.
    while (done < bytes.size()) {
        const ssize_t moved = ::write(fd, bytes.data() + done, bytes.size() - done);
        FUZZ_CHECK(moved > 0, "cannot write " + name);
        done += static_cast<std::size_t>(moved);
    }
    ::close(fd);
}

std::vector<std::string> directoryNames() { return PosixFileAccess().listDirectory("").valueOr({}); }

std::string upperCased(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        // Only ASCII letters change, whatever the locale; bytes from 0x80 up stay as they are.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

std::optional<Bytes> readFileIgnoringCase(std::string_view upperName) {
    for (const std::string& name : directoryNames()) {
        // Only the name on disk is folded, so the caller must pass upper case. Of several names
        // that differ just in case, the first one listed is read.
        if (upperCased(name) != upperName) {
            continue;
        }
        const int fd = ::open(name.c_str(), O_RDONLY);
        FUZZ_CHECK(fd >= 0, "cannot open " + name);
        Bytes bytes;
        std::uint8_t block[8192];
        for (;;) {
            const ssize_t got = ::read(fd, block, sizeof block);
            FUZZ_CHECK(got >= 0, "cannot read " + name);
            if (got == 0) {
                break;
            }
            bytes.insert(bytes.end(), block, block + got);
        }
        ::close(fd);
        return bytes;
    }
    return std::nullopt;
}

namespace {

// The code points of `line` when it is well-formed UTF-8, decoded sequence
// by sequence and each value checked after the fact; nothing otherwise.
std::optional<std::vector<char32_t>> decodedUtf8(const std::string& line) {
    std::vector<char32_t> codePoints;
    std::size_t i = 0;
    while (i < line.size()) {
        const auto lead = static_cast<std::uint8_t>(line[i]);
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else {
            return std::nullopt;
        }
        // A sequence cut off by the end of the line is malformed; checked first, so that the loop
        // below stays inside the line.
        if (i + length > line.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(line[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // Each further byte adds six bits: C3 A9 starts as 3, and 3 shifted by six, with 0x29
            // added, gives 0xE9.
            value = (value << 6) | (next & 0x3F);
        }
        const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses a value written longer than needed (C0 80 gives 0, below 0x80), one past the
        // Unicode range, and surrogates (ED A0 80 gives 0xD800).
        if (value < shortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return std::nullopt;
        }
        codePoints.push_back(value);
        i += length;
    }
    return codePoints;
}

// The code page 437 byte of a code point, looked up through the glyphs of
// 0x80-0xFF; ASCII stands for itself; '?' when there is none.
char codePageByte(char32_t codePoint) {
    if (codePoint < 0x80) {
        return static_cast<char>(codePoint);
    }
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (cp437::toUnicode(static_cast<std::uint8_t>(byte)) == codePoint) {
            return static_cast<char>(byte);
        }
    }
    return '?';
}

}  // namespace

std::vector<std::string> referenceListNames(const Bytes& content) {
    std::string text;
    for (const std::uint8_t byte : content) {
        if (byte == 26) {
            break;
        }
        if (byte != '\r') {
            text.push_back(static_cast<char>(byte));
        }
    }
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        const std::size_t end = feed == std::string::npos ? text.size() : feed;
        std::string line = text.substr(start, end - start);
        // Cut before decoding, so bytes after the zero cannot make the line malformed.
        const std::size_t zero = line.find('\0');
        if (zero != std::string::npos) {
            line.resize(zero);
        }
        const std::optional<std::vector<char32_t>> decoded = decodedUtf8(line);
        // A line that is not well-formed keeps its bytes, as if already in the code page. A byte
        // order mark itself counts as beyond ASCII, so a marked line of plain ASCII also comes
        // here and loses its mark.
        if (decoded && std::any_of(decoded->begin(), decoded->end(), [](char32_t c) { return c >= 0x80; })) {
            std::string converted;
            const bool marked = start == 0 && !decoded->empty() && decoded->front() == 0xFEFF;
            for (std::size_t i = marked ? 1 : 0; i < decoded->size(); ++i) {
                converted.push_back(codePageByte((*decoded)[i]));
            }
            line = converted;
        }
        // Counted after conversion, in code page bytes: 41 two-byte characters, 82 bytes in the
        // file, all stay.
        if (line.size() > 41) {
            line.resize(41);
        }
        names.push_back(line);
        // After a final line feed, start equals the size and the loop ends without an extra name;
        // an empty line in between still gives an empty one.
        start = feed == std::string::npos ? text.size() : feed + 1;
    }
    return names;
}

void FuzzPlatform::queueText(std::string_view text) {
    for (const char c : text) {
        // Without the cast, a byte from 0x80 up would become a negative code where char is signed.
        keys_.push_back(static_cast<unsigned char>(c));
    }
}

void FuzzPlatform::noteText(std::string_view text) {
    if (keepNotes_) {
        notes_.emplace_back(text);
    }
}

std::size_t FuzzPlatform::notedCount(std::string_view text) const {
    std::size_t count = 0;
    for (const std::string& note : notes_) {
        // The search goes on behind each match, so overlaps count once: "aa" stands once in "aaa".
        // Text split over two notes is not found.
        for (std::size_t at = note.find(text); at != std::string::npos; at = note.find(text, at + text.size())) {
            ++count;
        }
    }
    return count;
}

Key FuzzPlatform::readKey() {
    const int code = nextCode();
    // A zero uses up a second code. If the queue ends right after it, that code comes from the
    // fallback keys.
    if (code != 0) return Key::character(static_cast<std::uint8_t>(code));
    return Key(static_cast<ExtendedKey>(nextCode()));
}

int FuzzPlatform::nextCode() {
    if (next_ < keys_.size()) {
        return keys_[next_++];
    }
    ++exhaustedReads_;
    FUZZ_CHECK(exhaustedReads_ <= 10000, "the program reads keys without end");
    // ESC, Enter, ESC, then two y: a form whose save keeps failing is left
    // only by y to its question, which comes after the key that closes a box
    // of the failure's whole text, or at once when the row holds it.
    constexpr int kCodes[] = {'y', 27, 13, 27, 'y'};
    // The counter is raised before this, so the first read past the queue takes index 1, ESC, and
    // the fifth takes index 0.
    return kCodes[exhaustedReads_ % 5];
}

FuzzConsole::FuzzConsole() {
    console.reset(0x07, 1, 1);
    console.attach(&platform);
}

FuzzConsole::~FuzzConsole() { console.attach(nullptr); }

int KeyScript::next() {
    if (position_ < keys_.size()) {
        return keys_[position_++];
    }
    ++exhausted_;
    // ESC comes first and Enter second, so a reader that stops at Enter gets one soon after the
    // queue runs out.
    return exhausted_ % 2 == 1 ? 27 : 13;
}

std::string referenceReadLine(KeyScript& keys, int capacity) {
    const std::size_t limit = capacity > 1 ? static_cast<std::size_t>(capacity - 1) : 0;
    std::string line;
    for (;;) {
        const int key = keys.next();
        if (key == 13) {
            return line;
        }
        bool takeBack = key == 8;
        // The second code is read whatever it is, so a scan code of 13 or 8 is not mistaken for
        // Enter or Backspace. ESC has no special role here: it is stored like other codes while
        // there is room.
        if (key == 0) {
            takeBack = keys.next() == 75;
        } else if (!takeBack && line.size() < limit) {
            line.push_back(static_cast<char>(key));
        }
        if (takeBack && !line.empty()) {
            line.pop_back();
        }
    }
}

ReferenceEntry referenceReadEntry(KeyScript& keys, int width) {
    const std::size_t limit = width > 0 ? static_cast<std::size_t>(width) : 0;
    ReferenceEntry entry;
    for (;;) {
        const int key = keys.next();
        if (key == 13) {
            return entry;
        }
        if (key == 27) {
            // Bells already rung stay counted; only the text and the cut-short mark are dropped.
            entry.text.clear();
            entry.cancelled = true;
            entry.cutShort = false;
            return entry;
        }
        bool takeBack = key == 8;
        if (key == 0) {
            takeBack = keys.next() == 75;
        } else if (!takeBack) {
            if (entry.text.size() < limit) {
                entry.text.push_back(static_cast<char>(key));
            } else {
                // With width 3, the keys 1234 leave "123", one bell and the mark set; a Backspace
                // then leaves "12" and clears the mark.
                ++entry.bells;
                entry.cutShort = true;
            }
        }
        if (takeBack) {
            // Cleared even when there is no text to take back, as can happen with width 0.
            entry.cutShort = false;
            if (!entry.text.empty()) entry.text.pop_back();
        }
    }
}

}  // namespace orbitrant
