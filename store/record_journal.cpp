#include "store/record_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

namespace orbitrant {

namespace {

constexpr std::string_view kMagic = "ORBJNL1\n";
constexpr std::string_view kPrefix = "ORBITRANT.";
constexpr std::string_view kSuffix = ".JNL";
// Header of a block: the magic, the payload's length (4 bytes) and its
// checksum (8 bytes).
constexpr std::size_t kHeaderSize = 8 + 4 + 8;
// A journal is never read beyond this (a move journals some 1,400 records).
constexpr off_t kMostJournalBytes = 64 << 20;

std::uint64_t checksum(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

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

Identity identityOf(int fd) {
    if (fd < 0) return {};
    const std::optional<FileStatus> status = fileAccess().status(fd);
    if (!status) return {};
    return {static_cast<std::uint64_t>(status->device), static_cast<std::uint64_t>(status->inode)};
}

int targetFd(JournalTarget target, const JournalFiles& files) {
    return target == JournalTarget::planetFile ? files.planetFd : files.settingsFd;
}

bool journalName(std::string_view name) {
    if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
        return false;
    }
    const std::string_view digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    long pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    return error == std::errc() && end == digits.data() + digits.size() && pid > 0;
}

// Opens a journal and takes its lock: the descriptor, or -1 when it is gone,
// not a regular file, or still locked by the run that writes it.
int openUnlocked(const std::string& name) {
    const int fd = openRegularFile(name, O_RDWR);
    if (fd < 0) return -1;
    if (fileAccess().tryLock(fd, LockKind::exclusive, ByteRange::wholeFile()) != 0) {
        fileAccess().close(fd);
        return -1;
    }
    return fd;
}

// The entries of the blocks of a journal image that are whole and whose
// files are still the ones journalled.
std::vector<JournalEntry> entriesOf(const std::vector<std::uint8_t>& image, const JournalFiles& files) {
    std::vector<JournalEntry> entries;
    const Identity planet = identityOf(files.planetFd);
    const Identity settings = identityOf(files.settingsFd);
    std::size_t at = 0;
    while (image.size() - at >= kHeaderSize && std::memcmp(image.data() + at, kMagic.data(), kMagic.size()) == 0) {
        const std::size_t length = get(image.data() + at + 8, 4);
        const std::uint64_t sum = get(image.data() + at + 12, 8);
        at += kHeaderSize;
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
            if (end - entry < 11) break;
            JournalEntry read;
            read.target = entry[0] == 0 ? JournalTarget::planetFile : JournalTarget::settingsFile;
            read.offset = static_cast<off_t>(get(entry + 1, 8));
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

RepairTally repairEntries(const std::vector<JournalEntry>& entries, const JournalFiles& files, RepairWay way) {
    RepairTally tally;
    std::vector<std::uint8_t> onFile;
    for (const JournalEntry& entry : entries) {
        const int fd = targetFd(entry.target, files);
        const std::size_t length = entry.after.size();
        if (fd < 0 || length == 0 || entry.before.size() != length) continue;
        onFile.resize(length);
        // A record no longer (wholly) in the file is not written.
        if (!readFully(fd, onFile.data(), length, entry.offset)) continue;
        if (onFile == entry.before || onFile == entry.after) continue;
        // Cut in two: the new bytes up to where the copy stopped, the old
        // ones from there on. Any other mixture is the game's doing.
        const auto cut = std::mismatch(onFile.begin(), onFile.end(), entry.after.begin()).first - onFile.begin();
        if (!std::equal(onFile.begin() + cut, onFile.end(), entry.before.begin() + cut)) continue;
        const std::vector<std::uint8_t>& wanted = way == RepairWay::complete ? entry.after : entry.before;
        const RecordWrite write{entry.offset, wanted.data(), length};
        const bool written = fileAccess().writeRecords(fd, std::span(&write, 1)) == 1;
        if (written && readFully(fd, onFile.data(), length, entry.offset) && onFile == wanted) {
            ++(way == RepairWay::complete ? tally.completed : tally.putBack);
        } else {
            tally.unresolved = true;
        }
    }
    return tally;
}

RecordJournal::~RecordJournal() {
    // A journal that still has records to repair stays for the next run.
    if (fd_ >= 0) fileAccess().close(fd_);
}

bool RecordJournal::canTear(off_t offset, std::size_t length) {
    static const off_t page = ::sysconf(_SC_PAGESIZE);
    return length > 0 && offset / page != (offset + static_cast<off_t>(length) - 1) / page;
}

void RecordJournal::add(JournalTarget target, off_t offset, const std::uint8_t* before, const std::uint8_t* after,
                        std::size_t length) {
    if (!canTear(offset, length)) return;
    entries_.push_back(JournalEntry{target, offset, {before, before + length}, {after, after + length}});
}

std::string RecordJournal::fileName() {
    return std::string(kPrefix) + std::to_string(::getpid()) + std::string(kSuffix);
}

int RecordJournal::commit(const JournalFiles& files) {
    if (!hasUncommitted()) return 0;
    FileAccess& access = fileAccess();
    if (fd_ < 0) {
        const int fd = access.open(fileName(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        if (fd < 0) return errno;
        if (access.tryLock(fd, LockKind::exclusive, ByteRange::wholeFile()) != 0) {
            const int error = errno;
            access.close(fd);
            access.remove(fileName());
            return error;
        }
        // Readable by the game's account, which may run the repair.
        if (const std::optional<FileStatus> planet = access.status(files.planetFd)) {
            if (access.changeOwner(fd, planet->owner, planet->group) != 0) {
                access.changeOwner(fd, static_cast<uid_t>(-1), planet->group);
            }
            access.changeMode(fd, planet->mode & 0666);
        }
        fd_ = fd;
        length_ = 0;
    }
    std::vector<std::uint8_t> payload;
    const Identity planet = identityOf(files.planetFd);
    const Identity settings = identityOf(files.settingsFd);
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
    if (!writeFully(fd_, block.data(), block.size(), length_)) return errno != 0 ? errno : EIO;
    if (access.sync(fd_) != 0) return errno;
    length_ += static_cast<off_t>(block.size());
    committed_ = entries_.size();
    return 0;
}

RepairTally RecordJournal::finish(bool writesFailed, const JournalFiles& files) {
    RepairTally tally;
    if (writesFailed && committed_ > 0) {
        const std::vector<JournalEntry> written(entries_.begin(), entries_.begin() + static_cast<long>(committed_));
        tally = repairEntries(written, files, RepairWay::putBack);
    }
    entries_.clear();
    committed_ = 0;
    if (fd_ >= 0) {
        if (!tally.unresolved) {
            removeFile();
        } else {
            fileAccess().close(fd_);  // left for the next run to complete
            fd_ = -1;
        }
    }
    return tally;
}

void RecordJournal::removeFile() {
    fileAccess().remove(fileName());
    fileAccess().close(fd_);
    fd_ = -1;
    length_ = 0;
}

std::vector<std::string> leftoverJournals() {
    std::vector<std::string> names;
    for (const std::string& name : fileAccess().listDirectory()) {
        if (!journalName(name)) continue;
        const int fd = openUnlocked(name);
        if (fd < 0) continue;
        fileAccess().close(fd);
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

RepairTally repairLeftoverJournal(const std::string& name, const JournalFiles& files) {
    RepairTally tally;
    const int fd = openUnlocked(name);
    if (fd < 0) return tally;
    std::vector<std::uint8_t> image;
    if (const std::optional<FileStatus> status = fileAccess().status(fd)) {
        image.resize(static_cast<std::size_t>(std::min(status->size, kMostJournalBytes)));
        if (!readFully(fd, image.data(), image.size(), 0)) image.clear(), tally.unresolved = true;
    } else {
        tally.unresolved = true;
    }
    if (!tally.unresolved) tally = repairEntries(entriesOf(image, files), files, RepairWay::complete);
    if (!tally.unresolved) fileAccess().remove(name);
    fileAccess().close(fd);
    return tally;
}

}  // namespace orbitrant
