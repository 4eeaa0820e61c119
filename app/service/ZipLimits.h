#pragma once

#include <cstdint>

// How much an archive from outside may cost: the archive file itself, any one entry as it
// inflates, and all entries together. The sizes an archive declares are never trusted;
// the bytes are counted as they inflate.
struct ZipLimits {
  std::uint64_t maxArchiveBytes = 0;
  std::uint64_t maxEntryBytes = 0;
  std::uint64_t maxTotalBytes = 0;
};
