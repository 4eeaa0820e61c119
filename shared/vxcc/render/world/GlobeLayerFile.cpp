/*
 * Reads a layer file's offset table once and keeps the file open so tiles can later be fetched by
 * index. open turns the table into bounds_: each checked offset, then the file size as a closing
 * bound, so tileRange gets a tile's length as the gap to the next bound. readTile reads that range
 * with pread at an explicit offset, which leaves no shared file position between callers. A failed
 * open leaves file_ empty and bounds_ cleared, so tileCount is 0 and every lookup fails.
 */
#include "shared/vxcc/render/world/GlobeLayerFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <limits>
#include <utility>

namespace {

constexpr std::size_t kOffsetBytes = 4;

uint32_t readLittleEndian32(const std::array<uint8_t, kOffsetBytes>& bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

bool GlobeLayerFile::open(const std::string& path, uint32_t tileCount) {
  // Clearing first means any failure below leaves the object unavailable rather than still holding
  // an earlier file.
  file_.reset();
  bounds_.clear();
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
  struct stat status {};
  if (file == nullptr || tileCount == 0 || fstat(fileno(file.get()), &status) != 0 ||
      !S_ISREG(status.st_mode)) {
    return false;
  }
  const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
  const uint64_t tableBytes = static_cast<uint64_t>(tileCount) * kOffsetBytes;
  // Offsets are 32-bit, so a larger file could not be addressed by its own table.
  if (fileSize < tableBytes || fileSize > std::numeric_limits<uint32_t>::max()) {
    return false;
  }
  std::vector<uint32_t> bounds;
  bounds.reserve(static_cast<std::size_t>(tileCount) + 1);
  // Starting at the table's end keeps the first offset from pointing into the table; each later
  // offset may not go below the one before, so tiles never overlap, while equal offsets give an
  // empty tile.
  uint64_t previous = tableBytes;
  for (uint32_t index = 0; index < tileCount; ++index) {
    std::array<uint8_t, kOffsetBytes> bytes{};
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
      return false;
    }
    // Example: bytes 00 10 00 00 give 0x1000, which is 4096.
    const uint32_t offset = readLittleEndian32(bytes);
    if (offset < previous || offset > fileSize) {
      return false;
    }
    bounds.push_back(offset);
    previous = offset;
  }
  // Example: with tileCount 1, a 100-byte file and offset 4, bounds become {4, 100}, one tile of
  // 96 bytes.
  bounds.push_back(static_cast<uint32_t>(fileSize));
  file_ = std::move(file);
  bounds_ = std::move(bounds);
  return true;
}

uint32_t GlobeLayerFile::tileCount() const {
  // bounds_ holds one entry more than there are tiles.
  return bounds_.empty() ? 0 : static_cast<uint32_t>(bounds_.size() - 1);
}

bool GlobeLayerFile::tileRange(uint32_t index, TileRange& range) const {
  if (index >= tileCount()) {
    return false;
  }
  range.offset = bounds_[index];
  // Cannot wrap, since open kept the bounds non-decreasing.
  range.length = bounds_[index + 1] - bounds_[index];
  return true;
}

bool GlobeLayerFile::readTile(uint32_t index, std::vector<uint8_t>& bytes,
                              std::size_t maxBytes) const {
  bytes.clear();
  TileRange range;
  if (!tileRange(index, range) || range.length > maxBytes) {
    return false;
  }
  bytes.resize(range.length);
  std::size_t done = 0;
  // pread may return fewer bytes than asked, hence the loop; a return of 0 (end of file) or an
  // error empties the bytes and gives false.
  while (done < bytes.size()) {
    const ssize_t read = pread(fileno(file_.get()), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(range.offset + done));
    if (read <= 0) {
      bytes.clear();
      return false;
    }
    done += static_cast<std::size_t>(read);
  }
  return true;
}
