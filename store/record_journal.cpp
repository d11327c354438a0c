/*
 * Logs file writes that a kill could leave half done, and mends them from that log. When writing,
 * add() collects entries, commit() appends the new ones as one checksummed block and syncs it, the
 * caller makes its writes, and finish() undoes torn records and drops the log. When recovering,
 * leftoverJournals() finds unlocked logs and repairLeftoverJournal() parses one back into entries.
 * Both paths end in repairEntries(), which compares each record on file with its two images.
 * commit() writes the block layout that entriesOf() reads, so the two must change together.
 */
#include "store/record_journal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/system.h"

namespace orbitrant {

namespace {

// Exactly 8 bytes, newline included: kHeaderSize counts them as 8, and entriesOf() looks for the
// length at offset 8 and the checksum at offset 12.
constexpr std::string_view kMagic = "ORBJNL1\n";
constexpr std::string_view kPrefix = "ORBITRANT.";
constexpr std::string_view kSuffix = ".JNL";
// Header of a block: the magic, the payload's length (4 bytes) and its
// checksum (8 bytes).
constexpr std::size_t kHeaderSize = 8 + 4 + 8;
// A journal is never read beyond this (a move journals some 1,400 records).
constexpr std::int64_t kMostJournalBytes = 64 << 20;

std::uint64_t checksum(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// Low byte first, whatever the machine's own order; bytes above the count are dropped. put(out,
// 0x0102, 2) appends 02, then 01, and get() reverses it.
void put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t get(const std::uint8_t* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    return value;
}

// Device and inode of a file, as the journal names it (zeros for none).
struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const Identity&) const = default;
};

Identity identityOf(FileAccess& access, FileHandle fd) {
    if (fd == kNoFile) return {};
    const std::optional<FileStatus> status = access.status(fd);
    if (!status) return {};
    return {static_cast<std::uint64_t>(status->device), static_cast<std::uint64_t>(status->inode)};
}

FileHandle targetFd(JournalTarget target, const JournalFiles& files) {
    return target == JournalTarget::planetFile ? files.planetFd : files.settingsFd;
}

bool journalName(std::string_view name) {
    // The size test demands at least one character between prefix and suffix, and keeps the length
    // computed below from wrapping. ORBITRANT.123.JNL has 17 characters, 10 and 4 of them fixed,
    // which leaves 123.
    if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
        return false;
    }
    const std::string_view digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    long pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // The whole middle must be a positive number: for 12a the parse stops at the a, -5 parses but
    // fails the last test, and a number too big for a long sets the error.
    return error == std::errc() && end == digits.data() + digits.size() && pid > 0;
}

// Opens a journal and takes its lock: the descriptor, or -1 when it is gone,
// not a regular file, or still locked by the run that writes it.
FileHandle openUnlocked(FileAccess& access, const std::string& name) {
    const FileHandle fd = openRegularFile(access, name, OpenMode::readWrite);
    if (fd == kNoFile) return kNoFile;
    if (access.tryLock(fd, LockKind::exclusive, ByteRange::wholeFile()) != 0) {
        access.close(fd);
        return kNoFile;
    }
    return fd;
}

// The entries of the blocks of a journal image that are whole and whose
// files are still the ones journalled.
std::vector<JournalEntry> entriesOf(FileAccess& access, const std::vector<std::uint8_t>& image, const JournalFiles& files) {
    std::vector<JournalEntry> entries;
    const Identity planet = identityOf(access, files.planetFd);
    const Identity settings = identityOf(access, files.settingsFd);
    std::size_t at = 0;
    // `at` never exceeds the image size, so the subtraction cannot wrap. The scan ends at the
    // first place without a full header and the magic, since nothing there tells where a next
    // block would begin.
    while (image.size() - at >= kHeaderSize && std::memcmp(image.data() + at, kMagic.data(), kMagic.size()) == 0) {
        const std::size_t length = get(image.data() + at + 8, 4);
        const std::uint64_t sum = get(image.data() + at + 12, 8);
        at += kHeaderSize;
        // The length is checked against what is left before the checksum runs, so a damaged length
        // cannot lead the hash past the image.
        if (image.size() - at < length || checksum(image.data() + at, length) != sum) break;  // cut short
        const std::uint8_t* block = image.data() + at;
        const std::uint8_t* end = block + length;
        at += length;
        if (length < 4 + 32) break;
        const std::uint64_t count = get(block, 4);
        const Identity journalledPlanet{get(block + 4, 8), get(block + 12, 8)};
        const Identity journalledSettings{get(block + 20, 8), get(block + 28, 8)};
        const std::uint8_t* entry = block + 36;
        for (std::uint64_t i = 0; i < count; ++i) {
            // The fixed part of an entry takes 11 bytes: target 1, offset 8, length 2. The stored
            // count is only an upper bound; when the block runs out first, the entries read so far
            // are kept.
            if (end - entry < 11) break;
            JournalEntry read;
            read.target = entry[0] == 0 ? JournalTarget::planetFile : JournalTarget::settingsFile;
            read.offset = static_cast<std::int64_t>(get(entry + 1, 8));
            const std::size_t bytes = get(entry + 9, 2);
            entry += 11;
            if (static_cast<std::size_t>(end - entry) < 2 * bytes) break;
            read.before.assign(entry, entry + bytes);
            read.after.assign(entry + bytes, entry + 2 * bytes);
            entry += 2 * bytes;
            const bool sameFile = read.target == JournalTarget::planetFile ? journalledPlanet == planet
                                                                           : journalledSettings == settings;
            if (sameFile && read.offset >= 0) entries.push_back(std::move(read));
        }
    }
    return entries;
}

}  // namespace

RepairTally repairEntries(FileAccess& access, const std::vector<JournalEntry>& entries, const JournalFiles& files,
                          RepairWay way) {
    RepairTally tally;
    std::vector<std::uint8_t> onFile;
    for (const JournalEntry& entry : entries) {
        const FileHandle fd = targetFd(entry.target, files);
        const std::size_t length = entry.after.size();
        if (fd == kNoFile || length == 0 || entry.before.size() != length) continue;
        onFile.resize(length);
        // A record no longer (wholly) in the file is not written.
        if (!readFully(access, fd, onFile.data(), length, entry.offset)) continue;
        // A record wholly old or wholly new gets no write, whichever way the repair goes. This
        // also lets a repair run again over records that it has already mended.
        if (onFile == entry.before || onFile == entry.after) continue;
        // Cut in two: the new bytes up to where the copy stopped, the old
        // ones from there on. Any other mixture is the game's doing.
        const auto cut = std::mismatch(onFile.begin(), onFile.end(), entry.after.begin()).first - onFile.begin();
        // With before 1 2 3 4 and after 1 9 3 8, a file holding 1 9 3 4 first differs from after
        // at index 3, where it matches before: a cut. A file holding 1 2 3 8 differs at index 1,
        // but 2 3 8 is not 2 3 4, so it is left alone.
        if (!std::equal(onFile.begin() + cut, onFile.end(), entry.before.begin() + cut)) continue;
        const std::vector<std::uint8_t>& wanted = way == RepairWay::complete ? entry.after : entry.before;
        const RecordWrite write{entry.offset, wanted.data(), length};
        const bool written = access.writeRecords(fd, std::span(&write, 1)) == 1;
        // A repair counts only once the record reads back as wanted. Anything else marks the tally
        // unresolved, which makes finish() and repairLeftoverJournal() keep the journal file.
        if (written && readFully(access, fd, onFile.data(), length, entry.offset) && onFile == wanted) {
            ++(way == RepairWay::complete ? tally.completed : tally.putBack);
        } else {
            tally.unresolved = true;
        }
    }
    return tally;
}

RecordJournal::~RecordJournal() {
    // A journal that still has records to repair stays for the next run.
    if (fd_ != kNoFile) access_.close(fd_);
}

bool RecordJournal::canTear(std::int64_t offset, std::size_t length) {
    static const std::int64_t page = pageSize();
    // Compares the pages of the first and the last byte. With 4096-byte pages, 10 bytes at 4090
    // end at 4099, on the next page, and can tear; 6 bytes there end at 4095 and cannot. An empty
    // write has no last byte, so the length is tested first.
    return length > 0 && offset / page != (offset + static_cast<std::int64_t>(length) - 1) / page;
}

void RecordJournal::add(JournalTarget target, std::int64_t offset, const std::uint8_t* before, const std::uint8_t* after,
                        std::size_t length) {
    if (!canTear(offset, length)) return;
    entries_.push_back(JournalEntry{target, offset, {before, before + length}, {after, after + length}});
}

std::string RecordJournal::fileName() {
    return std::string(kPrefix) + std::to_string(processId()) + std::string(kSuffix);
}

int RecordJournal::commit(const JournalFiles& files) {
    if (!hasUncommitted()) return 0;
    FileAccess& access = access_;
    // The file is created by the first commit that has entries, then stays open and locked while
    // later commits append their blocks.
    if (fd_ == kNoFile) {
        const FileHandle fd = access.open(fileName(), OpenMode::replace);
        if (fd == kNoFile) return errno;
        if (access.tryLock(fd, LockKind::exclusive, ByteRange::wholeFile()) != 0) {
            // Saved at once, because the close and the removal may change errno.
            const int error = errno;
            access.close(fd);
            access.remove(fileName());
            return error;
        }
        // Readable by the game's account, which may run the repair.
        if (std::optional<FileStatus> planet = access.status(files.planetFd)) {
            planet->ownership.permissions &= 0666;  // read and write alone
            access.copyOwnership(fd, *planet);
        }
        fd_ = fd;
        length_ = 0;
    }
    std::vector<std::uint8_t> payload;
    const Identity planet = identityOf(access, files.planetFd);
    const Identity settings = identityOf(access, files.settingsFd);
    put(payload, entries_.size() - committed_, 4);
    put(payload, planet.device, 8);
    put(payload, planet.inode, 8);
    put(payload, settings.device, 8);
    put(payload, settings.inode, 8);
    for (std::size_t i = committed_; i < entries_.size(); ++i) {
        const JournalEntry& entry = entries_[i];
        payload.push_back(static_cast<std::uint8_t>(entry.target));
        put(payload, static_cast<std::uint64_t>(entry.offset), 8);
        put(payload, entry.after.size(), 2);
        payload.insert(payload.end(), entry.before.begin(), entry.before.end());
        payload.insert(payload.end(), entry.after.begin(), entry.after.end());
    }
    std::vector<std::uint8_t> block(kMagic.begin(), kMagic.end());
    put(block, payload.size(), 4);
    put(block, checksum(payload.data(), payload.size()), 8);
    block.insert(block.end(), payload.begin(), payload.end());
    if (!writeFully(access, fd_, block.data(), block.size(), length_)) return errno != 0 ? errno : EIO;
    if (access.sync(fd_) != 0) return errno;
    // Both members advance only after the write and the sync succeed. After a failure, another
    // commit therefore writes the same entries again at the same offset, over the partial block.
    length_ += static_cast<std::int64_t>(block.size());
    committed_ = entries_.size();
    return 0;
}

RepairTally RecordJournal::finish(bool writesFailed, const JournalFiles& files) {
    RepairTally tally;
    // Uncommitted entries are left out: their writes may not start before commit() has succeeded.
    if (writesFailed && committed_ > 0) {
        const std::vector<JournalEntry> written(entries_.begin(), entries_.begin() + static_cast<long>(committed_));
        tally = repairEntries(access_, written, files, RepairWay::putBack);
    }
    entries_.clear();
    committed_ = 0;
    if (fd_ != kNoFile) {
        if (!tally.unresolved) {
            removeFile();
        } else {
            access_.close(fd_);  // left for the next run to complete
            fd_ = kNoFile;
        }
    }
    return tally;
}

void RecordJournal::removeFile() {
    // Removed while still locked. Closing first would leave a moment in which another run could
    // lock the file and take it for a leftover.
    access_.remove(fileName());
    access_.close(fd_);
    fd_ = kNoFile;
    length_ = 0;
}

std::vector<std::string> leftoverJournals(FileAccess& access) {
    std::vector<std::string> names;
    for (const std::string& name : access.listDirectory("")) {
        if (!journalName(name)) continue;
        // Opening and locking is only a probe here. The lock is given up before the name is
        // listed, so repairLeftoverJournal() must take it anew and does nothing if it fails.
        const FileHandle fd = openUnlocked(access, name);
        if (fd == kNoFile) continue;
        access.close(fd);
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

RepairTally repairLeftoverJournal(FileAccess& access, const std::string& name, const JournalFiles& files) {
    RepairTally tally;
    const FileHandle fd = openUnlocked(access, name);
    if (fd == kNoFile) return tally;
    std::vector<std::uint8_t> image;
    if (const std::optional<FileStatus> status = access.status(fd)) {
        image.resize(static_cast<std::size_t>(std::min(status->size, kMostJournalBytes)));
        if (!readFully(access, fd, image.data(), image.size(), 0)) image.clear(), tally.unresolved = true;
    } else {
        tally.unresolved = true;
    }
    // Skipped when the journal could not be read, so that the file stays. A journal without a
    // whole block yields no entries and an empty tally, and is then removed.
    if (!tally.unresolved) tally = repairEntries(access, entriesOf(access, image, files), files, RepairWay::complete);
    if (!tally.unresolved) access.remove(name);
    access.close(fd);
    return tally;
}

}  // namespace orbitrant
