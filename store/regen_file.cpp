#include "store/regen_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/file_access.h"
#include "platform/signal_hold.h"
#include "store/file_replace.h"
#include "store/new_file.h"
#include "store/records.h"

namespace orbitrant {

namespace {

constexpr const char* kRegenFileName = "ZORVELIX.DAT";
constexpr const char* kBackupFileName = "ZORVELIX.BAK";
// The temporary files: ZORVELIX.<random>.TMP, the new file while it is
// written; ZORVELIX.<random>.BTM, the old one's second name on its way to
// ZORVELIX.BAK.
constexpr std::string_view kTemporaryPrefix = "ZORVELIX.";
constexpr std::string_view kNewFileSuffix = ".TMP";
constexpr std::string_view kBackupSuffix = ".BTM";

// A rebuilt file never holds more records than a planet file has slots.
constexpr std::int64_t kMostRebuiltRecords = kMaxSlots;

std::int64_t recordsIn(std::int64_t length) { return length / static_cast<std::int64_t>(kRegenRecordSize); }

// The error of a call that reported none: an I/O error.
int codeOrIo(int code) { return code != 0 ? code : EIO; }

// Where the file of `name` is replaced: the file a symbolic link leads to
// (the operator may keep the settings elsewhere), else the name itself.
std::string replacedPath(FileAccess& files, const std::string& name) {
    // A link that leads nowhere is replaced.
    return files.followLinks(name).value_or(name);
}

// The folder part of a path, with its slash; empty for a bare name.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where the file system gives no second names (FAT, exFAT, some network
// shares, a system without /proc for the open file's), or not to this file:
// the backup is a copy instead.
bool noSecondNameHere(int error) {
    return error == ENOTSUP || error == EPERM || error == ENOENT || error == EMLINK || error == EXDEV;
}

// "slot 7" or "slots 7 to 9".
std::string slotsText(std::int64_t first, std::int64_t last) {
    if (first == last) return "slot " + std::to_string(first);
    return "slots " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

std::string rebuildNotice(const SettingsRebuilt& rebuilt) {
    const std::int64_t before = rebuilt.oldRecords;
    const std::int64_t now = rebuilt.newRecords;
    // Records 0 to kept - 1 are the old file's.
    const std::int64_t kept = std::min(before, now);
    std::string text = "Planet slots changed from " + std::to_string(before) + " to " + std::to_string(now) + ": ";
    text += kept >= 2 ? "the settings of " + slotsText(1, kept - 1) + " were kept" : std::string("the defaults were kept");
    if (now > before) {
        text += kept >= 2 ? ", new slots take the defaults" : ", new slots take them";
    } else {
        text += std::string(kept >= 2 ? ", those" : ", the settings") + " of " + slotsText(now, before - 1) +
                " were dropped";
    }
    text += rebuilt.backupIsTheOldFile ? "; the old file is in ZORVELIX.BAK."
                                       : "; the old file held only the defaults, and ZORVELIX.BAK was left as it was.";
    return text;
}

void removeLeftRebuildFiles(FileAccess& files) {
    removeLeftNewFiles(files, kTemporaryPrefix, kNewFileSuffix);
    removeLeftNewFiles(files, kTemporaryPrefix, kBackupSuffix);
}

RegenFile::~RegenFile() { close(); }

void RegenFile::close() {
    if (fd_ != kNoFile) {
        files_.close(fd_);
        fd_ = kNoFile;
    }
}

RegenFile::State RegenFile::check(std::int32_t planetSlots) {
    FileAccess& files = files_;
    if (name_.empty()) name_ = resolveFileName(files, kRegenFileName);
    std::optional<FileStatus> named = files.statusOf(name_);
    if (!named && errno == ENOENT) {
        // Gone, or there under another letter case now.
        name_ = resolveFileName(files, kRegenFileName);
        named = files.statusOf(name_);
    }
    if (!named) {
        const int error = errno;
        close();
        errno = error;  // the reason stays for the caller
        return error == ENOENT ? State::needsRebuild : State::unusable;
    }
    if (!named->isRegular()) {
        close();
        errno = named->kind == FileKind::directory ? EISDIR : EINVAL;
        return State::unusable;
    }
    if (fd_ != kNoFile) {
        const std::optional<FileStatus> opened = files.status(fd_);
        if (!opened || !opened->sameFileAs(*named)) close();
    }
    if (fd_ == kNoFile) {
        fd_ = openRegularFile(files, name_, OpenMode::readWrite);
        if (fd_ == kNoFile) return State::unusable;
    }
    const std::optional<FileStatus> opened = files.status(fd_);
    if (!opened) return State::unusable;
    if (planetSlots == 0 || recordsIn(opened->size) == planetSlots) return State::inLine;
    return State::needsRebuild;
}

std::optional<FileFailure> RegenFile::rebuild(std::int32_t planetSlots, const FileStatus& planetFile) {
    FileAccess& files = files_;
    // The records of the slots that both counts have are kept as they are;
    // every new slot gets the old record 0, or the built-in defaults when
    // the old file has none (or there is no old file).
    const auto slots = static_cast<std::int64_t>(std::max<std::int32_t>(planetSlots, 0));
    std::vector<std::uint8_t> image(static_cast<std::size_t>(slots) * kRegenRecordSize);
    const bool exists = fd_ != kNoFile;
    std::int64_t oldRecords = 0;
    std::int64_t kept = 0;
    RegenRecord defaults = RegenRecord::builtInDefaults();
    if (exists) {
        errno = 0;
        const std::optional<FileStatus> opened = files.status(fd_);
        if (!opened) return FileFailure{name(), codeOrIo(errno)};
        oldRecords = recordsIn(opened->size);
        kept = std::min(oldRecords, slots);
        if (kept > 0 && !readFully(files, fd_, image.data(), static_cast<std::size_t>(kept) * kRegenRecordSize, 0)) {
            return FileFailure{name(), codeOrIo(errno)};
        }
        if (kept > 0) defaults = RegenRecord::decode(image.data());
    }
    for (std::int64_t slot = kept; slot < slots; ++slot) {
        defaults.encode(image.data() + static_cast<std::size_t>(slot) * kRegenRecordSize);
    }

    // The new file, the backup and the temporary files lie where the file
    // does, which a symbolic link may put elsewhere.
    const std::string path = replacedPath(files, name_);
    const std::string folder = folderOf(path);
    const SignalHold hold;
    bool backupIsTheOldFile = true;
    if (exists) {
        if (std::optional<FileFailure> failure = setAsideAsBackup(folder, planetFile, backupIsTheOldFile)) {
            return failure;
        }
    }
    // Some systems replace no file that a handle keeps open, this
    // program's own included: the old file is closed first (check() opens
    // whatever stands under the name afterwards, the old file when the
    // replacement failed).
    close();
    if (std::optional<FileFailure> failure = replaceFile(
            files, TemporaryName{folder, kTemporaryPrefix, kNewFileSuffix}, path,
            [&](FileHandle fd) { return image.empty() || writeFully(files, fd, image.data(), image.size(), 0); },
            planetFile)) {
        return failure;
    }
    if (oldRecords > 0) rebuilt_ = SettingsRebuilt{oldRecords, planetSlots, backupIsTheOldFile};
    errno = 0;
    if (check(planetSlots) != State::inLine) return FileFailure{name(), codeOrIo(errno)};
    return std::nullopt;
}

std::optional<SettingsRebuilt> RegenFile::takeRebuilt() {
    std::optional<SettingsRebuilt> taken = rebuilt_;
    rebuilt_.reset();
    return taken;
}

// The file about to be replaced becomes ZORVELIX.BAK, without a copy: a second
// name for the file this program holds open (never one that a name leads to
// by now), put in place by a rename, which replaces whatever stood under
// ZORVELIX.BAK without following it. Where the file system gives no second
// names, ZORVELIX.BAK is a copy, replaced whole in the same way. A file that
// holds nothing but copies of its record 0 carries no setting that the new
// file lacks, so the backup it would replace is kept.
std::optional<FileFailure> RegenFile::setAsideAsBackup(const std::string& folder, const FileStatus& planetFile,
                                                       bool& backupIsTheOldFile) {
    FileAccess& files = files_;
    const std::string backupName = folder.empty() ? resolveFileName(files, kBackupFileName) : folder + kBackupFileName;
    if (const std::optional<FileStatus> backup = files.statusOfEntry(backupName); backup && backup->isRegular()) {
        const std::optional<FileStatus> current = files.status(fd_);
        // Set aside already, by a rebuild that did not get further.
        if (current && backup->sameFileAs(*current)) return std::nullopt;
        if (holdsOnlyItsDefaults()) {
            backupIsTheOldFile = false;
            return std::nullopt;
        }
    }
    errno = 0;
    const std::optional<std::string> second = linkUnderNewName(files, fd_, folder, kTemporaryPrefix, kBackupSuffix);
    if (!second) {
        const int error = codeOrIo(errno);
        if (noSecondNameHere(error)) return copyAsBackup(folder, backupName, planetFile);
        return FileFailure{newFileForm(folder, kTemporaryPrefix, kBackupSuffix), error};
    }
    if (files.rename(*second, backupName) != 0) {
        const int error = codeOrIo(errno);
        files.remove(*second);
        return FileFailure{backupName, error};
    }
    files.syncDirectory();
    return std::nullopt;
}

std::optional<FileFailure> RegenFile::copyAsBackup(const std::string& folder, const std::string& backupName,
                                                   const FileStatus& planetFile) {
    errno = 0;
    const std::optional<FileStatus> opened = files_.status(fd_);
    if (!opened) return FileFailure{name(), codeOrIo(errno)};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(opened->size));
    if (!readFully(files_, fd_, bytes.data(), bytes.size(), 0)) return FileFailure{name(), codeOrIo(errno)};
    return replaceFile(
        files_, TemporaryName{folder, kTemporaryPrefix, kBackupSuffix}, backupName,
        [&](FileHandle fd) { return bytes.empty() || writeFully(files_, fd, bytes.data(), bytes.size(), 0); },
        planetFile);
}

bool RegenFile::holdsOnlyItsDefaults() {
    const std::optional<FileStatus> opened = files_.status(fd_);
    if (!opened) return false;
    // A file without a whole record holds no setting either.
    const std::int64_t records = recordsIn(opened->size);
    if (records == 0) return true;
    if (records > kMostRebuiltRecords) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(records) * kRegenRecordSize);
    if (!readFully(files_, fd_, bytes.data(), bytes.size(), 0)) return false;
    for (std::int64_t record = 1; record < records; ++record) {
        const auto at = bytes.begin() + record * static_cast<std::int64_t>(kRegenRecordSize);
        if (!std::equal(bytes.begin(), bytes.begin() + kRegenRecordSize, at)) return false;
    }
    return true;
}

}  // namespace orbitrant
