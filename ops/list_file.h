#pragma once
// The list file of a batch creation: planet names, one a line, read as text
// (carriage returns dropped wherever they stand, byte 26 ends the file).

#include <cstddef>
#include <string>

class ListFile {
public:
    // The longest piece: 69 characters, the line feed that ends it included.
    static constexpr std::size_t kPieceLength = 69;

    // Opens the file under the name given, for reading.
    explicit ListFile(const std::string& name);
    ~ListFile();
    ListFile(const ListFile&) = delete;
    ListFile& operator=(const ListFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    // The next piece: up to the first line feed (which it keeps), at most
    // kPieceLength characters. false at the end of the file or on a read
    // error, when nothing was read.
    bool nextPiece(std::string& piece);

    // The next name: the text of one line up to a zero byte, without its
    // line feed, cut to 41 characters. A line too long for one piece gives
    // one name; the rest of it is passed over. false when no line is left.
    bool nextName(std::string& name);

private:
    // The next byte after the text-mode rules, or -1 at the end or on an error.
    int nextByte();

    int fd_ = -1;
    bool ended_ = false;
    char buffer_[4096];
    std::size_t length_ = 0;
    std::size_t position_ = 0;
};
