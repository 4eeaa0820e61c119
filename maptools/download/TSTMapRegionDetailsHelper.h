/*
 * Holds a download item's region details as separate optional values, so a value the catalog left
 * out stays distinct from zero or an empty string. The KVC layer reads and writes each value
 * through the accessor pairs listed in kvcClassInfo, and the catalog builder fills them from a
 * package.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "maptools/catalog/KVCBaseObject.h"
#include "maptools/catalog/TSTPackage.h"
#include "maptools/download/TSTMapDownloadState.h"

// The region details of a download item: its package code and parent code, the sizes of
// its three files, the catalog's links of those files (which only say whether a file is
// downloaded; the addresses come from the map kit) and its download state.
class TSTMapRegionDetailsHelper : public KVCBaseObject, public KVCClass<TSTMapRegionDetailsHelper> {
 public:
  // Built once and shared, it lists each field by its stored name.
  static const KVCClassInfo& kvcClassInfo();
  const KVCClassInfo& kvcClass() const override { return kvcClassInfo(); }

  // Fills the links, sizes and codes from a package but never the download state.
  static std::shared_ptr<TSTMapRegionDetailsHelper> mapRegionDetailsHelperWithTSTPackage(
      const TSTPackage& package);

  // Text getters return references into this object, which stay valid only until the matching
  // setter replaces the value.
  const std::optional<std::string>& code() const { return code_; }
  void setCode(std::optional<std::string> code) { code_ = std::move(code); }
  const std::optional<std::string>& parentCode() const { return parentCode_; }
  void setParentCode(std::optional<std::string> code) { parentCode_ = std::move(code); }
  // Sizes are returned by value, and an empty result means no value was set.
  std::optional<std::int64_t> sizeMap() const { return sizeMap_; }
  void setSizeMap(std::optional<std::int64_t> size) { sizeMap_ = size; }
  std::optional<std::int64_t> sizeNB() const { return sizeNB_; }
  void setSizeNB(std::optional<std::int64_t> size) { sizeNB_ = size; }
  std::optional<std::int64_t> sizeTexture() const { return sizeTexture_; }
  void setSizeTexture(std::optional<std::int64_t> size) { sizeTexture_ = size; }
  std::optional<std::int64_t> unzipSizeTexture() const { return unzipSizeTexture_; }
  void setUnzipSizeTexture(std::optional<std::int64_t> size) { unzipSizeTexture_ = size; }
  const std::optional<std::string>& downloadURLMap() const { return downloadURLMap_; }
  void setDownloadURLMap(std::optional<std::string> link) { downloadURLMap_ = std::move(link); }
  const std::optional<std::string>& downloadURLNB() const { return downloadURLNB_; }
  void setDownloadURLNB(std::optional<std::string> link) { downloadURLNB_ = std::move(link); }
  const std::optional<std::string>& downloadURLTexture() const { return downloadURLTexture_; }
  void setDownloadURLTexture(std::optional<std::string> link) {
    downloadURLTexture_ = std::move(link);
  }
  // The state object is shared, so every holder of the pointer sees the same atomic flags. It may
  // be null.
  const std::shared_ptr<TSTMapDownloadState>& downloadState() const { return downloadState_; }
  void setDownloadState(std::shared_ptr<TSTMapDownloadState> state) {
    downloadState_ = std::move(state);
  }

 private:
  std::optional<std::string> code_;
  std::optional<std::string> parentCode_;
  std::optional<std::int64_t> sizeMap_;
  std::optional<std::int64_t> sizeNB_;
  std::optional<std::int64_t> sizeTexture_;
  std::optional<std::int64_t> unzipSizeTexture_;
  std::optional<std::string> downloadURLMap_;
  std::optional<std::string> downloadURLNB_;
  std::optional<std::string> downloadURLTexture_;
  std::shared_ptr<TSTMapDownloadState> downloadState_;
};
