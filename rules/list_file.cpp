#include "rules/list_file.h"

#include <cstdint>
#include <string>

#include "rules/cp437.h"
#include "platform/file_access.h"
#include "store/records.h"

namespace orbitrant {

namespace {

constexpr int kEndOfFileByte = 26;
// The most bytes of one line that are read.
constexpr std::size_t kLongestLine = 4096;
constexpr char32_t kByteOrderMark = 0xFEFF;

// The name of one line, made as the line's bytes come: both the bytes as
// they stand and their conversion from UTF-8 are kept, each cut to the name
// length, while the decoder checks the whole line.
class LineName {
public:
    explicit LineName(bool opensFile) : markAllowed_(opensFile) {}

    void add(std::uint8_t byte) {
        if (bytes_.size() < kTextCapacity) {
            bytes_.push_back(static_cast<char>(byte));
        }
        if (!valid_) {
            return;
        }
        if (needed_ == 0) {
            startCharacter(byte);
            return;
        }
        if (byte < low_ || byte > high_) {
            valid_ = false;
            return;
        }
        codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
        low_ = 0x80;
        high_ = 0xBF;
        if (--needed_ == 0) {
            put(codePoint_);
        }
    }

    // The name: converted when the line was UTF-8 beyond ASCII, else the bytes.
    const std::string& name() const { return valid_ && needed_ == 0 && beyondAscii_ ? converted_ : bytes_; }

private:
    // A lead byte, with the range its next byte must fall in: no overlong
    // form, no surrogate, nothing above U+10FFFF.
    void startCharacter(std::uint8_t byte) {
        if (byte < 0x80) {
            put(byte);
            return;
        }
        beyondAscii_ = true;
        if (byte >= 0xC2 && byte <= 0xDF) {
            needed_ = 1;
            codePoint_ = byte & 0x1F;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            needed_ = 2;
            codePoint_ = byte & 0x0F;
            low_ = byte == 0xE0 ? 0xA0 : 0x80;
            high_ = byte == 0xED ? 0x9F : 0xBF;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            needed_ = 3;
            codePoint_ = byte & 0x07;
            low_ = byte == 0xF0 ? 0x90 : 0x80;
            high_ = byte == 0xF4 ? 0x8F : 0xBF;
        } else {
            valid_ = false;
        }
    }

    void put(char32_t codePoint) {
        const bool first = markAllowed_;
        markAllowed_ = false;
        if (first && codePoint == kByteOrderMark) {
            return;
        }
        if (converted_.size() >= kTextCapacity) {
            return;
        }
        if (codePoint < 0x80) {
            converted_.push_back(static_cast<char>(codePoint));
            return;
        }
        const int byte = cp437::fromUnicode(codePoint);
        converted_.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }

    std::string bytes_;
    std::string converted_;
    bool valid_ = true;
    bool beyondAscii_ = false;
    bool markAllowed_;
    int needed_ = 0;  // continuation bytes still to come
    char32_t codePoint_ = 0;
    std::uint8_t low_ = 0x80;
    std::uint8_t high_ = 0xBF;
};

}  // namespace

// Only a regular file is a list: a FIFO, a device or a directory is refused
// at once, as a file that would not open.
ListFile::ListFile(FileAccess& files, const std::string& name) : files_(files) {
    if (name.empty()) {
        openFailure_ = FileFailure::of(FailureKind::notFound, name);
        return;
    }
    const FileResult<FileHandle> opened = openRegularFile(files, name, OpenMode::read);
    if (opened) {
        fd_ = *opened;
    } else {
        openFailure_ = opened.failure();
    }
}

ListFile::~ListFile() {
    if (fd_ != kNoFile) {
        (void)files_.close(fd_);
    }
}

int ListFile::nextByte() {
    while (!ended_) {
        if (position_ == length_) {
            // A read that fails ends the list as its end does.
            const FileResult<std::size_t> got =
                fd_ != kNoFile ? files_.read(fd_, buffer_, sizeof buffer_) : FileResult<std::size_t>(std::size_t{0});
            if (!got || *got == 0) {
                ended_ = true;
                break;
            }
            length_ = *got;
            position_ = 0;
        }
        const auto byte = static_cast<unsigned char>(buffer_[position_++]);
        if (byte == '\r') {
            continue;
        }
        if (byte == kEndOfFileByte) {
            ended_ = true;
            break;
        }
        return byte;
    }
    return -1;
}

bool ListFile::nextPiece(std::string& piece) {
    piece.clear();
    while (piece.size() < kPieceLength) {
        const int byte = nextByte();
        if (byte < 0) {
            break;
        }
        piece.push_back(static_cast<char>(byte));
        if (byte == '\n') {
            break;
        }
    }
    return !piece.empty();
}

bool ListFile::nextName(std::string& name) {
    std::string piece;
    if (!nextPiece(piece)) {
        return false;
    }
    LineName line(firstLine_);
    firstLine_ = false;
    bool zeroSeen = false;
    std::size_t lineLength = 0;
    // The line is read piece by piece to its line feed, all of it judged as
    // UTF-8 or not; the name keeps only its first 41 characters. A "line"
    // longer than any list of names has (a file of another kind, or one
    // without line ends) ends the list: it is read no further.
    for (;;) {
        lineLength += piece.size();
        if (lineLength > kLongestLine) {
            ended_ = true;
            return false;
        }
        const bool lineEnds = piece.back() == '\n';
        if (lineEnds) {
            piece.pop_back();
        }
        for (const char c : piece) {
            zeroSeen = zeroSeen || c == '\0';
            if (zeroSeen) {
                break;
            }
            line.add(static_cast<std::uint8_t>(c));
        }
        if (lineEnds || !nextPiece(piece)) {
            break;
        }
    }
    name = line.name();
    return true;
}

}  // namespace orbitrant
