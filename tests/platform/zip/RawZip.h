#pragma once

#include <zip.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

// Archives written entry by entry with minizip's own writer, for tests of the readers.

// One entry of a hand-made archive. A unix mode, when given, goes into the external
// attributes as an archiver on unix writes it; a stored CRC overrides the real one.
struct RawEntry {
  std::string name;
  std::string data;
  unsigned mode = 0;
  std::optional<unsigned long> crc{};
};

inline bool writeRawZip(const std::filesystem::path& path, const std::vector<RawEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    return false;
  }
  bool ok = true;
  for (const RawEntry& entry : entries) {
    zip_fileinfo info{};
    info.external_fa = static_cast<uLong>(entry.mode) << 16;
    const bool raw = entry.crc.has_value();
    // Stored raw, the data goes in as given and the CRC can be any value.
    ok = ok &&
         zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 raw ? 0 : Z_DEFLATED, raw ? 0 : Z_DEFAULT_COMPRESSION, raw ? 1 : 0,
                                 -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                 entry.mode != 0 ? (3 << 8) | 20 : 20, 0, 0) == ZIP_OK &&
         zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) ==
             ZIP_OK &&
         (raw ? zipCloseFileInZipRaw64(zip, entry.data.size(), *entry.crc)
              : zipCloseFileInZip(zip)) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace platform::testing
