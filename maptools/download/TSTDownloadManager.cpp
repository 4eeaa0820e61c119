/*
 * Runs the process-wide download queue. Grouped operations from TSTDownloadBuilder are queued and
 * one runs at a time, and every delegate notice is posted to the main queue through toDelegate.
 * The queue, the current item, the operations the manager paused itself, the reachability pair and
 * the alert flag are guarded by lock_. The delegate and data source are atomics written under
 * delegateMutex_. Grouped operations call back when they start, pause, resume, cancel or finish;
 * those events move currentItem_ and start the next waiting operation. Lost connections pause the
 * current download, and reconnection resumes it unless WiFi gave way to cellular without the
 * user's consent.
 */
#include "maptools/download/TSTDownloadManager.h"

#include <algorithm>

#include "maptools/download/TSTDownloadBuilder.h"
#include "platform/appfolders/LocalizedString.h"
#include "platform/application/Application.h"
#include "platform/http/Reachability.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/Dispatch.h"
#include "platform/ui/AlertPresenter.h"

namespace {

// Downloading, unzipping and finishing count as running; waiting, paused, finished and cancelled
// do not.
bool isRunningState(std::int32_t state) {
  return state == TSTDownloadItemStateDownloading || state == TSTDownloadItemStateUnzipping ||
         state == TSTDownloadItemStateFinishing;
}

// Only cellular and WiFi count as connected; any other status is treated as a lost connection.
bool isConnected(int status) {
  return status == platform::Reachability::kReachableViaCellular ||
         status == platform::Reachability::kReachableViaWiFi;
}

}  // namespace

TSTDownloadManager& TSTDownloadManager::sharedInstance() {
  // Kept for the whole process, never destroyed: grouped downloads and queued deliveries
  // may reach it until the very end.
  static const std::shared_ptr<TSTDownloadManager>* const owner = [] {
    // setUp runs only once the shared_ptr owns the manager, because weak_from_this inside it is
    // empty before that.
    auto* made = new std::shared_ptr<TSTDownloadManager>(new TSTDownloadManager());
    (*made)->setUp();
    return made;
  }();
  return **owner;
}

TSTDownloadManager::TSTDownloadManager() = default;

TSTDownloadManager::~TSTDownloadManager() {
  speedMeter_.cancel();
  willTerminate_.remove();
}

void TSTDownloadManager::setUp() {
  // Leftover folders are removed before any observer is installed. Both handlers hold only a weak
  // pointer, so they do nothing once the manager is gone.
  removeLeftoverFolders();
  const std::weak_ptr<TSTDownloadManager> weak = weak_from_this();
  willTerminate_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::Application::kWillTerminateNotification, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) {
          self->appWillTerminate();
        }
      });
  auto& reachability = platform::Reachability::shared();
  reachability.setStatusChangeHandler([weak](int status) {
    if (auto self = weak.lock()) {
      self->reachabilityChanged(status);
    }
  });
  reachability.startMonitoring();
}

bool TSTDownloadManager::canStartDownload() {
  // Reads the onboard mode of the shared instance, whichever instance this is called through.
  return platform::Reachability::shared().isReachable() && !sharedInstance().isOnboardMode();
}

bool TSTDownloadManager::canRestartDownload() {
  // Needs a non-null, non-empty stored list and no onboard mode; unlike canStartDownload it does
  // not check reachability.
  const auto stored = storedDownloadObjects();
  return !sharedInstance().isOnboardMode() && stored && !stored->empty();
}

void TSTDownloadManager::setDelegate(TSTDownloadManagerDelegate* delegate) {
  // Writes take delegateMutex_, so they cannot interleave with the synchronous database call that
  // holds it; reads are plain atomic loads.
  std::lock_guard lock(delegateMutex_);
  delegate_ = delegate;
}

TSTDownloadManagerDelegate* TSTDownloadManager::delegate() const {
  return delegate_.load();
}

void TSTDownloadManager::setDataSource(TSTDownloadManagerDataSource* dataSource) {
  std::lock_guard lock(delegateMutex_);
  dataSource_ = dataSource;
}

void TSTDownloadManager::toDelegate(
    std::function<void(TSTDownloadManagerDelegate&, TSTDownloadManager&)> call) {
  // The closure keeps only a weak pointer. A notice queued after the manager is gone is dropped
  // rather than keeping the manager alive.
  platform::mainQueue().async([weak = weak_from_this(), call = std::move(call)] {
    const auto self = weak.lock();
    if (self == nullptr) {
      return;
    }
    // Read when the delivery runs: a delegate that reset itself hears nothing more.
    if (TSTDownloadManagerDelegate* told = self->delegate()) {
      call(*told, *self);
    }
  });
}

// ---- Requests and control.

void TSTDownloadManager::requestDownloads(const std::vector<Item>& items, bool startAutomatically,
                                          TSTDownloadManagerDelegate* delegate,
                                          TSTDownloadManagerDataSource* dataSource) {
  // An empty list returns before the delegate and data source are replaced, so the previous caller
  // keeps hearing notices.
  if (items.empty()) {
    return;
  }
  {
    // Installed before the checks so the refusal notices below reach this caller's delegate.
    std::lock_guard lock(delegateMutex_);
    delegate_ = delegate;
    dataSource_ = dataSource;
  }
  // Disk space is checked before reachability, so an offline request for too much data reports
  // lack of space.
  if (!deviceHasEnoughSpaceForItems(items)) {
    toDelegate([](TSTDownloadManagerDelegate& told, TSTDownloadManager&) {
      told.notEnoughDiskSpace();
    });
    return;
  }
  if (!canStartDownload()) {
    toDelegate([](TSTDownloadManagerDelegate& told, TSTDownloadManager&) {
      told.cannotStartDownload();
    });
    return;
  }
  std::vector<Item> toStore;
  std::vector<Grouped> added;
  for (const Item& item : items) {
    // A null item is skipped and is not stored.
    if (item == nullptr) {
      continue;
    }
    // One folder per code: a code queued before, or earlier in this list, is not queued
    // again.
    const bool queuedInThisList = std::any_of(added.begin(), added.end(), [&](const Grouped& g) {
      return g->downloadHelper()->compare(*item) == 0;
    });
    if (isDownloadHelperEnqueued(item) || queuedInThisList) {
      continue;
    }
    // The item is stored even when the builder returns no operation, for example for an unknown
    // type or an empty folder; only the queue skips it.
    toStore.push_back(item);
    if (auto grouped = TSTDownloadBuilder::groupedDownloadOperationForDownloadHelper(item)) {
      grouped->setDelegate(weak_from_this());
      added.push_back(std::move(grouped));
    }
  }
  storeDownloadObjects(toStore);

  bool wasIdle = false;
  {
    std::lock_guard lock(lock_);
    // Idle means an empty queue and nothing running. Example: if the queue holds one paused
    // download, new items are only appended and nothing starts here.
    wasIdle = queue_.empty() && !isDownloadRunning();
    queue_.insert(queue_.end(), added.begin(), added.end());
    if (wasIdle && !added.empty()) {
      // With startAutomatically false the first new operation still becomes current, but it is not
      // started.
      currentItem_ = added.front();
    }
  }
  // Items appended to a busy queue wait until groupedDownloadOperationFinishedWithSuccess starts
  // the next waiting operation.
  if (!wasIdle || added.empty()) {
    return;
  }
  if (startAutomatically) {
    // Told first: the operation's progress reports come from its own threads and would
    // otherwise reach the delegate before the start.
    toDelegate([](TSTDownloadManagerDelegate& told, TSTDownloadManager&) {
      told.didStartDownload();
    });
    added.front()->start();
    startSpeedCalculationTimer();
  }
}

void TSTDownloadManager::cancelDownload() {
  // Works on a copy of the queue. Finished operations are left alone, but the stored objects of
  // every queued operation are removed.
  const auto snapshot = downloadOperations();
  for (const Grouped& grouped : snapshot) {
    if (grouped->overallStateDownloadItem() != TSTDownloadItemStateFinished) {
      grouped->cancel();
    }
  }
  removeDownloadObjects(downloadHelpersFromDownloadOperations(snapshot));
  emptyQueue();
  cancelSpeedCalculationTimer();
  toDelegate([](TSTDownloadManagerDelegate& told, TSTDownloadManager&) {
    told.didCancelDownload();
  });
}

bool TSTDownloadManager::cancelDownloadForDownloadHelper(const Item& item) {
  const auto operations = operationsForDownloadHelper(item);
  // The current operation and the running flag are read before the cancel, which may lead
  // didCancelGroupedDownloadOperation to clear currentItem_ and stops the operation counting as
  // running.
  const Grouped current = currentGroupedOperation();
  if (operations.empty()) {
    return false;
  }
  const bool wasRunning = isDownloadRunning();
  const Grouped& cancelled = operations.front();
  // Only the first operation for the item is cancelled. If it refuses, the queue and stored
  // objects stay as they were.
  if (!cancelled->cancel()) {
    return false;
  }
  removeFromQueue(*cancelled);
  removeDownloadObjects(downloadHelpersFromDownloadOperations(operations));
  if (countDownloadHelpersNotFullyDownloaded() > 0) {
    // A successor starts only when the cancelled item was the running current one. Cancelling a
    // queued item that was not running leaves the current download alone.
    if (wasRunning && current != nullptr && current->downloadHelper() == item) {
      const Grouped next = getNextDownloadOperationToDownloadIncludePausedDownload(false);
      setCurrentItem(next);
      if (next != nullptr) {
        next->resume();
      }
    }
  } else {
    // Nothing unfinished is left, so the queue, the current item and the manager's pause marks are
    // all cleared.
    emptyQueue();
    cancelSpeedCalculationTimer();
  }
  toDelegate([item](TSTDownloadManagerDelegate& told, TSTDownloadManager& manager) {
    told.downloadManagerDidCancelDownloadForDownloadHelper(manager, item);
  });
  return true;
}

bool TSTDownloadManager::pauseDownload() {
  // A caller's pause, which reconnection will not undo.
  return pauseCurrent(false);
}

// byManager tells a pause forced by connection loss from a caller's pause. The returned flag
// reflects the last operation tried.
bool TSTDownloadManager::pauseCurrent(bool byManager) {
  const Item item = currentDownloadHelper();
  bool paused = false;
  for (const Grouped& grouped : operationsForDownloadHelper(item)) {
    paused = grouped->pause();
    {
      std::lock_guard lock(lock_);
      // A manager pause marks the operation so didEstablishConnection may resume it. A caller's
      // pause erases any such mark, and a failed manager pause leaves the mark as it was.
      if (byManager && paused) {
        pausedByManager_.insert(grouped.get());
      } else if (!byManager) {
        pausedByManager_.erase(grouped.get());
      }
    }
    if (paused) {
      cancelSpeedCalculationTimer();
      toDelegate([item](TSTDownloadManagerDelegate& told, TSTDownloadManager& manager) {
        told.downloadManagerDidPauseDownloadForDownloadHelper(manager, item);
      });
    }
  }
  if (paused) {
    toDelegate([](TSTDownloadManagerDelegate& told, TSTDownloadManager&) {
      told.didPauseDownload();
    });
  }
  return paused;
}

bool TSTDownloadManager::pauseDownloadForDownloadHelper(const Item& item) {
  // A pause through this method always counts as the caller's, so the operation stays paused on
  // reconnection.
  bool paused = false;
  for (const Grouped& grouped : operationsForDownloadHelper(item)) {
    paused = grouped->pause();
    {
      std::lock_guard lock(lock_);
      pausedByManager_.erase(grouped.get());
    }
    if (paused) {
      cancelSpeedCalculationTimer();
      toDelegate([item](TSTDownloadManagerDelegate& told, TSTDownloadManager& manager) {
        told.downloadManagerDidPauseDownloadForDownloadHelper(manager, item);
      });
    }
  }
  return paused;
}

bool TSTDownloadManager::resumeDownload() {
  if (!canStartDownload()) {
    toDelegate([](TSTDownloadManagerDelegate& told, TSTDownloadManager&) {
      told.cannotStartDownload();
    });
    return false;
  }
  // canStartDownload is checked again inside, but it already passed here, so only one refusal
  // notice can be sent.
  const bool resumed = resumeDownloadForDownloadHelper(currentDownloadHelper());
  if (resumed) {
    toDelegate([](TSTDownloadManagerDelegate& told, TSTDownloadManager&) {
      told.didResumeDownload();
    });
  }
  return resumed;
}

bool TSTDownloadManager::resumeDownloadForDownloadHelper(const Item& item) {
  if (!canStartDownload()) {
    toDelegate([](TSTDownloadManagerDelegate& told, TSTDownloadManager&) {
      told.cannotStartDownload();
    });
    return false;
  }
  // Only one download runs at a time: any running operation blocks the resume, with no notice.
  if (isDownloadRunning()) {
    return false;
  }
  const auto operations = operationsForDownloadHelper(item);
  if (operations.empty()) {
    return false;
  }
  // Only the first operation for the item is resumed. On success it becomes current and loses any
  // manager pause mark.
  const Grouped& grouped = operations.front();
  const bool resumed = grouped->resume();
  if (resumed) {
    setCurrentItem(grouped);
    {
      std::lock_guard lock(lock_);
      pausedByManager_.erase(grouped.get());
    }
    startSpeedCalculationTimer();
    toDelegate([item](TSTDownloadManagerDelegate& told, TSTDownloadManager& manager) {
      told.downloadManagerDidResumeDownloadForDownloadHelper(manager, item);
    });
  }
  return resumed;
}

// ---- Queries, each over a snapshot of the queue.

std::vector<TSTDownloadManager::Grouped> TSTDownloadManager::downloadOperations() const {
  std::lock_guard lock(lock_);
  // Returns a copy, so the queries below iterate without holding lock_ while callbacks change the
  // queue.
  return queue_;
}

TSTDownloadManager::Grouped TSTDownloadManager::currentGroupedOperation() const {
  {
    std::lock_guard lock(lock_);
    if (currentItem_ != nullptr) {
      return currentItem_;
    }
  }
  // With no current item set, this falls back to the first paused operation without storing it as
  // current.
  return getNextDownloadOperationToDownloadIncludePausedDownload(true);
}

TSTDownloadManager::Item TSTDownloadManager::currentDownloadHelper() const {
  const Grouped grouped = currentGroupedOperation();
  return grouped != nullptr ? grouped->downloadHelper() : nullptr;
}

bool TSTDownloadManager::isDownloadRunning() const {
  const auto snapshot = downloadOperations();
  return std::any_of(snapshot.begin(), snapshot.end(), [](const Grouped& grouped) {
    return isRunningState(grouped->overallStateDownloadItem());
  });
}

bool TSTDownloadManager::isDownloadPaused() const {
  const auto snapshot = downloadOperations();
  return std::any_of(snapshot.begin(), snapshot.end(), [](const Grouped& grouped) {
    return grouped->overallStateDownloadItem() == TSTDownloadItemStatePaused;
  });
}

bool TSTDownloadManager::isUnzipping() const {
  const auto snapshot = downloadOperations();
  return std::any_of(snapshot.begin(), snapshot.end(), [](const Grouped& grouped) {
    return grouped->overallStateDownloadItem() == TSTDownloadItemStateUnzipping;
  });
}

bool TSTDownloadManager::isOnboardMode() const {
  const TSTDownloadManagerDataSource* dataSource = dataSource_.load();
  // Without a data source the manager is never in onboard mode.
  return dataSource != nullptr && dataSource->isOnBoardMode();
}

std::vector<TSTDownloadManager::Grouped> TSTDownloadManager::downloadOperationsNotFullyDownloaded()
    const {
  std::vector<Grouped> found;
  for (const Grouped& grouped : downloadOperations()) {
    // Operations without a helper are skipped rather than counted as unfinished.
    if (grouped->downloadHelper() != nullptr && !grouped->downloadHelper()->isFullyDownloaded()) {
      found.push_back(grouped);
    }
  }
  return found;
}

std::size_t TSTDownloadManager::countDownloadHelpersNotFullyDownloaded() const {
  return downloadOperationsNotFullyDownloaded().size();
}

std::vector<TSTDownloadManager::Item> TSTDownloadManager::downloadHelpersFromDownloadOperations(
    const std::vector<Grouped>& list) {
  std::vector<Item> items;
  for (const Grouped& grouped : list) {
    if (grouped != nullptr && grouped->downloadHelper() != nullptr) {
      items.push_back(grouped->downloadHelper());
    }
  }
  return items;
}

std::vector<TSTDownloadManager::Item> TSTDownloadManager::downloadHelpersFromDownloadOperationQueue()
    const {
  return downloadHelpersFromDownloadOperations(downloadOperations());
}

TSTDownloadManager::Grouped TSTDownloadManager::groupedOperationForDownloadHelper(
    const Item& item) const {
  const auto found = operationsForDownloadHelper(item);
  return found.empty() ? nullptr : found.front();
}

std::vector<TSTDownloadManager::Grouped> TSTDownloadManager::operationsForDownloadHelper(
    const Item& item) const {
  std::vector<Grouped> found;
  if (item == nullptr) {
    return found;
  }
  for (const Grouped& grouped : downloadOperations()) {
    // Matches by pointer identity, while isDownloadHelperEnqueued uses compare(). A distinct item
    // with the same code counts as enqueued here but finds no operations.
    if (grouped->downloadHelper() == item) {
      found.push_back(grouped);
    }
  }
  return found;
}

TSTDownloadManager::Grouped TSTDownloadManager::getNextDownloadOperationToDownloadIncludePausedDownload(
    bool includePaused) const {
  for (const Grouped& grouped : downloadOperations()) {
    const std::int32_t state = grouped->overallStateDownloadItem();
    // Passing true returns the first paused operation. Passing false returns the first one below
    // Paused, which means waiting or cancelled; nothing lies above Finished. Example: states
    // [Paused, Finished, Waiting] give the first with true and the third with false.
    if (includePaused ? state == TSTDownloadItemStatePaused
                      : (state < TSTDownloadItemStatePaused ||
                         state > TSTDownloadItemStateFinished)) {
      return grouped;
    }
  }
  return nullptr;
}

bool TSTDownloadManager::isDownloadHelperEnqueued(const Item& item) const {
  if (item == nullptr) {
    return false;
  }
  for (const Grouped& grouped : downloadOperations()) {
    if (grouped->downloadHelper() != nullptr && grouped->downloadHelper()->compare(*item) == 0) {
      return true;
    }
  }
  return false;
}

void TSTDownloadManager::removeFromQueue(const TSTGroupedDownloadOperation& grouped) {
  std::lock_guard lock(lock_);
  // Matched by address, so only this exact operation is removed. Its pause mark and current status
  // go with it.
  std::erase_if(queue_, [&](const Grouped& queued) { return queued.get() == &grouped; });
  pausedByManager_.erase(&grouped);
  if (currentItem_.get() == &grouped) {
    currentItem_.reset();
  }
}

void TSTDownloadManager::emptyQueue() {
  std::lock_guard lock(lock_);
  queue_.clear();
  currentItem_.reset();
  pausedByManager_.clear();
}

void TSTDownloadManager::setCurrentItem(Grouped grouped) {
  std::lock_guard lock(lock_);
  currentItem_ = std::move(grouped);
}

// ---- Reachability.

void TSTDownloadManager::reachabilityChanged(int status) {
  {
    std::lock_guard lock(lock_);
    // Both values are updated under one lock so changedWifiToCellular always sees a matching pair.
    previousReachabilityStatus_ = currentReachabilityStatus_;
    currentReachabilityStatus_ = status;
  }
  if (isConnected(status)) {
    didEstablishConnection();
  } else {
    didLooseConnection();
  }
}

bool TSTDownloadManager::changedWifiToCellular() const {
  // True only for the latest transition. Example: WiFi then cellular gives true; a second cellular
  // update moves previous to cellular and gives false.
  std::lock_guard lock(lock_);
  return previousReachabilityStatus_ == platform::Reachability::kReachableViaWiFi &&
         currentReachabilityStatus_ == platform::Reachability::kReachableViaCellular;
}

void TSTDownloadManager::didLooseConnection() {
  // When nothing is running nothing is paused and the delegate is not told.
  if (!isDownloadRunning()) {
    return;
  }
  cancelSpeedCalculationTimer();
  // Marked as the manager's pause, so the download resumes on reconnection.
  pauseCurrent(true);
  toDelegate([](TSTDownloadManagerDelegate& told, TSTDownloadManager& manager) {
    told.downloadManagerInternetAvailabilityChanged(manager, false);
  });
}

void TSTDownloadManager::didEstablishConnection() {
  // Resumes unless the switch was from WiFi to cellular and the user has not accepted cellular
  // downloads.
  if (!changedWifiToCellular() || userDidAcceptCellularDownload()) {
    if (!isDownloadRunning()) {
      const Grouped grouped = currentGroupedOperation();
      bool pausedByManager = false;
      {
        std::lock_guard lock(lock_);
        pausedByManager = grouped != nullptr && pausedByManager_.contains(grouped.get());
      }
      // A download the manager paused itself goes on; a caller's pause stays. Without a
      // current item there is nothing to resume (and nothing to refuse).
      const Item current = currentDownloadHelper();
      if (current != nullptr && (!isDownloadPaused() || pausedByManager)) {
        resumeDownloadForDownloadHelper(current);
      }
    }
  } else {
    cancelSpeedCalculationTimer();
    // On unaccepted cellular the current download is paused as the manager's own, so it resumes
    // once WiFi returns.
    pauseCurrent(true);
    toDelegate([](TSTDownloadManagerDelegate& told, TSTDownloadManager& manager) {
      told.downloadManagerSwitchedWifiToCellularNetwork(manager);
    });
  }
  // Sent in both branches, after any switch notice.
  toDelegate([](TSTDownloadManagerDelegate& told, TSTDownloadManager& manager) {
    told.downloadManagerInternetAvailabilityChanged(manager, true);
  });
}

void TSTDownloadManager::setUserDidAcceptCellularDownload(bool accepted) {
  std::lock_guard lock(lock_);
  userDidAcceptCellularDownload_ = accepted;
}

bool TSTDownloadManager::userDidAcceptCellularDownload() const {
  std::lock_guard lock(lock_);
  return userDidAcceptCellularDownload_;
}

void TSTDownloadManager::appWillTerminate() {
  cancelSpeedCalculationTimer();
  // Saves every queued helper into the stored list that canRestartDownload checks.
  storeDownloadObjects(downloadHelpersFromDownloadOperationQueue());
}

// ---- Speed.

void TSTDownloadManager::startSpeedCalculationTimer() {
  // The timer closure holds a weak pointer, so ticks after the manager is gone do nothing.
  speedMeter_.start([weak = weak_from_this()] {
    if (auto self = weak.lock()) {
      self->calculateDownloadSpeed();
    }
  });
}

void TSTDownloadManager::cancelSpeedCalculationTimer() {
  speedMeter_.cancel();
}

void TSTDownloadManager::calculateDownloadSpeed() {
  const TSTDownloadManagerDelegate* told = delegate();
  // With no delegate taking speed updates, no sample is added at all.
  if (told == nullptr || !told->respondsToDidUpdateDownloadSpeed()) {
    return;
  }
  std::int64_t sampled = 0;
  std::int64_t remaining = 0;
  for (const Grouped& grouped : downloadOperations()) {
    sampled += grouped->sampleSize();
    // Remaining bytes are summed over the whole queue. Example: operations at 40 of 100 and 0 of
    // 50 give 60 + 50 = 110.
    remaining += grouped->totalDownloadSize() - grouped->totalBytesDownloaded();
  }
  const auto texts = speedMeter_.addSample(sampled, remaining);
  toDelegate([texts](TSTDownloadManagerDelegate& told, TSTDownloadManager& manager) {
    told.downloadManagerDidUpdateDownloadSpeed(manager, texts.speed, texts.remainingTime);
  });
}

std::map<std::string, std::string> TSTDownloadManager::downloadSpeedMeasurementInfo() const {
  // The speed is the meter's latest average, and the estimated time is always formatted from zero
  // seconds.
  return {{"downloadSpeed", stringForSpeed(TSTDownloadSpeedMeter::latestAverageSpeed())},
          {"downloadEstimatedTime", stringFormSeconds(0)}};
}

std::string TSTDownloadManager::stringFormSeconds(std::int64_t seconds) const {
  return speedMeter_.stringFormSeconds(seconds);
}

std::string TSTDownloadManager::stringForSpeed(double kilobytesPerSecond) const {
  return speedMeter_.stringForSpeed(kilobytesPerSecond);
}

// ---- Events of grouped downloads.

void TSTDownloadManager::groupedDownloadOperationFinishedWithSuccess(
    TSTGroupedDownloadOperation& grouped, bool success) {
  const Item item = grouped.downloadHelper();
  // The stored object is removed whether or not the download succeeded.
  removeDownloadObjects({item});
  // The next waiting operation starts only when nothing else is running. It is started before the
  // failed operation leaves the queue.
  if (!isDownloadRunning()) {
    const Grouped next = getNextDownloadOperationToDownloadIncludePausedDownload(false);
    setCurrentItem(next);
    if (next != nullptr) {
      next->start();
    }
  }
  if (!success) {
    // A failed operation leaves the queue, while a successful one stays in it as finished.
    removeFromQueue(grouped);
  }
  if (countDownloadHelpersNotFullyDownloaded() > 0) {
    startSpeedCalculationTimer();
  } else {
    emptyQueue();
    cancelSpeedCalculationTimer();
  }
  // A reason is read only on failure, and an empty reason sends no refusal notice. Any refusal
  // notice is queued before the finish notice.
  if (const std::string reason = success ? std::string() : grouped.failureReason();
      !reason.empty()) {
    toDelegate([item, reason](TSTDownloadManagerDelegate& told, TSTDownloadManager& manager) {
      told.downloadManagerRefusedDownloadHelper(manager, item, reason);
    });
  }
  toDelegate([item, success](TSTDownloadManagerDelegate& told, TSTDownloadManager& manager) {
    told.downloadManagerDidDownloadDownloadHelper(manager, item, success);
  });
}

void TSTDownloadManager::didStartGroupedDownloadOperation(TSTGroupedDownloadOperation& grouped) {
  // shared_from_this requires the operation to be owned by a shared_ptr.
  setCurrentItem(grouped.shared_from_this());
}

void TSTDownloadManager::didCancelGroupedDownloadOperation(TSTGroupedDownloadOperation& grouped) {
  // A cancelled operation clears the current item but stays queued; only the cancel paths above
  // remove it.
  removeDownloadObjects({grouped.downloadHelper()});
  setCurrentItem(nullptr);
}

void TSTDownloadManager::didPauseGroupedDownloadOperation(TSTGroupedDownloadOperation& grouped) {
  setCurrentItem(grouped.shared_from_this());
}

void TSTDownloadManager::didResumeGroupedDownloadOperation(TSTGroupedDownloadOperation& grouped) {
  setCurrentItem(grouped.shared_from_this());
}

void TSTDownloadManager::groupedDownloadOperationCanceledByOS(TSTGroupedDownloadOperation&) {
  // The manager hears nothing more from the downloads the system stopped.
  for (const Grouped& grouped : downloadOperations()) {
    // Each operation is detached first, so no further events reach the manager while the cleanup
    // waits for the main queue.
    grouped->setDelegate({});
  }
  platform::mainQueue().async([weak = weak_from_this()] {
    const auto self = weak.lock();
    if (self == nullptr) {
      return;
    }
    const auto unfinished = downloadHelpersFromDownloadOperations(
        self->downloadOperationsNotFullyDownloaded());
    // An empty list is not passed to storeDownloadObjects.
    if (!unfinished.empty()) {
      storeDownloadObjects(unfinished);
    }
    self->emptyQueue();
    self->cancelSpeedCalculationTimer();
    self->toDelegate([](TSTDownloadManagerDelegate& told, TSTDownloadManager& manager) {
      told.operationsCancelledByOSDownloadManager(manager);
    });
  });
}

void TSTDownloadManager::groupedDownloadOperationCurrentDownloadProgress(
    TSTGroupedDownloadOperation&, const std::string& progress, float percentage,
    const Item& item) {
  // The overall progress is computed over a snapshot of the whole queue for every progress event.
  const auto overall = downloadProgressDataForGroupedDownloadOperations(downloadOperations());
  toDelegate([progress, percentage, overall, item](TSTDownloadManagerDelegate& told,
                                                   TSTDownloadManager& manager) {
    told.downloadManagerDidUpdateCurrentDownloadProgress(manager, progress, percentage,
                                                         overall.overallProgressString,
                                                         overall.overallPercentage, item);
  });
}

void TSTDownloadManager::groupedDownloadOperationCurrentUnzipProgress(
    TSTGroupedDownloadOperation& grouped, const std::string& progress, float percentage) {
  toDelegate([progress, percentage, item = grouped.downloadHelper()](
                 TSTDownloadManagerDelegate& told, TSTDownloadManager& manager) {
    told.downloadManagerDidUpdateUnzipProgress(manager, progress, percentage, item);
  });
}

void TSTDownloadManager::didReceiveTimeoutGroupedDownloadOperation(TSTGroupedDownloadOperation&) {
  showTimeoutAlert();
}

void TSTDownloadManager::groupedDownloadOperationSaveDownloadHelperToDatabase(
    TSTGroupedDownloadOperation&, const Item& item) {
  // Called synchronously on the operation's thread under delegateMutex_, so setDelegate cannot
  // swap the delegate during the save.
  std::lock_guard lock(delegateMutex_);
  if (TSTDownloadManagerDelegate* told = delegate_.load()) {
    told->downloadManagerSaveDownloadHelperToDatabase(*this, item);
  }
}

void TSTDownloadManager::showTimeoutAlert() {
  {
    std::lock_guard lock(lock_);
    // A timeout while the alert is up does nothing, so several failing units raise only one alert.
    if (networkErrorAlertShown_) {
      return;
    }
    networkErrorAlertShown_ = true;
  }
  platform::Alert alert;
  alert.title = platform::localizedString("fm_req_time_out_title");
  alert.message = platform::localizedString("fm_req_time_out_message");
  alert.buttonTitles = {platform::localizedString("ok_btn_title_key")};
  alert.didDismiss = [weak = weak_from_this()](int buttonIndex) {
    if (auto self = weak.lock()) {
      self->alertViewDidDismissWithButtonIndex(buttonIndex);
    }
  };
  platform::AlertPresenter::shared().show(std::move(alert));
}

void TSTDownloadManager::alertViewDidDismissWithButtonIndex(int) {
  {
    std::lock_guard lock(lock_);
    // Any button clears the flag and cancels every download, not only the one that timed out.
    networkErrorAlertShown_ = false;
  }
  cancelDownload();
}
