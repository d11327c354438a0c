#pragma once
// The record journal's bytes (store/record_journal.h tells what the journal
// is for). Its writer and its reader both go through this layout: nothing
// else knows an offset of it.
//
// A journal file is a header and blocks, one block for each commit of
// writes that a kill could cut in two:
//
//   +-------------+------------------+------------------+----
//   | file header | block header     | block header     |
//   |             | payload          | payload          | ...
//   +-------------+------------------+------------------+----
//
// Every integer is little-endian, every checksum FNV-1a of 64 bits over the
// bytes it names.
//
// File header, 32 bytes. Written with the first block; written again in
// place to mark the journal done (one write inside one page, which a kill
// cannot cut):
//
//   offset size  field
//        0    8  magic, "ORBJNL2\n" (an earlier version wrote "ORBJNL1\n",
//                and no file header)
//        8    4  state: 1 open (its writes may be under way), 2 done (every
//                write made and synced: the journal repairs nothing)
//       12   12  zero
//       24    8  checksum of bytes 0-23
//
// Block header, 32 bytes:
//
//        0    8  magic, "ORBJBLK\n"
//        8    4  payload length in bytes
//       12    4  number of entries
//       16    8  checksum of the payload
//       24    8  checksum of bytes 0-23
//
// Payload: the two data files as they stood when the block was written,
// the planet file first, then the settings file, each as
//
//        0    1  length n of its name (0: the file was not open)
//        1    n  its name in the directory
//      1+n    8  its size in bytes
//      9+n    8  its file number: the inode, or on Windows the file index
//                (which is the inode of the same file under wine)
//
// and then the entries, each as
//
//        0    1  its file: 0 the planet file, 1 the settings file
//        1    8  the offset of its bytes in that file
//        9    2  their length L
//       11    L  the bytes before the write
//     11+L    L  the bytes that the write puts there
//
// What a reader makes of it: a journal shorter than its file header, a
// block header cut short, a block whose payload runs past the end of the
// file, and a rest of zero bytes are what a kill or a power loss leaves of a
// write that was never synced, after which nothing was written: they end
// the journal. A checksum that fails, a wrong magic, a payload that its
// files and entries do not fill exactly, or a journal beyond the largest
// one written is damage.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbitrant {

// The data file a journalled write goes to.
enum class JournalTarget : std::uint8_t { planetFile = 0, regenFile = 1 };

// One write: its bytes as on file before it and as it writes them.
struct JournalEntry {
    JournalTarget target = JournalTarget::planetFile;
    std::int64_t offset = 0;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
};

// A data file as a block names it.
struct JournalFileId {
    std::string name;  // empty: the file was not open
    std::int64_t size = 0;
    std::uint64_t number = 0;

    bool operator==(const JournalFileId&) const = default;
};

struct JournalBlock {
    JournalFileId planetFile;
    JournalFileId regenFile;
    std::vector<JournalEntry> entries;
};

enum class JournalState : std::uint32_t {
    open = 1,  // its writes may be under way
    done = 2,  // every write made and synced
};

namespace journal_format {

inline constexpr std::string_view kFileMagic = "ORBJNL2\n";
inline constexpr std::string_view kEarlierFileMagic = "ORBJNL1\n";
inline constexpr std::string_view kBlockMagic = "ORBJBLK\n";

// The file header's fields.
inline constexpr std::size_t kFileHeaderSize = 32;
inline constexpr std::size_t kFileMagicAt = 0;
inline constexpr std::size_t kStateAt = 8;
inline constexpr std::size_t kFileChecksumAt = 24;

// The block header's fields.
inline constexpr std::size_t kBlockHeaderSize = 32;
inline constexpr std::size_t kBlockMagicAt = 0;
inline constexpr std::size_t kPayloadLengthAt = 8;
inline constexpr std::size_t kEntryCountAt = 12;
inline constexpr std::size_t kPayloadChecksumAt = 16;
inline constexpr std::size_t kBlockChecksumAt = 24;

// A file of the payload's table: the length of its name, then after the
// name its size and its number.
inline constexpr std::size_t kFileSizeAfterName = 0;
inline constexpr std::size_t kFileNumberAfterName = 8;
inline constexpr std::size_t kFileAfterName = 16;

// An entry: its file, offset and length, then the bytes before and after.
inline constexpr std::size_t kEntryTargetAt = 0;
inline constexpr std::size_t kEntryOffsetAt = 1;
inline constexpr std::size_t kEntryLengthAt = 9;
inline constexpr std::size_t kEntryBytesAt = 11;

// No journal the writer makes comes near this (a move journals some 1,400
// records of at most 140 bytes).
inline constexpr std::size_t kMostJournalBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMostEntryBytes = 0xFFFF;
inline constexpr std::size_t kMostNameBytes = 0xFF;

std::uint64_t checksum(std::span<const std::uint8_t> bytes);

}  // namespace journal_format

// The file header in `state`.
std::vector<std::uint8_t> encodeJournalHeader(JournalState state);
// A block of `block`, appended to `out`. Names and entries beyond the
// layout's bounds are the caller's fault: it never makes them.
void appendJournalBlock(std::vector<std::uint8_t>& out, const JournalBlock& block);

// What a reader finds in a journal's bytes.
enum class JournalDamage {
    none,
    damaged,         // a checksum, a magic or a length that is wrong
    earlierVersion,  // written by an earlier version, in another layout
};

struct JournalImage {
    JournalState state = JournalState::open;
    std::vector<JournalBlock> blocks;  // the whole ones, in order
    JournalDamage damage = JournalDamage::none;
};

// Reads a journal's bytes as the layout says; a damaged journal gives no
// blocks.
JournalImage decodeJournal(std::span<const std::uint8_t> bytes);

}  // namespace orbitrant
