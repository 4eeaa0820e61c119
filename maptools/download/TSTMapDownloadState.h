#pragma once

#include <atomic>
#include <memory>

#include "maptools/catalog/KVCBaseObject.h"

// Which files of one item are downloaded and whether its name-browser archive is unzipped.
// The flags only rise during a download; downloads set them from the queues of grouped
// downloads while other threads read them, so each is atomic.
class TSTMapDownloadState : public KVCBaseObject, public KVCClass<TSTMapDownloadState> {
 public:
  static const KVCClassInfo& kvcClassInfo();
  const KVCClassInfo& kvcClass() const override { return kvcClassInfo(); }

  // A new state with all four flags set to `installed`.
  static std::shared_ptr<TSTMapDownloadState> initInstalled(bool installed);
  void setInstalled(bool installed);

  // All four flags set.
  bool isFullyDownloaded() const;
  // The three download flags set.
  bool finishedDownloading() const;
  bool isFullyUnzipped() const { return bNBUnzipped(); }

  bool bTsmDownloaded() const { return tsm_.load(); }
  void setBTsmDownloaded(bool value) { tsm_.store(value); }
  bool bNBDownloaded() const { return nb_.load(); }
  void setBNBDownloaded(bool value) { nb_.store(value); }
  bool bTexturesDownloaded() const { return textures_.load(); }
  void setBTexturesDownloaded(bool value) { textures_.store(value); }
  bool bNBUnzipped() const { return unzipped_.load(); }
  void setBNBUnzipped(bool value) { unzipped_.store(value); }

 private:
  std::atomic<bool> tsm_{false};
  std::atomic<bool> nb_{false};
  std::atomic<bool> textures_{false};
  std::atomic<bool> unzipped_{false};
};
