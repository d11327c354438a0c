#include "store/regen_file.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/file_access.h"
#include "platform/signal_hold.h"
#include "store/file_replace.h"
#include "store/records.h"

namespace orbitrant {

namespace {

constexpr const char* kRegenTempName = "ZORVELIX.TMP";
constexpr const char* kBackupFileName = "ZORVELIX.BAK";
constexpr const char* kBackupTempName = "ZORVELIX.BTM";

// A rebuilt file never holds more records than a planet file has slots.
constexpr std::int64_t kMostRebuiltRecords = kMaxSlots;

std::int64_t recordsIn(std::int64_t length) { return length / static_cast<std::int64_t>(kRegenRecordSize); }

// Where the file of `name` is replaced: the file a symbolic link leads to
// (the operator may keep the settings elsewhere), else the name itself.
std::string replacedPath(FileAccess& files, const std::string& name) {
    // A link that leads nowhere is replaced.
    return files.followLinks(name).valueOr(name);
}

// The folder part of a path, with its slash; empty for a bare name.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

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
    // Every slot gets the old record 0, or the built-in defaults when the
    // old file has none (or there is no old file).
    RegenRecord defaults = RegenRecord::builtInDefaults();
    const bool exists = fd_ != kNoFile;
    std::int64_t oldRecords = 0;
    if (exists) {
        const FileResult<FileStatus> opened = files.status(fd_);
        if (!opened) return opened.failure();
        oldRecords = recordsIn(opened->size);
        if (oldRecords > 0) {
            std::array<std::uint8_t, kRegenRecordSize> bytes{};
            const FileResult<> read = readFully(files, fd_, bytes.data(), bytes.size(), 0);
            if (!read) return read.failure();
            defaults = RegenRecord::decode(bytes.data());
        }
    }
    std::vector<std::uint8_t> image(static_cast<std::size_t>(planetSlots) * kRegenRecordSize);
    for (std::int32_t slot = 0; slot < planetSlots; ++slot) {
        defaults.encode(image.data() + static_cast<std::size_t>(slot) * kRegenRecordSize);
    }

    // The new file, the backup and the temporary files lie where the file
    // does, which a symbolic link may put elsewhere.
    const std::string path = replacedPath(files, name_);
    const std::string folder = folderOf(path);
    const SignalHold hold;
    if (exists) {
        const FileResult<> setAside = setAsideAsBackup(path, folder);
        if (!setAside) return setAside.failure();
    }
    // Some systems replace no file that a handle keeps open, this
    // program's own included: the old file is closed first (check() opens
    // whatever stands under the name afterwards, the old file when the
    // replacement failed).
    close();
    const FileResult<> written = replaceFile(
        files, folder + kRegenTempName, path,
        [&](FileHandle fd) {
            return image.empty() ? FileResult<>() : writeFully(files, fd, image.data(), image.size(), 0);
        },
        planetFile);
    if (!written) return written.failure();
    if (oldRecords > 0) replacedRecords_ = oldRecords;
    return check(planetSlots);
}

std::optional<std::int64_t> RegenFile::takeReplacedRecords() {
    std::optional<std::int64_t> taken = replacedRecords_;
    replacedRecords_.reset();
    return taken;
}

// The file about to be replaced becomes ZORVELIX.BAK, without a copy: a second
// name for the same file, put in place by a rename. Where the file system
// gives no second names (FAT, exFAT, some network shares), ZORVELIX.BAK is a
// copy, replaced whole in the same way. A file that holds nothing but copies
// of its record 0 (as a rebuild leaves it) carries no setting that the new
// file lacks, so the backup it would replace is kept.
FileResult<> RegenFile::setAsideAsBackup(const std::string& path, const std::string& folder) {
    FileAccess& files = files_;
    const std::string backupName = folder.empty() ? resolveFileName(files, kBackupFileName) : folder + kBackupFileName;
    const std::string backupTemp = folder + kBackupTempName;
    if (const FileResult<FileStatus> backup = files.statusOf(backupName)) {
        const FileResult<FileStatus> current = files.status(fd_);
        // Set aside already, by a rebuild that did not get further.
        if (current && backup->sameFileAs(*current)) return {};
        if (holdsOnlyItsDefaults()) return {};
    }
    (void)files.remove(backupTemp);
    const FileResult<> linked = files.link(path, backupTemp);
    if (!linked) {
        if (!linked.failure().is(FailureKind::notSupported)) return linked;
        return copyAsBackup(backupTemp, backupName);
    }
    const FileResult<> renamed = files.rename(backupTemp, backupName);
    if (!renamed) {
        (void)files.remove(backupTemp);
        return renamed;
    }
    (void)files.syncDirectory();
    return {};
}

FileResult<> RegenFile::copyAsBackup(const std::string& tempName, const std::string& backupName) {
    const FileResult<FileStatus> opened = files_.status(fd_);
    if (!opened) return opened.failure();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(opened->size));
    const FileResult<> read = readFully(files_, fd_, bytes.data(), bytes.size(), 0);
    if (!read) return read;
    return replaceFile(
        files_, tempName, backupName,
        [&](FileHandle fd) {
            return bytes.empty() ? FileResult<>() : writeFully(files_, fd, bytes.data(), bytes.size(), 0);
        },
        *opened);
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
