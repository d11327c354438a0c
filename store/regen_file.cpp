#include "store/regen_file.h"

#include <algorithm>
#include <array>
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

// Where the file of `name` is replaced: the file a symbolic link leads to
// (the operator may keep the settings elsewhere), else the name itself; the
// failure when the links cannot be followed, which are never replaced.
FileResult<std::string> replacedPath(FileAccess& files, const std::string& name) { return files.followLinks(name); }

// The folder part of a path, with its slash; empty for a bare name.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "slot 7" or "slots 7 to 9".
std::string slotsText(std::int64_t first, std::int64_t last) {
    if (first == last) return "slot " + std::to_string(first);
    return "slots " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

std::string rebuildNotice(const RegenRebuilt& rebuilt) {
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
    const std::string backup = rebuilt.backupFolder + kBackupFileName;
    text += rebuilt.backupIsTheOldFile ? "; the old file is in " + backup + "."
                                       : "; the old file held only the defaults, and " + backup + " was left as it was.";
    return text;
}

void removeLeftRebuildFiles(FileAccess& files, const std::vector<std::string>& names) {
    removeLeftNewFiles(files, names, kTemporaryPrefix, kNewFileSuffix);
    removeLeftNewFiles(files, names, kTemporaryPrefix, kBackupSuffix);
}

RegenFile::~RegenFile() { close(); }

void RegenFile::close() {
    if (fd_ != kNoFile) {
        (void)files_.close(fd_);
        fd_ = kNoFile;
    }
}

FileResult<RegenFile::State> RegenFile::check(std::int32_t planetSlots) {
    FileAccess& files = files_;
    const bool knownName = !name_.empty();
    if (!knownName) name_ = resolveFileName(files, kRegenFileName);
    FileResult<FileStatus> named = files.statusOf(name_);
    if (!named && named.failure().is(FailureKind::notFound) && knownName) {
        // Gone, or there under another letter case now.
        name_ = resolveFileName(files, kRegenFileName);
        named = files.statusOf(name_);
    }
    if (!named) {
        close();
        if (named.failure().is(FailureKind::notFound)) return State::needsRebuild;
        return named.failure();
    }
    if (!named->isRegular()) {
        close();
        return FileFailure::of(named->kind == FileKind::directory ? FailureKind::isDirectory : FailureKind::notRegular,
                               name_);
    }
    if (fd_ != kNoFile) {
        const FileResult<FileStatus> opened = files.status(fd_);
        if (!opened || !opened->sameFileAs(*named)) close();
    }
    if (fd_ == kNoFile) {
        const FileResult<FileHandle> opened = openRegularFile(files, name_, OpenMode::readWrite);
        if (!opened) return opened.failure();
        fd_ = *opened;
    }
    const FileResult<FileStatus> opened = files.status(fd_);
    if (!opened) return opened.failure();
    if (planetSlots == 0 || recordsIn(opened->size) == planetSlots) return State::inLine;
    return State::needsRebuild;
}

FileResult<RegenFile::State> RegenFile::rebuild(std::int32_t planetSlots, const FileStatus& planetFile) {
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
        const FileResult<FileStatus> opened = files.status(fd_);
        if (!opened) return opened.failure();
        oldRecords = recordsIn(opened->size);
        kept = std::min(oldRecords, slots);
        if (kept > 0) {
            const FileResult<> read =
                readFully(files, fd_, image.data(), static_cast<std::size_t>(kept) * kRegenRecordSize, 0);
            if (!read) return read.failure();
            defaults = RegenRecord::decode(image.data());
        }
    }
    for (std::int64_t slot = kept; slot < slots; ++slot) {
        defaults.encode(image.data() + static_cast<std::size_t>(slot) * kRegenRecordSize);
    }

    // The new file, the backup and the temporary files lie where the file
    // does, which a symbolic link may put elsewhere.
    const FileResult<std::string> replaced = replacedPath(files, name_);
    if (!replaced) return replaced.failure();
    const std::string path = *replaced;
    const std::string folder = folderOf(path);
    const SignalHold hold;
    bool backupIsTheOldFile = true;
    if (exists) {
        const FileResult<> setAside = setAsideAsBackup(folder, planetFile, backupIsTheOldFile);
        if (!setAside) return setAside.failure();
    }
    // Some systems replace no file that a handle keeps open, this
    // program's own included: the old file is closed first (check() opens
    // whatever stands under the name afterwards, the old file when the
    // replacement failed).
    close();
    const FileResult<> written = replaceFile(
        files, TemporaryName{folder, kTemporaryPrefix, kNewFileSuffix}, path,
        [&](FileHandle fd) {
            return image.empty() ? FileResult<>() : writeFully(files, fd, image.data(), image.size(), 0);
        },
        planetFile);
    if (!written) return written.failure();
    if (oldRecords > 0) rebuilt_ = RegenRebuilt{oldRecords, planetSlots, backupIsTheOldFile, folder};
    return check(planetSlots);
}

std::optional<RegenRebuilt> RegenFile::takeRebuilt() {
    std::optional<RegenRebuilt> taken = rebuilt_;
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
FileResult<> RegenFile::setAsideAsBackup(const std::string& folder, const FileStatus& planetFile,
                                         bool& backupIsTheOldFile) {
    FileAccess& files = files_;
    const std::string backupName = folder.empty() ? resolveFileName(files, kBackupFileName) : folder + kBackupFileName;
    if (const FileResult<FileStatus> backup = files.statusOfEntry(backupName); backup && backup->isRegular()) {
        const FileResult<FileStatus> current = files.status(fd_);
        // Set aside already, by a rebuild that did not get further.
        if (current && backup->sameFileAs(*current)) return {};
        if (holdsOnlyItsDefaults()) {
            backupIsTheOldFile = false;
            return {};
        }
    }
    const FileResult<std::string> second = linkUnderNewName(files, fd_, folder, kTemporaryPrefix, kBackupSuffix);
    if (!second) {
        if (second.failure().is(FailureKind::notSupported)) return copyAsBackup(folder, backupName, planetFile);
        // No name was given: the form of the names tried is the one said.
        return second.failure().namedAs(newFileForm(folder, kTemporaryPrefix, kBackupSuffix));
    }
    const FileResult<> renamed = files.rename(*second, backupName);
    if (!renamed) {
        (void)files.remove(*second);
        return renamed;
    }
    (void)files.syncDirectory();
    return {};
}

FileResult<> RegenFile::copyAsBackup(const std::string& folder, const std::string& backupName,
                                     const FileStatus& planetFile) {
    const FileResult<FileStatus> opened = files_.status(fd_);
    if (!opened) return opened.failure();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(opened->size));
    const FileResult<> read = readFully(files_, fd_, bytes.data(), bytes.size(), 0);
    if (!read) return read;
    return replaceFile(
        files_, TemporaryName{folder, kTemporaryPrefix, kBackupSuffix}, backupName,
        [&](FileHandle fd) {
            return bytes.empty() ? FileResult<>() : writeFully(files_, fd, bytes.data(), bytes.size(), 0);
        },
        planetFile);
}

bool RegenFile::holdsOnlyItsDefaults() {
    const FileResult<FileStatus> opened = files_.status(fd_);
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
