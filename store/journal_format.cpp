/*
 * Turns journal blocks into bytes and back. Writing builds a payload first, then puts before it a
 * header holding the payload's length and checksum, sealed by a checksum of its own. Reading goes
 * the other way: a header's seal is checked before its length is used, and the payload's checksum
 * before PayloadReader takes it apart. An unfinished tail ends the reading and keeps the blocks
 * before it, while damage discards them all.
 */
#include "store/journal_format.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace orbitrant {

namespace journal_format {

// The multiplication wraps modulo 2^64, as the hash intends. Empty input gives the starting value,
// not 0.
std::uint64_t checksum(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace journal_format

using namespace journal_format;

namespace {

// Low byte first: 0x0102 in 2 bytes becomes 02 01. Higher bytes that do not fit are dropped
// silently, and `bytes` may be at most 8, the width of the value shifted.
void putAt(std::uint8_t* at, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t bytes) {
    out.resize(out.size() + bytes);
    putAt(out.data() + out.size() - bytes, value, bytes);
}

std::uint64_t getAt(const std::uint8_t* at, std::size_t bytes) {
    std::uint64_t value = 0;
    // Widened before the shift, since a byte promoted to int could not be shifted by 32 or more.
    for (std::size_t i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    return value;
}

// Checks no bounds: the caller has made sure that the magic's whole length lies within `bytes`.
bool magicAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view magic) {
    return std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

// A header's checksum of its first bytes, in its last eight.
void sealHeader(std::uint8_t* header, std::size_t checksumAt) {
    putAt(header + checksumAt, checksum(std::span(header, checksumAt)), 8);
}

bool sealed(std::span<const std::uint8_t> header, std::size_t checksumAt) {
    return getAt(header.data() + checksumAt, 8) == checksum(header.first(checksumAt));
}

// The length goes into one byte, so a name may have at most 255 bytes: one of 300 would be
// recorded as 44 with all 300 bytes following, and the reader would lose its place.
void appendFile(std::vector<std::uint8_t>& out, const JournalFileId& file) {
    out.push_back(static_cast<std::uint8_t>(file.name.size()));
    out.insert(out.end(), file.name.begin(), file.name.end());
    put(out, static_cast<std::uint64_t>(file.size), 8);
    put(out, file.number, 8);
}

// Reads a payload front to back, never past its end.
class PayloadReader {
public:
    explicit PayloadReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return at_ == bytes_.size(); }
    std::optional<std::uint64_t> number(std::size_t bytes) {
        // at_ never exceeds the size, so this subtraction cannot wrap, whereas at_ + bytes could
        // with a huge count. A refused read leaves at_ where it was.
        if (bytes_.size() - at_ < bytes) return std::nullopt;
        const std::uint64_t value = getAt(bytes_.data() + at_, bytes);
        at_ += bytes;
        return value;
    }
    std::optional<std::span<const std::uint8_t>> run(std::size_t bytes) {
        if (bytes_.size() - at_ < bytes) return std::nullopt;
        const std::span<const std::uint8_t> taken = bytes_.subspan(at_, bytes);
        at_ += bytes;
        return taken;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

std::optional<JournalFileId> readFile(PayloadReader& reader) {
    const std::optional<std::uint64_t> length = reader.number(1);
    if (!length) return std::nullopt;
    const auto name = reader.run(static_cast<std::size_t>(*length));
    const std::optional<std::uint64_t> size = reader.number(kFileNumberAfterName - kFileSizeAfterName);
    const std::optional<std::uint64_t> number = reader.number(kFileAfterName - kFileNumberAfterName);
    // The three reads are judged together: after a refused one the later reads may still succeed
    // on the wrong bytes, but their values are thrown away here.
    if (!name || !size || !number) return std::nullopt;
    return JournalFileId{std::string(name->begin(), name->end()), static_cast<std::int64_t>(*size), *number};
}

std::optional<JournalEntry> readEntry(PayloadReader& reader) {
    const std::optional<std::uint64_t> target = reader.number(kEntryOffsetAt - kEntryTargetAt);
    const std::optional<std::uint64_t> offset = reader.number(kEntryLengthAt - kEntryOffsetAt);
    const std::optional<std::uint64_t> length = reader.number(kEntryBytesAt - kEntryLengthAt);
    // A target above 1 is refused before the cast below can make a JournalTarget with no
    // enumerator.
    if (!target || !offset || !length || *target > 1) return std::nullopt;
    // One length serves both runs: with a length of 140, 280 bytes are taken.
    const auto before = reader.run(static_cast<std::size_t>(*length));
    const auto after = reader.run(static_cast<std::size_t>(*length));
    if (!before || !after) return std::nullopt;
    return JournalEntry{static_cast<JournalTarget>(*target), static_cast<std::int64_t>(*offset),
                        {before->begin(), before->end()}, {after->begin(), after->end()}};
}

// The block of a payload that its files and entries fill exactly.
std::optional<JournalBlock> readPayload(std::span<const std::uint8_t> payload, std::uint64_t entries) {
    PayloadReader reader(payload);
    JournalBlock block;
    const std::optional<JournalFileId> planet = readFile(reader);
    const std::optional<JournalFileId> regen = planet ? readFile(reader) : std::nullopt;
    if (!regen) return std::nullopt;
    block.planetFile = *planet;
    block.regenFile = *regen;
    // The count comes from the block header, but an entry takes at least 11 bytes, so a count too
    // large runs out of payload and fails instead of looping on.
    for (std::uint64_t i = 0; i < entries; ++i) {
        std::optional<JournalEntry> entry = readEntry(reader);
        if (!entry) return std::nullopt;
        block.entries.push_back(std::move(*entry));
    }
    // Bytes left over mean that the entry count and the payload length disagree.
    if (!reader.atEnd()) return std::nullopt;
    return block;
}

// The image keeps its default state, open, and no blocks, so `damage` has to be looked at before
// `state`.
JournalImage damaged(JournalDamage damage = JournalDamage::damaged) {
    JournalImage image;
    image.damage = damage;
    return image;
}

}  // namespace

std::vector<std::uint8_t> encodeJournalHeader(JournalState state) {
    std::vector<std::uint8_t> header(kFileHeaderSize, 0);
    std::copy(kFileMagic.begin(), kFileMagic.end(), header.begin() + kFileMagicAt);
    putAt(header.data() + kStateAt, static_cast<std::uint32_t>(state), 4);
    sealHeader(header.data(), kFileChecksumAt);
    return header;
}

void appendJournalBlock(std::vector<std::uint8_t>& out, const JournalBlock& block) {
    std::vector<std::uint8_t> payload;
    appendFile(payload, block.planetFile);
    appendFile(payload, block.regenFile);
    for (const JournalEntry& entry : block.entries) {
        payload.push_back(static_cast<std::uint8_t>(entry.target));
        put(payload, static_cast<std::uint64_t>(entry.offset), kEntryLengthAt - kEntryOffsetAt);
        // Only the size of `after` is recorded, so `before` must be equally long or the reader
        // would split the two wrongly. Two bytes hold it, which limits an entry to 65535.
        put(payload, entry.after.size(), kEntryBytesAt - kEntryLengthAt);
        payload.insert(payload.end(), entry.before.begin(), entry.before.end());
        payload.insert(payload.end(), entry.after.begin(), entry.after.end());
    }
    // Kept as an offset, not a pointer, because the resize may move the buffer.
    const std::size_t header = out.size();
    out.resize(header + kBlockHeaderSize, 0);
    std::copy(kBlockMagic.begin(), kBlockMagic.end(), out.begin() + static_cast<long>(header + kBlockMagicAt));
    putAt(out.data() + header + kPayloadLengthAt, payload.size(), 4);
    putAt(out.data() + header + kEntryCountAt, block.entries.size(), 4);
    putAt(out.data() + header + kPayloadChecksumAt, checksum(payload), 8);
    // Sealed last, as the seal covers the magic, length, count and payload checksum set above.
    sealHeader(out.data() + header, kBlockChecksumAt);
    out.insert(out.end(), payload.begin(), payload.end());
}

JournalImage decodeJournal(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMostJournalBytes) return damaged();
    JournalImage image;
    // Cut short before its header was whole: nothing was written after it.
    if (bytes.size() < kFileHeaderSize) return image;
    // Tested before the seal: the earlier layout has no file header, so it would fail the checksum
    // and pass for plain damage.
    if (magicAt(bytes, kFileMagicAt, kEarlierFileMagic)) return damaged(JournalDamage::earlierVersion);
    const std::span<const std::uint8_t> header = bytes.first(kFileHeaderSize);
    if (!magicAt(header, kFileMagicAt, kFileMagic) || !sealed(header, kFileChecksumAt)) return damaged();
    const std::uint64_t state = getAt(header.data() + kStateAt, 4);
    if (state != static_cast<std::uint32_t>(JournalState::open) && state != static_cast<std::uint32_t>(JournalState::done)) {
        return damaged();
    }
    image.state = static_cast<JournalState>(state);

    std::span<const std::uint8_t> rest = bytes.subspan(kFileHeaderSize);
    while (!rest.empty()) {
        // What a kill or a power loss leaves of a block never synced.
        if (rest.size() < kBlockHeaderSize) break;
        // Has to come before the magic test, which zero bytes would fail as damage. On a real
        // block the scan stops at its first nonzero byte.
        if (std::all_of(rest.begin(), rest.end(), [](std::uint8_t byte) { return byte == 0; })) break;
        const std::span<const std::uint8_t> block = rest.first(kBlockHeaderSize);
        if (!magicAt(block, kBlockMagicAt, kBlockMagic) || !sealed(block, kBlockChecksumAt)) return damaged();
        const std::uint64_t length = getAt(block.data() + kPayloadLengthAt, 4);
        // With 70 bytes left and a length of 50, only 38 follow the header: the block is dropped
        // and the earlier ones stand.
        if (rest.size() - kBlockHeaderSize < length) break;
        const std::span<const std::uint8_t> payload = rest.subspan(kBlockHeaderSize, static_cast<std::size_t>(length));
        // The payload is all there, so a mismatch is damage and not a cut, and the blocks already
        // read are given up too.
        if (getAt(block.data() + kPayloadChecksumAt, 8) != checksum(payload)) return damaged();
        std::optional<JournalBlock> read = readPayload(payload, getAt(block.data() + kEntryCountAt, 4));
        if (!read) return damaged();
        image.blocks.push_back(std::move(*read));
        // Steps over header and payload: a length of 50 moves on by 82 bytes, so the loop always
        // advances.
        rest = rest.subspan(kBlockHeaderSize + static_cast<std::size_t>(length));
    }
    return image;
}

}  // namespace orbitrant
