// The list file of a batch creation on arbitrary bytes. The file is read
// through a file access that hands out its bytes in blocks of varying sizes
// (chosen by the input), so that line ends, carriage returns and byte 26 fall
// on every kind of block boundary.
//
// Input: byte 0 and 1 choose the block sizes; the rest is the file.
// Checks: the names are exactly those of the reference (one per line, no
// more than 41 characters, no carriage return or line feed, nothing after
// byte 26), and the pieces put together give the text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "platform/posix/file_access.h"
#include "rules/list_file.h"
#include "support.h"

using namespace orbitrant;

namespace {

// The real file access, except that read() moves at most a few bytes at a
// time, the counts going round a small table.
class ChoppedReads final : public ForwardingFileAccess {
public:
    ChoppedReads(FileAccess& next, std::uint8_t first, std::uint8_t second) : ForwardingFileAccess(next) {
        const std::size_t choices[] = {1, 2, 3, 7, 68, 69, 70, 71, 4095, 4096};
        sizes_[0] = choices[first % 10];
        sizes_[1] = choices[second % 10];
        sizes_[2] = 1 + (first ^ second);
    }

    FileResult<std::size_t> read(FileHandle fd, void* buffer, std::size_t count) override {
        const std::size_t most = sizes_[turn_++ % 3];
        return next().read(fd, buffer, count < most ? count : most);
    }

private:
    std::size_t sizes_[3] = {1, 1, 1};
    std::size_t turn_ = 0;
};

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out.push_back(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out + "\"";
}

void checkNames(const Bytes& content, std::uint8_t first, std::uint8_t second) {
    const std::vector<std::string> expected = referenceListNames(content);
    PosixFileAccess directory;
    ChoppedReads access(directory, first, second);
    ListFile list(access, "LIST.TXT");
    FUZZ_CHECK(list.isOpen(), "the list file did not open");
    std::vector<std::string> names;
    std::string name;
    // Every name takes at least one byte of the file, or is the last.
    while (names.size() <= content.size() + 1 && list.nextName(name)) {
        FUZZ_CHECK(name.size() <= 41, "name longer than 41 characters: " + quoted(name));
        FUZZ_CHECK(name.find('\r') == std::string::npos && name.find('\n') == std::string::npos,
                   "line end inside a name: " + quoted(name));
        names.push_back(name);
    }
    FUZZ_CHECK(!list.nextName(name), "a name after the end of the list");
    FUZZ_CHECK(names.size() == expected.size(),
               "got " + std::to_string(names.size()) + " names, expected " + std::to_string(expected.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        FUZZ_CHECK(names[i] == expected[i],
                   "name " + std::to_string(i) + " is " + quoted(names[i]) + ", expected " + quoted(expected[i]));
    }
}

void checkPieces(const Bytes& content, std::uint8_t first, std::uint8_t second) {
    std::string text;
    for (const std::uint8_t byte : content) {
        if (byte == 26) {
            break;
        }
        if (byte != '\r') {
            text.push_back(static_cast<char>(byte));
        }
    }
    PosixFileAccess directory;
    ChoppedReads access(directory, second, first);
    ListFile list(access, "LIST.TXT");
    std::string joined;
    std::string piece;
    while (joined.size() <= text.size() && list.nextPiece(piece)) {
        FUZZ_CHECK(!piece.empty() && piece.size() <= ListFile::kPieceLength,
                   "piece of " + std::to_string(piece.size()) + " characters");
        FUZZ_CHECK(piece.find('\r') == std::string::npos, "carriage return in a piece: " + quoted(piece));
        const std::size_t feed = piece.find('\n');
        FUZZ_CHECK(feed == std::string::npos || feed + 1 == piece.size(),
                   "line feed inside a piece: " + quoted(piece));
        FUZZ_CHECK(feed != std::string::npos || piece.size() == ListFile::kPieceLength ||
                       joined.size() + piece.size() == text.size(),
                   "short piece without line feed before the end: " + quoted(piece));
        joined += piece;
    }
    FUZZ_CHECK(joined == text, "the pieces do not give the text: " + quoted(joined) + " vs " + quoted(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const ScratchDirectory::Visit visit;
    const Bytes content(data + 2, data + size);
    writeFile("LIST.TXT", content);
    checkNames(content, data[0], data[1]);
    checkPieces(content, data[0], data[1]);
    return 0;
}
