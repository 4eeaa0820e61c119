/*
 * Runs one item's units in order and turns their reports into the item's state and its end. start,
 * resume and pause act on the current unit. Each unit's end arrives through
 * groupedOperationFinishedWithSuccess, which either makes the next waiting unit current and
 * resumes it, or calls finish. finish marks the state Finishing and drops the queue. On success it
 * lets the delegate save the item outside the lock; on failure it has the manager clean up the
 * item. It then marks the state Finished and reports. lock_ serialises the control calls and the
 * end path, while fieldsMutex_ only guards copies of the shared fields.
 */
#include "maptools/download/TSTGroupedDownloadOperation.h"

#include <cmath>

#include "maptools/download/TSTDownloadManager.h"
#include "platform/runloop/Dispatch.h"

std::shared_ptr<TSTGroupedDownloadOperation> TSTGroupedDownloadOperation::downloadGroupedOperation() {
  // Built with new because the constructor is private, which make_shared cannot reach.
  return std::shared_ptr<TSTGroupedDownloadOperation>(new TSTGroupedDownloadOperation());
}

TSTGroupedDownloadOperation::TSTGroupedDownloadOperation()
    : queue_(platform::SerialQueue::create(kQueueLabel)) {}

std::shared_ptr<TSTGroupedDownloadOperationDelegate> TSTGroupedDownloadOperation::delegate() const {
  std::lock_guard lock(fieldsMutex_);
  return delegate_.lock();
}

void TSTGroupedDownloadOperation::setDelegate(
    std::weak_ptr<TSTGroupedDownloadOperationDelegate> delegate) {
  std::lock_guard lock(fieldsMutex_);
  delegate_ = std::move(delegate);
}

std::vector<std::shared_ptr<TSTGroupedOperations>> TSTGroupedDownloadOperation::groupedOperations()
    const {
  std::lock_guard lock(fieldsMutex_);
  // Returns a copy so callers can walk the units without holding fieldsMutex_ while calling into
  // them.
  return units_;
}

std::shared_ptr<TSTGroupedOperations> TSTGroupedDownloadOperation::currentRunningGroupedOperation()
    const {
  std::lock_guard lock(fieldsMutex_);
  return current_;
}

std::string TSTGroupedDownloadOperation::failureReason() const {
  std::lock_guard lock(fieldsMutex_);
  return failureReason_;
}

std::shared_ptr<platform::DispatchQueue> TSTGroupedDownloadOperation::queue() const {
  std::lock_guard lock(fieldsMutex_);
  return queue_;
}

void TSTGroupedDownloadOperation::setCurrent(std::shared_ptr<TSTGroupedOperations> unit) {
  std::lock_guard lock(fieldsMutex_);
  current_ = std::move(unit);
}

bool TSTGroupedDownloadOperation::holdsUnit(const TSTGroupedOperations& unit) const {
  std::lock_guard lock(fieldsMutex_);
  for (const auto& held : units_) {
    // Matched by address: the reference a unit reports itself with is compared against each held
    // pointer.
    if (held.get() == &unit) {
      return true;
    }
  }
  return false;
}

std::int32_t TSTGroupedDownloadOperation::currentUnitState() const {
  const auto current = currentRunningGroupedOperation();
  // With no current unit the state reads as waiting, so start and resume go ahead.
  return current != nullptr ? current->stateDownloadItem() : TSTDownloadItemStateWaiting;
}

void TSTGroupedDownloadOperation::post(std::function<void()> task) const {
  const auto target = queue();
  // Once finish has reset the queue, every report falls back to the main queue.
  platform::DispatchQueue& on = target != nullptr ? *target : platform::mainQueue();
  // Already on that queue, the report goes out in place, so it stays before an end that
  // the same task goes on to report.
  if (on.isCurrent()) {
    task();
  } else {
    on.async(std::move(task));
  }
}

bool TSTGroupedDownloadOperation::start() {
  std::lock_guard guard(lock_);
  const std::int32_t overall = overallState_.load();
  if (currentUnitState() > TSTDownloadItemStatePaused ||
      overall == TSTDownloadItemStateFinishing || overall == TSTDownloadItemStateFinished) {
    return false;
  }
  const auto units = groupedOperations();
  if (units.empty()) {
    // Nothing to download would never end: the item fails through the usual end.
    post([weak = weak_from_this()] {
      if (auto self = weak.lock()) {
        std::unique_lock lock(self->lock_);
        // A second start before this task runs posts another task; this check lets only the first
        // one finish.
        if (self->overallState_.load() < TSTDownloadItemStateFinishing) {
          self->finish(lock, false);
        }
      }
    });
    return true;
  }
  auto current = currentRunningGroupedOperation();
  if (current == nullptr) {
    // The first start picks the first unit added; later starts resume whichever unit is current.
    current = units.front();
    setCurrent(current);
  }
  current->resume();
  return true;
}

bool TSTGroupedDownloadOperation::pause() {
  std::lock_guard guard(lock_);
  const std::int32_t state = currentUnitState();
  if (state != TSTDownloadItemStateDownloading && state != TSTDownloadItemStateUnzipping) {
    return false;
  }
  // The pointer cannot be null: no current unit reads as waiting, which the check above rejects,
  // and current_ only changes under lock_.
  currentRunningGroupedOperation()->pause();
  return true;
}

bool TSTGroupedDownloadOperation::resume() {
  std::lock_guard guard(lock_);
  const std::int32_t overall = overallState_.load();
  if (currentUnitState() > TSTDownloadItemStatePaused ||
      overall == TSTDownloadItemStateFinishing || overall == TSTDownloadItemStateFinished) {
    return false;
  }
  if (const auto current = currentRunningGroupedOperation()) {
    current->resume();
    return true;
  }
  // No current unit yet, so start picks the first one; lock_ is recursive, so taking it again
  // there is allowed.
  return start();
}

bool TSTGroupedDownloadOperation::cancel() {
  std::lock_guard guard(lock_);
  if (overallState_.load() == TSTDownloadItemStateFinishing) {
    return false;
  }
  std::vector<std::shared_ptr<TSTGroupedOperations>> units;
  {
    std::lock_guard lock(fieldsMutex_);
    // The list is emptied before the units are cancelled, so their end reports fail holdsUnit and
    // are ignored.
    units.swap(units_);
    current_.reset();
  }
  for (const auto& unit : units) {
    unit->cancel();
  }
  if (item_ != nullptr) {
    TSTDownloadManager::cleanupDownloadHelper(*item_);
  }
  return true;
}

void TSTGroupedDownloadOperation::addTSGroupedOperation(
    const std::shared_ptr<TSTGroupedOperations>& unit) {
  std::lock_guard guard(lock_);
  // Every unit reports on the grouped download's queue.
  unit->setQueue(queue());
  if (const auto download = unit->downloadOperation()) {
    // The type follows the last added unit that has a download.
    downloadType_.store(download->downloadType());
  }
  unit->setDelegate(weak_from_this());
  {
    std::lock_guard lock(fieldsMutex_);
    units_.push_back(unit);
  }
  updateDownloadSizes();
}

bool TSTGroupedDownloadOperation::isDownloading() const {
  return groupedOperationWithState(TSTDownloadItemStateDownloading) != nullptr;
}

bool TSTGroupedDownloadOperation::isUnzipping() const {
  return groupedOperationWithState(TSTDownloadItemStateUnzipping) != nullptr;
}

bool TSTGroupedDownloadOperation::isPaused() const {
  return groupedOperationWithState(TSTDownloadItemStatePaused) != nullptr;
}

void TSTGroupedDownloadOperation::totalDownloadSize(std::int64_t& totalDownloadSize,
                                                    std::int64_t& totalBytesDownloaded,
                                                    float& overallPercentage) const {
  for (const auto& unit : groupedOperations()) {
    if (const auto download = unit->downloadOperation()) {
      totalDownloadSize += download->totalBytesExpectedToReadForFile();
      totalBytesDownloaded += download->totalBytesReadForFile();
    }
  }
  const float fraction =
      static_cast<float>(totalBytesDownloaded) / static_cast<float>(totalDownloadSize);
  // A zero total gives 0/0, which is NaN and stored as 0; 50 of 200 bytes gives 0.25.
  overallPercentage = std::isfinite(fraction) ? fraction : 0.0f;
}

void TSTGroupedDownloadOperation::updateDownloadSizes() {
  std::int64_t total = 0;
  std::int64_t downloaded = 0;
  float fraction = 0;
  totalDownloadSize(total, downloaded, fraction);
  // The same ratio as a percentage: 50 of 200 bytes stores 25. Each size update also resets the
  // unzip percentage to 0.
  const float percentage = static_cast<float>(downloaded) / static_cast<float>(total) * 100.0f;
  overallPercentage_.store(std::isfinite(percentage) ? percentage : 0.0f);
  totalDownloadSize_.store(total);
  totalBytesDownloaded_.store(downloaded);
  unzipPercentage_.store(0);
}

std::shared_ptr<TSTGroupedOperations> TSTGroupedDownloadOperation::groupedOperationWithState(
    std::int32_t state) const {
  for (const auto& unit : groupedOperations()) {
    if (unit->stateDownloadItem() == state) {
      return unit;
    }
  }
  return nullptr;
}

std::shared_ptr<TSTGroupedOperations>
TSTGroupedDownloadOperation::getNextGroupedOperationToDownload() const {
  for (const auto& unit : groupedOperations()) {
    const std::int32_t state = unit->stateDownloadItem();
    if (state < TSTDownloadItemStateDownloading) {
      return unit;
    }
  }
  return nullptr;
}

std::int64_t TSTGroupedDownloadOperation::sampleSize() const {
  std::int64_t total = 0;
  for (const auto& unit : groupedOperations()) {
    total += unit->sampleSize();
  }
  return total;
}

void TSTGroupedDownloadOperation::groupedOperationFinishedWithSuccess(TSTGroupedOperations& unit,
                                                                      bool success) {
  std::unique_lock lock(lock_);
  // A unit of a cancelled grouped download, or one that ended already, says nothing more.
  if (!holdsUnit(unit) || overallState_.load() >= TSTDownloadItemStateFinishing) {
    return;
  }
  // Success with no unit left to run ends the item; a failure ends it even while units remain.
  const auto next = getNextGroupedOperationToDownload();
  if (success && next != nullptr) {
    setCurrent(next);
    next->resume();
    return;
  }
  if (!success) {
    // The reason is read from the unit before fieldsMutex_ is taken, so that lock is never held
    // during a call out.
    const std::string reason = unit.failureReason();
    std::lock_guard fields(fieldsMutex_);
    failureReason_ = reason;
  }
  finish(lock, success);
}

void TSTGroupedDownloadOperation::finish(std::unique_lock<std::recursive_mutex>& lock,
                                         bool success) {
  // Set first so that cancel, start, resume and further unit ends are all refused while the save
  // runs.
  overallState_.store(TSTDownloadItemStateFinishing);
  {
    std::lock_guard fields(fieldsMutex_);
    queue_.reset();
  }
  const auto told = delegate();
  if (success && told != nullptr) {
    lock.unlock();
    told->groupedDownloadOperationSaveDownloadHelperToDatabase(*this, item_);
    // Relocked so the caller's unique_lock still owns the mutex it will release.
    lock.lock();
  }
  if (!success && item_ != nullptr) {
    TSTDownloadManager::cleanupDownloadHelper(*item_);
  }
  // Finished is stored before the report, so the delegate already sees the ended state.
  overallState_.store(TSTDownloadItemStateFinished);
  if (told != nullptr) {
    told->groupedDownloadOperationFinishedWithSuccess(*this, success);
  }
}

void TSTGroupedDownloadOperation::groupedOperationUnzipUpdatedProgressString(
    TSTGroupedOperations&, const std::string& progress, float percentage) {
  // Stored and passed on directly on the calling thread, not posted to the queue.
  unzipPercentage_.store(percentage);
  if (const auto told = delegate()) {
    told->groupedDownloadOperationCurrentUnzipProgress(*this, progress, percentage);
  }
}

void TSTGroupedDownloadOperation::groupedOperationTotalBytesRead(TSTGroupedOperations&,
                                                                 std::int64_t, std::int64_t) {
  updateDownloadSizes();
  const std::string progress = TSTDownloadManager::stringForSize(totalBytesDownloaded_.load()) +
                               " / " + TSTDownloadManager::stringForSize(totalDownloadSize_.load());
  // The percentage is captured now, so each report carries the values of its own update. The weak
  // pointer lets a released grouped download drop the report.
  post([weak = weak_from_this(), progress, percentage = overallPercentage_.load()] {
    const auto self = weak.lock();
    if (const auto told = self != nullptr ? self->delegate() : nullptr) {
      told->groupedDownloadOperationCurrentDownloadProgress(*self, progress, percentage,
                                                            self->item_);
    }
  });
}

void TSTGroupedDownloadOperation::groupedOperationDidUpdateDownloadState(TSTGroupedOperations&,
                                                                         std::int32_t state) {
  // Once the item is being saved or has ended, its overall state stays.
  std::int32_t overall = overallState_.load();
  // compare_exchange_weak reloads overall on failure, so the loop runs until the unit's state is
  // stored or the overall state reaches Finishing. A unit's Finished state is never copied, since
  // only finish ends the item.
  while (state != TSTDownloadItemStateFinished && overall < TSTDownloadItemStateFinishing &&
         !overallState_.compare_exchange_weak(overall, state)) {
  }
}

void TSTGroupedDownloadOperation::groupedOperationCanceledByOS(TSTGroupedOperations&) {
  // Posted weakly, so a grouped download that has already been released reports nothing.
  post([weak = weak_from_this()] {
    const auto self = weak.lock();
    if (const auto told = self != nullptr ? self->delegate() : nullptr) {
      told->groupedDownloadOperationCanceledByOS(*self);
    }
  });
}

void TSTGroupedDownloadOperation::groupedOperationDidReceiveTimeout() {
  // Held until delivered: the failed end, reported just before, may have been the last
  // reason anyone kept this grouped download.
  platform::mainQueue().async([self = shared_from_this()] {
    if (const auto told = self->delegate()) {
      told->didReceiveTimeoutGroupedDownloadOperation(*self);
    }
  });
}
