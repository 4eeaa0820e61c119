// Sizes and size texts of the download manager: the space items need, the free space,
// the expected size and size bound of each file, the name-browser archive's inflation
// limit, progress over grouped downloads and the map file check.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "maptools/download/TSTDownloadLimits.h"
#include "maptools/download/TSTDownloadManager.h"
#include "maptools/download/TSTPackageKit.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/files/FreeDiskSpace.h"

namespace {

// A sum formed in double precision, truncated to a 64-bit count; sums beyond the range
// (only from damaged stored items) stay at its ends.
std::int64_t truncated(double value) {
  // As a double this constant rounds to 2^63, so any value that reaches it could not be
  // represented after the cast; e.g. 1e19 becomes the maximum. NaN has no integer value and maps
  // to 0.
  constexpr double kLimit = 9223372036854775807.0;
  if (std::isnan(value)) {
    return 0;
  }
  if (value >= kLimit) {
    return std::numeric_limits<std::int64_t>::max();
  }
  // -kLimit is -2^63, exactly the minimum, so values at or below it clamp there.
  if (value <= -kLimit) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(value);
}

// A catalog size as a count of bytes: negative sizes (from a catalog that contradicts
// itself) count as none.
std::int64_t bytes(std::optional<std::int64_t> size) {
  // An unset size and, e.g., -5 both give 0.
  return std::max<std::int64_t>(size.value_or(0), 0);
}

// Clamps at the top instead of wrapping: max - 10 plus 20 gives max.
std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
  return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max()
                                                          : a + b;
}

}  // namespace

// Null items are skipped; kinds other than map and travel guide packages add nothing.
std::int64_t TSTDownloadManager::totalSizeForItems(const std::vector<Item>& items) {
  std::int64_t total = 0;
  for (const Item& item : items) {
    if (item == nullptr) {
      continue;
    }
    if (item->downloadType() == TSTDownloadTypeMapPackage) {
      const auto& details = item->details();
      // An unset size counts as 0.
      const auto size = [&](std::optional<std::int64_t> value) {
        return static_cast<double>(value.value_or(0));
      };
      // Unpacked files take room beside their archives: 2.5 times theirs.
      total = truncated(static_cast<double>(total) + size(details ? details->sizeMap() : 0) +
                        2.5 * size(details ? details->sizeNB() : 0));
      // Each addition passes through truncated, so the total saturates step by step. Example: map
      // 100, name browser 40, textures 20 give 100 + 100 + 50 = 250.
      total = truncated(static_cast<double>(total) +
                        2.5 * size(details ? details->sizeTexture() : 0));
    } else if (item->downloadType() == TSTDownloadTypeTravelGuidePackage) {
      total = truncated(static_cast<double>(total) + static_cast<double>(item->getTotalSize()));
    }
  }
  return total;
}

bool TSTDownloadManager::deviceHasEnoughSpaceForItems(const std::vector<Item>& items) {
  const std::int64_t needed = totalSizeForItems(items);
  const std::uint64_t free = platform::freeDiskSpace(platform::AppFolders::standard().root());
  // A negative total answers yes. The comparison is strict: needing 250 bytes with exactly 250
  // free answers no.
  return needed < 0 || static_cast<std::uint64_t>(needed) < free;
}

bool TSTDownloadManager::mapPackageHasCorrectSize(const TSTDownloadObjectHelper& item) {
  // Only map packages are checked; every other kind passes.
  if (item.downloadType() != TSTDownloadTypeMapPackage) {
    return true;
  }
  const auto folder = downloadFolderForDownloadHelper(item);
  // A code that cannot name a folder fails without asking the map kit.
  if (folder.empty()) {
    return false;
  }
  // getCode holds a value here, because a non-empty folder implies one.
  return TSTPackageKit::current()->validateMapFileAtPath(
      (folder / (*item.getCode() + ".tsm")).string());
}

std::uint64_t TSTDownloadManager::fileSizeForPath(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // A missing or unreadable file reads as 0, the same as an empty one.
  return error ? 0 : static_cast<std::uint64_t>(size);
}

std::int64_t TSTDownloadManager::expectedDownloadSizeForDownloadHelper(
    const TSTDownloadObjectHelper& item, std::uint32_t fileType) {
  const auto& details = item.details();
  // Missing details give 0 for the map package files; travel guide and voice take the item's total
  // size; unknown types give 0.
  switch (fileType) {
    case TSTFileTypeTextures:
      return details ? details->sizeTexture().value_or(0) : 0;
    case TSTFileTypeNameBrowser:
      return details ? details->sizeNB().value_or(0) : 0;
    case TSTFileTypeMap:
      return details ? details->sizeMap().value_or(0) : 0;
    case TSTFileTypeTravelGuide:
    case TSTFileTypeVoice:
      return item.getTotalSize();
    default:
      return 0;
  }
}

std::optional<platform::FileSizeBound> TSTDownloadManager::fileSizeBoundForDownloadHelper(
    const TSTDownloadObjectHelper& item, std::uint32_t fileType) {
  if (item.downloadType() != TSTDownloadTypeMapPackage) {
    return std::nullopt;
  }
  const auto& details = item.details();
  // Only a positive size counts as stated; 0 or a negative size falls through to the unstated
  // bound.
  const auto stated = [](std::optional<std::int64_t> size) { return size && *size > 0; };
  const auto unstated = [](std::int64_t implied) {
    // The flag is false for a bound derived from a margin and true for one that is the catalog
    // size itself.
    return platform::FileSizeBound{saturatingSum(implied, kUnstatedFileSizeMargin), false};
  };
  const std::int64_t nameBrowser = bytes(details ? details->sizeNB() : std::nullopt);
  switch (fileType) {
    case TSTFileTypeMap:
      if (details && stated(details->sizeMap())) {
        return platform::FileSizeBound{*details->sizeMap(), true};
      }
      // Without "tsmsize" the name-browser size is the whole package's, map file included.
      return unstated(nameBrowser);
    case TSTFileTypeTextures:
      if (details && stated(details->sizeTexture())) {
        return platform::FileSizeBound{*details->sizeTexture(), true};
      }
      // Textures without a stated size are bounded by the margin alone.
      return unstated(0);
    case TSTFileTypeNameBrowser:
      // The name-browser file never gets an exact bound, even when its size is stated.
      return unstated(nameBrowser);
    default:
      return std::nullopt;
  }
}

std::uint64_t TSTDownloadManager::nameBrowserInflationLimitForDownloadHelper(
    const TSTDownloadObjectHelper& item) {
  const auto& details = item.details();
  // The package size is map plus name browser, negatives counted as 0, saturating at the top.
  const auto package = static_cast<std::uint64_t>(
      details ? saturatingSum(bytes(details->sizeMap()), bytes(details->sizeNB())) : 0);
  constexpr auto kMost = std::numeric_limits<std::uint64_t>::max();
  // Dividing first detects a product that would overflow, which is then clamped to the largest
  // value.
  return package > kMost / kNameBrowserInflationFactor ? kMost
                                                       : package * kNameBrowserInflationFactor;
}

TSTDownloadProgressData TSTDownloadManager::downloadProgressDataForGroupedDownloadOperations(
    const std::vector<Grouped>& list) {
  TSTDownloadProgressData data;
  for (const Grouped& grouped : list) {
    if (grouped != nullptr) {
      data.totalBytesDownloaded += grouped->totalBytesDownloaded();
      data.totalDownloadSize += grouped->totalDownloadSize();
    }
  }
  data.overallProgressString =
      stringForSize(data.totalBytesDownloaded) + " / " + stringForSize(data.totalDownloadSize);
  // With a total of 0 the quotient is NaN or infinite and is replaced by 0; 25 of 100 bytes gives
  // 25.
  const float percentage = static_cast<float>(data.totalBytesDownloaded) /
                           static_cast<float>(data.totalDownloadSize) * 100.0f;
  data.overallPercentage = std::isfinite(percentage) ? percentage : 0.0f;
  return data;
}

std::string TSTDownloadManager::stringForSize(std::int64_t bytes) {
  // The units are binary: 1 KB is 1024 bytes.
  constexpr std::int64_t kKilo = 1024;
  constexpr std::int64_t kMega = kKilo * 1024;
  constexpr std::int64_t kGiga = kMega * 1024;
  const char* unit = nullptr;
  double factor = 0;
  // Integer division picks the unit: 102399 bytes gives 99 and stays in KB, 102400 gives 100 and
  // moves to MB. Negative counts land in the KB branch.
  if (bytes / kKilo < 100) {
    unit = "KB";
    factor = 1.0 / kKilo;
  } else if (bytes / kMega < 1000) {
    unit = "MB";
    factor = 1.0 / kMega;
  } else if (bytes / kGiga < 100) {
    unit = "GB";
    factor = 1.0 / kGiga;
  } else {
    return "";
  }
  const double value = static_cast<double>(bytes) * factor;
  // Zero bytes give an empty text, like sizes of 100 GB and more.
  if (value == 0) {
    return "";
  }
  char text[64];
  // Example: 1572864 bytes divides to 1536 KB, too many for KB, so it prints as "1.5 MB".
  std::snprintf(text, sizeof text, "%.1f %s", value, unit);
  return text;
}
