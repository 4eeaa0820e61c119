#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "maptools/download/TSTDownloadItemState.h"
#include "maptools/download/TSTDownloadObjectHelper.h"
#include "maptools/download/TSTGroupedDownloadOperationDelegate.h"
#include "maptools/download/TSTGroupedOperations.h"
#include "platform/runloop/SerialQueue.h"

// All files of one item as one job: its units run one after the other in the order they
// were added, on the grouped download's own serial queue, and when the last one ends the
// item is saved (installed by the manager's delegate) or its folder removed, then the end
// is reported to the delegate.
//
// Lock order: the grouped download's recursive lock ("TSTGroupedDownloadOperationLock")
// comes before its units' locks, and before the manager's, which the end report reaches
// while it is held. The save call runs once state 4 is set, outside the lock, so a cancel
// (which tests the state under the lock) is refused at once instead of waiting for the
// installation. The unit list, the current unit and the queue are read through a lock of
// their own that is never held while calling out; sizes, percentages and the overall
// state are atomic.
class TSTGroupedDownloadOperation : public TSTGroupedOperationsDelegate,
                                    public std::enable_shared_from_this<TSTGroupedDownloadOperation> {
 public:
  static constexpr const char* kQueueLabel = "com.tessara.TSTGroupedDownloadOperation";

  static std::shared_ptr<TSTGroupedDownloadOperation> downloadGroupedOperation();

  // NO when the current unit has started (state above 1) or the grouped download ended.
  // Without units it ends at once with failure, through the end path on its queue.
  bool start();
  // Only when the current unit downloads or unzips.
  bool pause();
  bool resume();
  // NO while the item is being saved (state 4); otherwise every unit is cancelled and
  // forgotten and the item's folder removed, without an event.
  bool cancel();
  void addTSGroupedOperation(const std::shared_ptr<TSTGroupedOperations>& unit);

  bool isDownloading() const;
  bool isUnzipping() const;
  bool isPaused() const;
  // Adds the units' expected and held bytes to the first two and sets the fraction held.
  void totalDownloadSize(std::int64_t& totalDownloadSize, std::int64_t& totalBytesDownloaded,
                         float& overallPercentage) const;
  void updateDownloadSizes();
  std::shared_ptr<TSTGroupedOperations> groupedOperationWithState(std::int32_t state) const;
  // The first unit that is waiting, paused or cancelled.
  std::shared_ptr<TSTGroupedOperations> getNextGroupedOperationToDownload() const;
  std::int64_t sampleSize() const;

  const std::shared_ptr<TSTDownloadObjectHelper>& downloadHelper() const { return item_; }
  void setDownloadHelper(std::shared_ptr<TSTDownloadObjectHelper> item) { item_ = std::move(item); }
  std::shared_ptr<TSTGroupedDownloadOperationDelegate> delegate() const;
  void setDelegate(std::weak_ptr<TSTGroupedDownloadOperationDelegate> delegate);
  std::int32_t overallStateDownloadItem() const { return overallState_.load(); }
  std::uint32_t downloadType() const { return downloadType_.load(); }
  float overallPercentage() const { return overallPercentage_.load(); }
  float unzipPercentage() const { return unzipPercentage_.load(); }
  std::int64_t totalDownloadSize() const { return totalDownloadSize_.load(); }
  std::int64_t totalBytesDownloaded() const { return totalBytesDownloaded_.load(); }
  // Why it failed, when the unit that failed it knew: a refused file or archive.
  std::string failureReason() const;
  std::vector<std::shared_ptr<TSTGroupedOperations>> groupedOperations() const;
  std::shared_ptr<TSTGroupedOperations> currentRunningGroupedOperation() const;
  // None once the grouped download has ended.
  std::shared_ptr<platform::DispatchQueue> queue() const;

  // TSTGroupedOperationsDelegate
  void groupedOperationFinishedWithSuccess(TSTGroupedOperations& unit, bool success) override;
  void groupedOperationUnzipUpdatedProgressString(TSTGroupedOperations& unit,
                                                  const std::string& progress,
                                                  float percentage) override;
  void groupedOperationTotalBytesRead(TSTGroupedOperations& unit, std::int64_t bytesRead,
                                      std::int64_t totalExpected) override;
  void groupedOperationDidUpdateDownloadState(TSTGroupedOperations& unit,
                                              std::int32_t state) override;
  void groupedOperationCanceledByOS(TSTGroupedOperations& unit) override;
  void groupedOperationDidReceiveTimeout() override;

 private:
  TSTGroupedDownloadOperation();
  std::int32_t currentUnitState() const;
  bool holdsUnit(const TSTGroupedOperations& unit) const;
  void setCurrent(std::shared_ptr<TSTGroupedOperations> unit);
  // Saves or removes the item and reports the end; called under the lock, which it
  // releases around the save call.
  void finish(std::unique_lock<std::recursive_mutex>& lock, bool success);
  void post(std::function<void()> task) const;

  std::shared_ptr<TSTDownloadObjectHelper> item_;
  std::recursive_mutex lock_;
  mutable std::mutex fieldsMutex_;
  std::vector<std::shared_ptr<TSTGroupedOperations>> units_;
  std::shared_ptr<TSTGroupedOperations> current_;
  std::shared_ptr<platform::SerialQueue> queue_;
  std::weak_ptr<TSTGroupedDownloadOperationDelegate> delegate_;
  std::string failureReason_;
  std::atomic<std::int32_t> overallState_{TSTDownloadItemStateWaiting};
  std::atomic<std::uint32_t> downloadType_{0};
  std::atomic<float> overallPercentage_{0};
  std::atomic<float> unzipPercentage_{0};
  std::atomic<std::int64_t> totalDownloadSize_{0};
  std::atomic<std::int64_t> totalBytesDownloaded_{0};
};
