#pragma once
// The list file of a batch creation: planet names, one a line, read as text
// (carriage returns dropped wherever they stand, byte 26 ends the file).
//
// Names are kept in code page 437, the game's character set. A line that is
// valid UTF-8 and holds characters beyond ASCII (a list written on Linux) is
// converted: each character becomes its code page 437 byte, or '?' when it
// has none. Any other line is taken byte for byte (it may be code page 437
// already). A byte order mark that opens the file is no part of a name.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/file_access.h"

namespace orbitrant {

class ListFile {
public:
    // The longest piece: 69 characters, the line feed that ends it included.
    static constexpr std::size_t kPieceLength = 69;

    // Opens the file under the name given, for reading, when it is a regular
    // file; isOpen() tells.
    // A relative name is taken from the game directory of `files`.
    ListFile(FileAccess& files, const std::string& name);
    ~ListFile();
    ListFile(const ListFile&) = delete;
    ListFile& operator=(const ListFile&) = delete;

    bool isOpen() const { return fd_ != kNoFile; }
    // Why the file did not open, when it did not.
    const std::optional<FileFailure>& openFailure() const { return openFailure_; }

    // The next piece: up to the first line feed (which it keeps), at most
    // kPieceLength characters. false at the end of the file or on a read
    // error, when nothing was read.
    bool nextPiece(std::string& piece);

    // The next name: the text of one line up to a zero byte, without its
    // line feed, converted from UTF-8 as above, then cut to 41 characters. A
    // line too long for one piece gives one name all the same. Whether a line
    // is UTF-8 is judged on all of its text up to the zero byte. false when
    // no line is left, and from a line of more than 4096 bytes on: no list
    // of names has one, and the file is read no further.
    bool nextName(std::string& name);

private:
    // The next byte after the text-mode rules, or -1 at the end or on an error.
    int nextByte();

    FileAccess& files_;
    FileHandle fd_ = kNoFile;
    std::optional<FileFailure> openFailure_;
    bool ended_ = false;
    bool firstLine_ = true;
    char buffer_[4096];
    std::size_t length_ = 0;
    std::size_t position_ = 0;
};

}  // namespace orbitrant
