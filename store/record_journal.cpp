#include "store/record_journal.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/system.h"
#include "store/new_file.h"

namespace orbitrant {

namespace {

constexpr std::string_view kPrefix = "ORBITRANT.";
constexpr std::string_view kSuffix = ".JNL";
// A journal being made, before it is locked and named: no run looks at it.
constexpr std::string_view kMakingSuffix = ".NEW";
// The journal as its failures name it when it could not be made or written
// (and is removed): its name's form, said as what it is, since the operator
// was not making a file of that name.
constexpr const char* kNameForm = "ORBITRANT.*.JNL (record journal)";
// Names taken already, one after the other, mean something is wrong beyond
// chance.
constexpr int kNameAttempts = 4;

FileHandle targetFd(JournalTarget target, const JournalFiles& files) {
    return target == JournalTarget::planetFile ? files.planetFd : files.regenFd;
}

const std::string& targetName(JournalTarget target, const JournalFiles& files) {
    return target == JournalTarget::planetFile ? files.planetName : files.regenName;
}

// A data file as the journal names it; an empty name when it is not open.
JournalFileId idOf(FileAccess& access, FileHandle fd, const std::string& name) {
    if (fd == kNoFile) return {};
    const FileResult<FileStatus> status = access.status(fd);
    if (!status) return {};
    return JournalFileId{name, status->size, status->inode};
}

// Whether a block's file is the file open now: the same name (in any letter
// case), size and file number.
bool stillTheFile(const JournalFileId& journalled, const JournalFileId& now) {
    return !journalled.name.empty() && !now.name.empty() && equalIgnoringAsciiCase(journalled.name, now.name) &&
           journalled.size == now.size && journalled.number == now.number;
}

// A read that found fewer bytes than the file's status promised: the file
// changed under the read, which is said as an I/O error.
FileFailure asReadFailure(const FileFailure& failure) {
    return failure.is(FailureKind::pastEnd) ? FileFailure::of(FailureKind::io, failure.file) : failure;
}

// The data files written by `entries`: the settings file first, as the
// store writes it first. The first failure, named as the store names the file.
FileResult<> syncFiles(FileAccess& access, const JournalFiles& files, bool regen, bool planet) {
    for (const JournalTarget target : {JournalTarget::regenFile, JournalTarget::planetFile}) {
        const bool wanted = target == JournalTarget::regenFile ? regen : planet;
        const FileHandle fd = targetFd(target, files);
        if (!wanted || fd == kNoFile) continue;
        const FileResult<> synced = access.syncData(fd);
        if (!synced) return synced.failure().namedAs(targetName(target, files));
    }
    return {};
}

// Why an entry under a journal's name must not be used; none when it may.
std::optional<JournalRefusal> refusalOf(FileAccess& access, const FileStatus& status) {
    if (status.kind == FileKind::symbolicLink) return JournalRefusal::symbolicLink;
    if (!status.isRegular()) return JournalRefusal::notRegular;
    switch (access.trustOf(status)) {
        case FileTrust::own: return std::nullopt;
        case FileTrust::otherOwner: return JournalRefusal::otherOwner;
        case FileTrust::writableByOthers: return JournalRefusal::writableByOthers;
    }
    return JournalRefusal::otherOwner;
}

// An entry under a journal's name, opened when it may be: never through a
// link, and only once its kind and its owner allow it.
class OpenedLeftover {
public:
    OpenedLeftover(FileAccess& access, const std::string& name) : access_(access) {
        const FileResult<FileStatus> entry = access.statusOfEntry(name);
        if (!entry) return;  // gone: nothing to say
        refusal_ = refusalOf(access, *entry);
        if (refusal_) return;
        const FileResult<FileHandle> opened = access.open(name, OpenMode::readWriteEntry);
        if (!opened) {
            if (!opened.failure().is(FailureKind::notFound)) unreadable(opened.failure());
            return;
        }
        fd_ = *opened;
        // What was opened is what was looked at (nothing was put under the
        // name meanwhile), and may still be trusted.
        const FileResult<FileStatus> status = access.status(fd_);
        if (!status) {
            unreadable(status.failure());
        } else if (!status->sameFileAs(*entry)) {
            close();
        } else if ((refusal_ = refusalOf(access, *status))) {
            close();
        } else {
            status_ = *status;
        }
    }
    ~OpenedLeftover() { close(); }
    OpenedLeftover(const OpenedLeftover&) = delete;
    OpenedLeftover& operator=(const OpenedLeftover&) = delete;

    bool isOpen() const { return fd_ != kNoFile; }
    FileHandle fd() const { return fd_; }
    const FileStatus& status() const { return status_; }
    const std::optional<JournalRefusal>& refusal() const { return refusal_; }
    const std::optional<FileFailure>& failure() const { return failure_; }

    // Takes the shared lock that tells a journal that no run holds: false
    // when a live run holds it (or the lock failed: then refused).
    bool lockAsLeftover() {
        const FileResult<> locked = access_.tryLock(fd_, LockKind::shared, ByteRange::wholeFile());
        if (locked) return true;
        if (!locked.failure().is(FailureKind::heldByAnother)) unreadable(locked.failure());
        close();
        return false;
    }
    void unreadable(const FileFailure& failure) {
        refusal_ = JournalRefusal::unreadable;
        failure_ = failure;
        close();
    }
    void close() {
        if (fd_ != kNoFile) (void)access_.close(fd_);
        fd_ = kNoFile;
    }

private:
    FileAccess& access_;
    FileHandle fd_ = kNoFile;
    FileStatus status_;
    std::optional<JournalRefusal> refusal_;
    std::optional<FileFailure> failure_;
};

}  // namespace

RepairTally repairEntries(FileAccess& access, const std::vector<JournalEntry>& entries, const JournalFiles& files,
                          RepairWay way) {
    RepairTally tally;
    std::vector<std::uint8_t> onFile;
    for (const JournalEntry& entry : entries) {
        const FileHandle fd = targetFd(entry.target, files);
        const std::size_t length = entry.after.size();
        if (fd == kNoFile || length == 0 || entry.before.size() != length || entry.offset < 0) continue;
        onFile.resize(length);
        // A record no longer (wholly) in the file is not written.
        if (!readFully(access, fd, onFile.data(), length, entry.offset)) continue;
        if (onFile == entry.before || onFile == entry.after) continue;
        // Cut in two: the new bytes up to where the copy stopped, the old
        // ones from there on. Any other mixture is the game's doing.
        const auto cut = std::mismatch(onFile.begin(), onFile.end(), entry.after.begin()).first - onFile.begin();
        if (!std::equal(onFile.begin() + cut, onFile.end(), entry.before.begin() + cut)) continue;
        const std::vector<std::uint8_t>& wanted = way == RepairWay::complete ? entry.after : entry.before;
        const RecordWrite write{entry.offset, wanted.data(), length};
        const RecordsWritten written = access.writeRecords(fd, std::span(&write, 1));
        if (written.done() && readFully(access, fd, onFile.data(), length, entry.offset) && onFile == wanted) {
            ++(way == RepairWay::complete ? tally.completed : tally.putBack);
        } else if (!tally.unfinished) {
            // Written, but not found on file as written: the device failed.
            const FileFailure failure =
                written.done() ? FileFailure::of(FailureKind::io, std::string()) : *written.failure;
            tally.unfinished = failure.namedAs(targetName(entry.target, files));
        }
    }
    return tally;
}

RecordJournal::~RecordJournal() {
    // A journal that still has records to repair stays for the next run.
    close();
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
    // A write that a kill can cut at any byte is noted whatever its place.
    if (access_.recordWriteCuts() == RecordWriteCuts::atPageBoundaries && !canTear(offset, length)) return;
    entries_.push_back(JournalEntry{target, offset, {before, before + length}, {after, after + length}});
}

FileResult<> RecordJournal::create() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const FileResult<NewFile> made = createNewFile(access_, "", kPrefix, kMakingSuffix);
        if (!made) return made.failure().namedAs(kNameForm);
        const std::string name =
            made->name.substr(0, made->name.size() - kMakingSuffix.size()) + std::string(kSuffix);
        // Locked before it has a name that another run looks for.
        FileResult<> failed = access_.tryLock(made->handle, LockKind::exclusive, ByteRange::wholeFile());
        if (failed) {
            const FileResult<> named = access_.renameNew(made->name, name);
            if (named) {
                fd_ = made->handle;
                name_ = name;
                length_ = 0;
                return {};
            }
            // A journal of that name already: made again under another.
            if (!named.failure().is(FailureKind::exists)) failed = named.failure().namedAs(name);
        }
        (void)access_.close(made->handle);
        (void)access_.remove(made->name);
        if (!failed) return failed;
    }
    return FileFailure::of(FailureKind::exists, kNameForm);
}

FileResult<> RecordJournal::commit(const JournalFiles& files) {
    if (!hasUncommitted()) return {};
    std::vector<std::uint8_t> bytes;
    const bool first = fd_ == kNoFile;
    if (first) {
        const FileResult<> created = create();
        if (!created) return created;
        bytes = encodeJournalHeader(JournalState::open);
    }
    JournalBlock block{idOf(access_, files.planetFd, files.planetName),
                       idOf(access_, files.regenFd, files.regenName),
                       {entries_.begin() + static_cast<long>(committed_), entries_.end()}};
    appendJournalBlock(bytes, block);
    // The journal's failures are said under its name's form: a journal that
    // could not be written is removed, so its own name would lead nowhere.
    const FileResult<> written = writeFully(access_, fd_, bytes.data(), bytes.size(), length_);
    if (!written) return written.failure().namedAs(kNameForm);
    const FileResult<> synced = access_.syncData(fd_);
    if (!synced) return synced.failure().namedAs(kNameForm);
    // The journal's name lasts as well as its bytes.
    if (first) {
        const FileResult<> named = access_.syncDirectory();
        if (!named) return named.failure().namedAs(kNameForm);
    }
    length_ += static_cast<std::int64_t>(bytes.size());
    for (const JournalEntry& entry : block.entries) {
        (entry.target == JournalTarget::planetFile ? planetCovered_ : regenCovered_) = true;
    }
    committed_ = entries_.size();
    return {};
}

void RecordJournal::startSync(const JournalFiles& files) {
    for (const JournalTarget target : {JournalTarget::regenFile, JournalTarget::planetFile}) {
        const bool covered = target == JournalTarget::regenFile ? regenCovered_ : planetCovered_;
        const FileHandle fd = targetFd(target, files);
        // finish() makes them durable, or says why not.
        if (covered && fd != kNoFile) (void)access_.startSync(fd);
    }
}

FileResult<> RecordJournal::syncWrittenFiles(const JournalFiles& files) {
    return syncFiles(access_, files, regenCovered_, planetCovered_);
}

RepairTally RecordJournal::finish(bool writesFailed, const JournalFiles& files) {
    RepairTally tally;
    if (writesFailed && committed_ > 0) {
        const std::vector<JournalEntry> written(entries_.begin(), entries_.begin() + static_cast<long>(committed_));
        tally = repairEntries(access_, written, files, RepairWay::putBack);
    }
    entries_.clear();
    committed_ = 0;
    if (fd_ == kNoFile) return tally;
    // The records are durable before the journal that could mend them goes.
    if (!tally.unfinished) {
        const FileResult<> synced = syncWrittenFiles(files);
        if (!synced) tally.unfinished = synced.failure();
    }
    if (tally.unfinished) {
        close();  // left for the next run
    } else {
        markDoneAndRemove();
    }
    planetCovered_ = regenCovered_ = false;
    return tally;
}

void RecordJournal::markDoneAndRemove() {
    // Marked first: a kill before the removal leaves a journal that repairs
    // nothing, so that a change the game makes afterwards is never undone.
    const std::vector<std::uint8_t> header = encodeJournalHeader(JournalState::done);
    if (writeFully(access_, fd_, header.data(), header.size(), 0)) (void)access_.syncData(fd_);
    (void)access_.remove(name_);
    close();
}

void RecordJournal::close() {
    if (fd_ != kNoFile) (void)access_.close(fd_);
    fd_ = kNoFile;
    name_.clear();
    length_ = 0;
}

bool isJournalName(std::string_view name) {
    return name.size() > kPrefix.size() + kSuffix.size() && equalIgnoringAsciiCase(name.substr(0, kPrefix.size()), kPrefix) &&
           equalIgnoringAsciiCase(name.substr(name.size() - kSuffix.size()), kSuffix);
}

std::vector<std::string> journalsLeft(FileAccess& access) {
    std::vector<std::string> names;
    for (const std::string& name : access.listDirectory("").valueOr({})) {
        if (!isJournalName(name)) continue;
        OpenedLeftover leftover(access, name);
        // What may not be used is left all the same (its repair says why);
        // a journal that a live run holds is not, nor one gone meanwhile.
        const bool left = leftover.isOpen() ? leftover.lockAsLeftover() || leftover.refusal().has_value()
                                            : leftover.refusal().has_value();
        if (left) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

LeftoverRepair repairLeftoverJournal(FileAccess& access, const std::string& name, const JournalFiles& files) {
    LeftoverRepair result;
    OpenedLeftover leftover(access, name);
    const auto refused = [&] {
        result.refusal = leftover.refusal();
        result.unreadable = leftover.failure();
        return result;
    };
    if (!leftover.isOpen() || !leftover.lockAsLeftover()) return refused();
    const FileStatus& status = leftover.status();
    if (status.size < 0 || static_cast<std::uint64_t>(status.size) > journal_format::kMostJournalBytes) {
        result.refusal = JournalRefusal::damaged;
        return result;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.size));
    if (const FileResult<> read = readFully(access, leftover.fd(), bytes.data(), bytes.size(), 0); !read) {
        leftover.unreadable(asReadFailure(read.failure()));
        return refused();
    }
    const JournalImage image = decodeJournal(bytes);
    if (image.damage != JournalDamage::none) {
        result.refusal =
            image.damage == JournalDamage::earlierVersion ? JournalRefusal::earlierVersion : JournalRefusal::damaged;
        return result;
    }

    if (image.state == JournalState::open) {
        const JournalFileId planet = idOf(access, files.planetFd, files.planetName);
        const JournalFileId regen = idOf(access, files.regenFd, files.regenName);
        std::vector<JournalEntry> entries;
        bool planetCovered = false;
        bool regenCovered = false;
        for (const JournalBlock& block : image.blocks) {
            const bool planetHolds = stillTheFile(block.planetFile, planet);
            const bool regenHolds = stillTheFile(block.regenFile, regen);
            for (const JournalEntry& entry : block.entries) {
                const bool planetEntry = entry.target == JournalTarget::planetFile;
                if (!(planetEntry ? planetHolds : regenHolds)) continue;
                (planetEntry ? planetCovered : regenCovered) = true;
                entries.push_back(entry);
            }
        }
        result.tally = repairEntries(access, entries, files, RepairWay::complete);
        if (!result.tally.unfinished && result.tally.completed > 0) {
            const FileResult<> synced = syncFiles(access, files, regenCovered, planetCovered);
            if (!synced) result.tally.unfinished = synced.failure();
        }
        if (result.tally.unfinished) return result;  // left for the next run

        // Marked done before it goes, as its writer would have. Windows
        // lets no handle write what a shared lock covers, its own included.
        (void)access.unlock(leftover.fd(), ByteRange::wholeFile());
        if (access.tryLock(leftover.fd(), LockKind::exclusive, ByteRange::wholeFile())) {
            const std::vector<std::uint8_t> header = encodeJournalHeader(JournalState::done);
            if (writeFully(access, leftover.fd(), header.data(), header.size(), 0)) {
                (void)access.syncData(leftover.fd());
            }
        }
    }
    // Only the file looked at goes: nothing put under the name meanwhile.
    const FileResult<FileStatus> entry = access.statusOfEntry(name);
    if (entry && entry->kind == FileKind::regular && entry->sameFileAs(status)) (void)access.remove(name);
    return result;
}

}  // namespace orbitrant
