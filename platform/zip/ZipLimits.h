#pragma once

#include <cstdint>
#include <limits>

namespace platform {

// How much an archive from outside may cost: the archive file itself, any one entry as it
// inflates, all entries together, and how many entries it holds (each is kept in memory
// while the archive is open and becomes a file on disk, whatever its size). The sizes an archive declares are checked before
// anything is written and the bytes are counted again as they inflate, so an archive that
// understates its sizes is refused just the same.
struct ZipLimits {
  std::uint64_t maxArchiveBytes = 0;
  std::uint64_t maxEntryBytes = 0;
  std::uint64_t maxTotalBytes = 0;
  std::uint64_t maxEntries = 0;

  static constexpr ZipLimits unlimited() {
    constexpr auto kAll = std::numeric_limits<std::uint64_t>::max();
    return ZipLimits{kAll, kAll, kAll, kAll};
  }
};

}  // namespace platform
