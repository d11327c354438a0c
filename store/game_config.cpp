/*
 * Reads one signed 16-bit count from a fixed offset of the configuration file, opening and closing
 * the file within the call.
 */
#include "store/game_config.h"

namespace orbitrant {

namespace {

constexpr std::int64_t kSectorCountOffset = 124;

}  // namespace

FileResult<std::int16_t> readSectorCount(const GameFiles& game) {
    FileAccess& files = game.access();
    const std::string name = resolveFileName(files, "TWCFIG.DAT");
    const FileResult<FileHandle> fd = openRegularFile(files, name, OpenMode::read);
    if (!fd) return fd.failure();
    std::uint8_t bytes[2] = {0, 0};
    const FileResult<> read = readFully(files, *fd, bytes, sizeof bytes, kSectorCountOffset);
    (void)files.close(*fd);
    // Looked at only after the close, so that a failed read leaves no handle open.
    if (!read) return read.failure();
    // Little-endian, as every field of the game's files.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
}

}  // namespace orbitrant
