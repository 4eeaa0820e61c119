#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "maptools/download/TSTDownloadItemState.h"
#include "maptools/download/TSTDownloadOperation.h"
#include "maptools/download/TSTGroupedOperationsDelegate.h"
#include "maptools/download/TSTUnzipOperation.h"
#include "platform/runloop/DispatchQueue.h"

// One unit of a grouped download: one file's download with its optional unzip step. It
// keeps the unit's state, relays progress, checks a downloaded map file, starts the
// unzip and reports the end. Every new download and unzip step gets the unit's queue, so
// all of a unit's events come from that one queue (the main queue when it has none).
//
// Operations run under the unit's recursive lock ("TSGroupedOperationsLock"); its grouped
// download calls in holding its own lock first. The download, unzip step and queue are
// read through a lock of their own that is never held while calling out.
class TSTGroupedOperations : public TSTDownloadOperationDelegate,
                             public TSTUnzipOperationDelegate,
                             public std::enable_shared_from_this<TSTGroupedOperations> {
 public:
  // The tag of the alert about a map file that fails its check.
  static constexpr int kIncorrectPackageAlertTag = 88;

  static std::shared_ptr<TSTGroupedOperations> groupedOperation();

  // Stores both and becomes their delegate.
  void setupWithDownloadOperation(std::shared_ptr<TSTDownloadOperation> download,
                                  std::shared_ptr<TSTUnzipOperation> unzip);

  void pause();
  void resume();
  void cancel();
  std::int64_t sampleSize();
  void setQueue(std::shared_ptr<platform::DispatchQueue> queue);
  // Sets the state and tells the delegate at once.
  void setDownloadStatus(std::int32_t state);
  // Sets state 5 without telling, then on the unit's queue reports a final byte count of
  // 0 and the end.
  void notifyDelegateOperationFinishedWithSuccess(bool success);

  std::shared_ptr<TSTDownloadOperation> downloadOperation() const;
  std::shared_ptr<TSTUnzipOperation> unzipOperation() const;
  std::shared_ptr<platform::DispatchQueue> queue() const;
  std::shared_ptr<TSTGroupedOperationsDelegate> delegate() const;
  void setDelegate(std::weak_ptr<TSTGroupedOperationsDelegate> delegate);
  std::int32_t stateDownloadItem() const { return state_.load(); }
  // Why the unit failed, when a file or its archive was refused; else empty.
  std::string failureReason() const;

  // TSTDownloadOperationDelegate
  void downloadOperationFinishedSuccessfully(TSTDownloadOperation& download, bool success) override;
  void downloadOperationWillRetryWithDownloadOperation(
      TSTDownloadOperation& download, const TSTDependentOperations& operations) override;
  void didReceiveTimeOut(TSTDownloadOperation& download) override;
  void operationCanceledByOS(TSTDownloadOperation& download) override;
  void downloadOperationBytesRead(TSTDownloadOperation& download, std::int32_t bytesRead,
                                  std::int64_t totalBytesRead, std::int64_t totalBytesExpected,
                                  std::int64_t totalBytesExpectedToReadForFile) override;

  // TSTUnzipOperationDelegate
  void unzipOperationUpdatedProgressPercentage(TSTUnzipOperation& unzip, float percentage) override;
  void unzipOperationFinishedForFile(TSTUnzipOperation& unzip, const std::string& archive,
                                     bool success) override;

 private:
  TSTGroupedOperations() = default;
  bool isCurrent(const TSTDownloadOperation& download) const;
  bool isCurrent(const TSTUnzipOperation& unzip) const;
  // A new unzip step for the unit's download, with the unit's queue, in place of the old.
  std::shared_ptr<TSTUnzipOperation> replaceUnzipStep();
  void setDownload(std::shared_ptr<TSTDownloadOperation> download);
  void setUnzip(std::shared_ptr<TSTUnzipOperation> unzip);
  // Runs on the unit's queue, or the main queue.
  void post(std::function<void()> task) const;

  std::recursive_mutex lock_;
  mutable std::mutex fieldsMutex_;
  std::shared_ptr<TSTDownloadOperation> download_;
  std::shared_ptr<TSTUnzipOperation> unzip_;
  std::shared_ptr<platform::DispatchQueue> queue_;
  std::weak_ptr<TSTGroupedOperationsDelegate> delegate_;
  std::atomic<std::int32_t> state_{TSTDownloadItemStateWaiting};
};
