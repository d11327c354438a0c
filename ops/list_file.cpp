/*
 * Turns a list file into names in three layers: nextByte applies the text-mode rules, nextPiece
 * gathers bytes up to a line feed or the length limit, and nextName makes one name of a line. They
 * share one buffer and position, so each call goes on where the last one stopped. A file that
 * could not be opened reads as an empty one.
 */
#include "ops/list_file.h"

#include <fcntl.h>

#include "data/file_access.h"
#include "data/records.h"

namespace {
constexpr int kEndOfFileByte = 26;
}  // namespace

ListFile::ListFile(const std::string& name) { fd_ = fileAccess().open(name, O_RDONLY, 0); }

ListFile::~ListFile() {
    if (fd_ >= 0) {
        fileAccess().close(fd_);
    }
}

int ListFile::nextByte() {
    while (!ended_) {
        if (position_ == length_) {
            const ssize_t got = fd_ >= 0 ? fileAccess().read(fd_, buffer_, sizeof buffer_) : -1;
            if (got <= 0) {
                // Stays set, so later calls return -1 without reading again.
                ended_ = true;
                break;
            }
            length_ = static_cast<std::size_t>(got);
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
    // A 68-character line fits together with its line feed. A 69-character one fills the piece and
    // leaves its line feed unread; the loop below consumes it, or it would come out as an empty
    // name.
    const bool wholeLine = piece.back() == '\n';
    if (wholeLine) {
        piece.pop_back();
    } else if (piece.size() == kPieceLength) {
        // The line goes on: the rest of it up to its line feed is no name.
        for (int byte = nextByte(); byte >= 0 && byte != '\n'; byte = nextByte()) {
        }
    }
    const std::size_t zero = piece.find('\0');
    name = piece.substr(0, zero == std::string::npos ? piece.size() : zero);
    if (name.size() > kTextCapacity) {
        name.resize(kTextCapacity);
    }
    return true;
}
