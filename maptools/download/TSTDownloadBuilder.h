#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "maptools/download/TSTDownloadObjectHelper.h"
#include "maptools/download/TSTGroupedDownloadOperation.h"

// Makes the grouped download of an item: for a map package one unit per linked file, in
// the order textures, map file, name-browser archive (with its unzip step).
class TSTDownloadBuilder {
 public:
  // The grouped download of groupedDownloadOperationForObject, with the item set.
  static std::shared_ptr<TSTGroupedDownloadOperation> groupedDownloadOperationForDownloadHelper(
      const std::shared_ptr<TSTDownloadObjectHelper>& item);
  // By the item's download type; none for any other type, and for an item whose folder
  // cannot be made.
  static std::shared_ptr<TSTGroupedDownloadOperation> groupedDownloadOperationForObject(
      const std::shared_ptr<TSTDownloadObjectHelper>& item);
  static std::shared_ptr<TSTGroupedDownloadOperation> createGroupedDownloadOperationsForDownloadHelper(
      const std::shared_ptr<TSTDownloadObjectHelper>& item, const std::filesystem::path& folder);
  static std::shared_ptr<TSTGroupedDownloadOperation> createGroupedDownloadOperationsForWikiTravel(
      const std::shared_ptr<TSTDownloadObjectHelper>& item, const std::filesystem::path& folder);
  static std::shared_ptr<TSTGroupedDownloadOperation> createGroupedDownloadOperationsForVoice(
      const std::shared_ptr<TSTDownloadObjectHelper>& item, const std::filesystem::path& folder);
  // The item's folder in the library folder, made when missing; empty (and nothing made)
  // when its code is not one plain path component.
  static std::filesystem::path downloadPathForDownloadHelper(const TSTDownloadObjectHelper& item);
};
