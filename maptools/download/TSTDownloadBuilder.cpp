/*
 * Turns a download item into a grouped download operation. The item's folder is resolved and
 * created first. An item with no folder gets no operation, and so does an item whose download type
 * is not a map, travel-guide or voice package. Otherwise the type names its file types, and each
 * file type the item links gets one unit. A unit pairs a download with an unzip step where that
 * file type needs one, and reports to the grouped operation. Units are added in the listed order.
 */
#include "maptools/download/TSTDownloadBuilder.h"

#include <system_error>

#include "maptools/download/TSTDownloadManager.h"

namespace {

// A unit per file type, in the given order, for each type the item links.
std::shared_ptr<TSTGroupedDownloadOperation> groupedDownloadWithUnits(
    const std::shared_ptr<TSTDownloadObjectHelper>& item, const std::filesystem::path& folder,
    std::initializer_list<std::uint32_t> fileTypes) {
  auto grouped = TSTGroupedDownloadOperation::downloadGroupedOperation();
  for (const std::uint32_t type : fileTypes) {
    // A file type without a link gets no unit. A map package with no texture link yields only its
    // map and name-browser units, and an item that links none of its types yields an empty grouped
    // operation, not null.
    if (!TSTDownloadObjectHelper::linkAvailableForDownloadHelper(*item, type)) {
      continue;
    }
    // The unit is made first because both the download and the unzip step are built with it as
    // their delegate.
    auto unit = TSTGroupedOperations::groupedOperation();
    auto download = TSTDownloadOperation::downloadOperationWithDelegate(
        unit, TSTDownloadObjectHelper::downloadHelper(*item, type), folder, type, item);
    // The unzip step is built from the download operation, so the download must exist first; file
    // types that need no unzip pass null.
    auto unzip = TSTDownloadOperation::operationNeedsUnzipForDownloadType(type)
                     ? TSTDownloadOperation::unzipOperationForDownloadOperation(*download, unit)
                     : nullptr;
    unit->setupWithDownloadOperation(std::move(download), std::move(unzip));
    // The unit reports to the grouped operation it is added to on the next line.
    unit->setDelegate(grouped);
    grouped->addTSGroupedOperation(unit);
  }
  return grouped;
}

}  // namespace

std::shared_ptr<TSTGroupedDownloadOperation>
TSTDownloadBuilder::groupedDownloadOperationForDownloadHelper(
    const std::shared_ptr<TSTDownloadObjectHelper>& item) {
  auto grouped = groupedDownloadOperationForObject(item);
  // Null when the item is null, has no folder or has an unknown type; the item is set only on a
  // real operation.
  if (grouped != nullptr) {
    grouped->setDownloadHelper(item);
  }
  return grouped;
}

std::shared_ptr<TSTGroupedDownloadOperation> TSTDownloadBuilder::groupedDownloadOperationForObject(
    const std::shared_ptr<TSTDownloadObjectHelper>& item) {
  if (item == nullptr) {
    return nullptr;
  }
  const std::filesystem::path folder = downloadPathForDownloadHelper(*item);
  // An empty folder means no download. It is checked before the type, so no units are built
  // without a place to save to.
  if (folder.empty()) {
    return nullptr;
  }
  switch (item->downloadType()) {
    case TSTDownloadTypeMapPackage:
      return createGroupedDownloadOperationsForDownloadHelper(item, folder);
    case TSTDownloadTypeTravelGuidePackage:
      return createGroupedDownloadOperationsForWikiTravel(item, folder);
    case TSTDownloadTypeVoicePackage:
      return createGroupedDownloadOperationsForVoice(item, folder);
    default:
      return nullptr;
  }
}

std::shared_ptr<TSTGroupedDownloadOperation>
TSTDownloadBuilder::createGroupedDownloadOperationsForDownloadHelper(
    const std::shared_ptr<TSTDownloadObjectHelper>& item, const std::filesystem::path& folder) {
  return groupedDownloadWithUnits(item, folder,
                                  {TSTFileTypeTextures, TSTFileTypeMap, TSTFileTypeNameBrowser});
}

std::shared_ptr<TSTGroupedDownloadOperation>
TSTDownloadBuilder::createGroupedDownloadOperationsForWikiTravel(
    const std::shared_ptr<TSTDownloadObjectHelper>& item, const std::filesystem::path& folder) {
  return groupedDownloadWithUnits(item, folder, {TSTFileTypeTravelGuide});
}

std::shared_ptr<TSTGroupedDownloadOperation>
TSTDownloadBuilder::createGroupedDownloadOperationsForVoice(
    const std::shared_ptr<TSTDownloadObjectHelper>& item, const std::filesystem::path& folder) {
  return groupedDownloadWithUnits(item, folder, {TSTFileTypeVoice});
}

std::filesystem::path TSTDownloadBuilder::downloadPathForDownloadHelper(
    const TSTDownloadObjectHelper& item) {
  const std::filesystem::path folder = TSTDownloadManager::downloadFolderForDownloadHelper(item);
  if (!folder.empty()) {
    // A failure to create the folder is discarded and the path is returned either way; only an
    // empty path stops the download.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  return folder;
}
