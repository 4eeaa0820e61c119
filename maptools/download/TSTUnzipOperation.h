#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "maptools/download/TSTDownloadObjectHelper.h"
#include "maptools/download/TSTUnzipOperationDelegate.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/zip/ZipArchiveReader.h"

// Unpacks an item's name-browser archive into the item's folder, synchronously on the
// thread that starts it, through the platform's zip reader: staged beside the folder and
// moved in whole, inflating to no more than the package's catalog size allows
// (TSTDownloadManager::nameBrowserInflationLimitForDownloadHelper). The archive may not
// replace the item's own downloads (the map file, the texture package, the archive
// itself). It reports YES only when every entry arrived; then the archive is deleted and
// the item's unzipped flag set. A step cancelled before or while it runs keeps the
// archive and reports nothing, so that a new step can unpack everything again. A step
// runs once.
class TSTUnzipOperation : public platform::ZipArchiveReaderDelegate,
                          public std::enable_shared_from_this<TSTUnzipOperation> {
 public:
  static std::shared_ptr<TSTUnzipOperation> unzipOperationWithDelegate(
      std::weak_ptr<TSTUnzipOperationDelegate> delegate,
      std::shared_ptr<TSTDownloadObjectHelper> item, std::uint32_t fileType);

  // Runs the step here, unless it was cancelled or has run.
  void start();
  void cancel();
  bool isCancelled() const { return cancelled_.load(); }
  bool isExecuting() const { return executing_.load(); }
  bool isFinished() const { return finished_.load(); }

  // For the item's file type 1, sets its unzipped flag.
  void updateDownloadHelperDownloadState();

  const std::shared_ptr<TSTDownloadObjectHelper>& downloadHelper() const { return item_; }
  std::weak_ptr<TSTUnzipOperationDelegate> unzipDelegate() const;
  void setUnzipDelegate(std::weak_ptr<TSTUnzipOperationDelegate> delegate);
  std::uint32_t downloadType() const { return fileType_; }
  std::int64_t totalSize() const { return totalSize_.load(); }
  std::int32_t unzipPercentage() const { return percentage_.load(); }
  // Why the archive was refused or did not unpack (its name first); empty unless it failed.
  std::string failureReason() const;
  // The unit's queue, kept for the unit; the step itself runs where it is started.
  std::shared_ptr<platform::DispatchQueue> queue() const;
  void setQueue(std::shared_ptr<platform::DispatchQueue> queue);

  // The reader's error texts go to the device log and become the failure reason.
  void errorMessage(const std::string& message) override;
  void didCancelFileAtPath(const std::filesystem::path& archive) override;

 private:
  TSTUnzipOperation(std::weak_ptr<TSTUnzipOperationDelegate> delegate,
                    std::shared_ptr<TSTDownloadObjectHelper> item, std::uint32_t fileType);
  void main();
  // YES when every entry arrived, none when cancelled.
  std::optional<bool> unzipFile(const std::filesystem::path& archive);

  const std::shared_ptr<TSTDownloadObjectHelper> item_;
  const std::uint32_t fileType_;
  mutable std::mutex mutex_;
  std::weak_ptr<TSTUnzipOperationDelegate> delegate_;
  std::shared_ptr<platform::DispatchQueue> queue_;
  platform::ZipArchiveReader* reader_ = nullptr;  // while the step runs
  std::string archiveName_;
  std::string failureReason_;
  std::atomic<std::int64_t> totalSize_{0};
  std::atomic<std::int32_t> percentage_{0};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> executing_{false};
  std::atomic<bool> finished_{false};
};
