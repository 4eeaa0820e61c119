/*
 * Runs one unit of a grouped download: the file's download and then, if the unit was set up with
 * an unzip step and the download succeeds, a freshly made unzip step, followed by one end report
 * to the delegate. The download and unzip objects call back through the delegate methods here. The
 * end, retry, time-out and OS-cancel callbacks first check by identity that the caller is still
 * the unit's current operation, so late events from a replaced operation are dropped. State
 * changes go through setDownloadStatus under the recursive lock_, while fields are read through
 * short getters guarded by fieldsMutex_. End, time-out and OS-cancel reports are posted to the
 * unit's queue and hold only a weak reference, so a unit released in the meantime reports nothing.
 */
#include "maptools/download/TSTGroupedOperations.h"

#include "maptools/download/TSTDownloadManager.h"
#include "platform/appfolders/LocalizedString.h"
#include "platform/runloop/Dispatch.h"
#include "platform/ui/AlertPresenter.h"

namespace {

// The alert is built and shown on the main queue, whichever queue the caller is on, with one
// button and kIncorrectPackageAlertTag as its tag.
void showIncorrectPackageAlert() {
  platform::mainQueue().async([] {
    platform::Alert alert;
    alert.title = platform::localizedString("fm_req_incorrect_package_title");
    alert.message = platform::localizedString("fm_req_incorrect_package_message");
    alert.buttonTitles = {platform::localizedString("ok_btn_title_key")};
    alert.tag = TSTGroupedOperations::kIncorrectPackageAlertTag;
    platform::AlertPresenter::shared().show(std::move(alert));
  });
}

}  // namespace

// The constructor is private, so make_shared cannot reach it. The unit must be owned by a
// shared_ptr because weak_from_this is used to become the unzip step's delegate and inside posted
// tasks.
std::shared_ptr<TSTGroupedOperations> TSTGroupedOperations::groupedOperation() {
  return std::shared_ptr<TSTGroupedOperations>(new TSTGroupedOperations());
}

void TSTGroupedOperations::setupWithDownloadOperation(std::shared_ptr<TSTDownloadOperation> download,
                                                      std::shared_ptr<TSTUnzipOperation> unzip) {
  std::lock_guard guard(lock_);
  if (unzip != nullptr) {
    // The step holds only a weak reference, so it never keeps the unit alive.
    unzip->setUnzipDelegate(weak_from_this());
  }
  setDownload(std::move(download));
  setUnzip(std::move(unzip));
}

std::shared_ptr<TSTDownloadOperation> TSTGroupedOperations::downloadOperation() const {
  std::lock_guard lock(fieldsMutex_);
  return download_;
}

std::shared_ptr<TSTUnzipOperation> TSTGroupedOperations::unzipOperation() const {
  std::lock_guard lock(fieldsMutex_);
  return unzip_;
}

std::shared_ptr<platform::DispatchQueue> TSTGroupedOperations::queue() const {
  std::lock_guard lock(fieldsMutex_);
  return queue_;
}

std::shared_ptr<TSTGroupedOperationsDelegate> TSTGroupedOperations::delegate() const {
  std::lock_guard lock(fieldsMutex_);
  return delegate_.lock();
}

void TSTGroupedOperations::setDelegate(std::weak_ptr<TSTGroupedOperationsDelegate> delegate) {
  std::lock_guard lock(fieldsMutex_);
  delegate_ = std::move(delegate);
}

void TSTGroupedOperations::setDownload(std::shared_ptr<TSTDownloadOperation> download) {
  std::lock_guard lock(fieldsMutex_);
  download_ = std::move(download);
}

void TSTGroupedOperations::setUnzip(std::shared_ptr<TSTUnzipOperation> unzip) {
  std::lock_guard lock(fieldsMutex_);
  unzip_ = std::move(unzip);
}

// The unzip step's reason is checked first. An unzip step with an empty reason falls through to
// the download's reason, and a unit with no download gives an empty string.
std::string TSTGroupedOperations::failureReason() const {
  if (const auto unzip = unzipOperation(); unzip != nullptr && !unzip->failureReason().empty()) {
    return unzip->failureReason();
  }
  const auto download = downloadOperation();
  return download != nullptr ? download->failureReason() : std::string();
}

// This compares identity, not content, so it is true only for the object stored now. Callbacks
// from a download that a retry or resume replaced are therefore ignored.
bool TSTGroupedOperations::isCurrent(const TSTDownloadOperation& download) const {
  std::lock_guard lock(fieldsMutex_);
  return download_.get() == &download;
}

bool TSTGroupedOperations::isCurrent(const TSTUnzipOperation& unzip) const {
  std::lock_guard lock(fieldsMutex_);
  return unzip_.get() == &unzip;
}

// The queue is read under fieldsMutex_, and async is called after that lock is released. A unit
// with no queue posts to the main queue.
void TSTGroupedOperations::post(std::function<void()> task) const {
  const auto target = queue();
  (target != nullptr ? *target : platform::mainQueue()).async(std::move(task));
}

void TSTGroupedOperations::pause() {
  std::lock_guard guard(lock_);
  if (const auto download = downloadOperation()) {
    download->pause();
  }
  // The unzip step of state 3 is stopped whether it runs already or is about to.
  if (const auto unzip = unzipOperation(); unzip != nullptr && !unzip->isFinished() &&
                                           state_.load() == TSTDownloadItemStateUnzipping) {
    // The cancelled step stays stored. resume then sees isCancelled and builds a replacement
    // rather than reusing it.
    unzip->cancel();
  }
  setDownloadStatus(TSTDownloadItemStatePaused);
}

void TSTGroupedOperations::resume() {
  std::lock_guard guard(lock_);
  if (const auto unzip = unzipOperation(); unzip != nullptr && unzip->isCancelled()) {
    // A pause stopped the unzip midway: a new step unpacks everything again, on the
    // unit's queue, so the caller never waits for an extraction.
    const auto step = replaceUnzipStep();
    setDownloadStatus(TSTDownloadItemStateUnzipping);
    // The step is captured by value, so the posted task keeps it alive even if a later call
    // replaces unzip_.
    post([step] { step->start(); });
    return;
  }
  if (auto download = downloadOperation()) {
    if (download->isPaused()) {
      download->resume();
    } else if (download->isFinished() || download->isCancelled()) {
      // A finished or cancelled download is replaced by a copy that gets the unit's queue. The
      // copy is stored before start, so isCurrent already accepts its first callbacks.
      auto copy = TSTDownloadOperation::downloadOperationWithDownloadOperation(*download);
      copy->setQueue(queue());
      setDownload(copy);
      copy->start();
    } else {
      download->start();
    }
  }
  setDownloadStatus(TSTDownloadItemStateDownloading);
}

void TSTGroupedOperations::cancel() {
  std::lock_guard guard(lock_);
  if (const auto download = downloadOperation()) {
    download->setQueue(nullptr);
    // A finished download is not cancelled again, but its partial file is still deleted.
    if (state_.load() != TSTDownloadItemStateFinished) {
      download->cancel();
    }
    download->deletePartialFile();
  }
  if (const auto unzip = unzipOperation()) {
    // A step cancelled before it starts makes start return at once. A running step stops at its
    // next progress call.
    unzip->cancel();
  }
  setDownloadStatus(TSTDownloadItemStateCancelled);
}

// Returns 0 when no download is set.
std::int64_t TSTGroupedOperations::sampleSize() {
  const auto download = downloadOperation();
  return download != nullptr ? download->sampleSize() : 0;
}

// The unit's queue is stored first. Operations made later (in resume, retry and replaceUnzipStep)
// receive it through queue().
void TSTGroupedOperations::setQueue(std::shared_ptr<platform::DispatchQueue> queue) {
  std::lock_guard guard(lock_);
  {
    std::lock_guard lock(fieldsMutex_);
    queue_ = queue;
  }
  if (const auto download = downloadOperation()) {
    download->setQueue(queue);
  }
  if (const auto unzip = unzipOperation()) {
    unzip->setQueue(queue);
  }
}

// lock_ is recursive, so pause, resume, cancel and retry can call this while already holding it.
// The delegate runs synchronously inside the lock.
void TSTGroupedOperations::setDownloadStatus(std::int32_t state) {
  std::lock_guard guard(lock_);
  state_.store(state);
  if (const auto told = delegate()) {
    told->groupedOperationDidUpdateDownloadState(*this, state);
  }
}

// Only the state change happens under the lock. The report is posted, so the delegate never runs
// inside this call, and the state is Finished before the report arrives.
void TSTGroupedOperations::notifyDelegateOperationFinishedWithSuccess(bool success) {
  {
    std::lock_guard guard(lock_);
    state_.store(TSTDownloadItemStateFinished);
  }
  post([weak = weak_from_this(), success] {
    const auto self = weak.lock();
    const auto told = self != nullptr ? self->delegate() : nullptr;
    if (told == nullptr) {
      return;
    }
    told->groupedOperationTotalBytesRead(*self, 0, 0);
    told->groupedOperationFinishedWithSuccess(*self, success);
  });
}

// Callers hold lock_. This dereferences the current download, so the unit must have one. The new
// step is stored before it starts, so isCurrent(unzip) accepts its end report and rejects the old
// step's.
std::shared_ptr<TSTUnzipOperation> TSTGroupedOperations::replaceUnzipStep() {
  auto step = TSTDownloadOperation::unzipOperationForDownloadOperation(*downloadOperation(),
                                                                       weak_from_this());
  step->setQueue(queue());
  setUnzip(step);
  return step;
}

void TSTGroupedOperations::downloadOperationFinishedSuccessfully(TSTDownloadOperation& download,
                                                                 bool success) {
  if (!isCurrent(download)) {
    return;
  }
  bool outcome = success;
  // Only map files get the size check. A failed check turns success into failure, shows the alert
  // and skips the unzip step.
  if (outcome && download.downloadType() == TSTFileTypeMap &&
      !TSTDownloadManager::mapPackageHasCorrectSize(*download.downloadHelper())) {
    showIncorrectPackageAlert();
    outcome = false;
  }
  // An unzip step set at setup marks that this unit unpacks. It is replaced rather than started,
  // so every extraction runs on a new step built from the current download.
  if (outcome && unzipOperation() != nullptr) {
    std::shared_ptr<TSTUnzipOperation> step;
    {
      std::lock_guard guard(lock_);
      setDownloadStatus(TSTDownloadItemStateUnzipping);
      step = replaceUnzipStep();
    }
    // The extraction runs here, on the unit's queue, outside the lock, so that a pause
    // can reach it; it reports when it ends.
    step->start();
    return;
  }
  // Reached when the download failed, the map check failed, or the unit has no unzip step.
  notifyDelegateOperationFinishedWithSuccess(outcome);
}

void TSTGroupedOperations::downloadOperationWillRetryWithDownloadOperation(
    TSTDownloadOperation& download, const TSTDependentOperations& operations) {
  std::lock_guard guard(lock_);
  if (!isCurrent(download)) {
    return;
  }
  // The old download is cancelled before it is replaced; once replaced it is no longer current, so
  // its later callbacks are ignored.
  download.cancel();
  if (operations.download != nullptr) {
    setDownload(operations.download);
  }
  if (operations.unzip != nullptr) {
    operations.unzip->setUnzipDelegate(weak_from_this());
    operations.unzip->setQueue(queue());
    setUnzip(operations.unzip);
  }
  // The new download starts only after any new unzip step is in place. Without a new download, the
  // state is left as it was.
  if (operations.download != nullptr) {
    operations.download->setQueue(queue());
    operations.download->start();
    setDownloadStatus(TSTDownloadItemStateDownloading);
  }
}

// Sets Cancelled at once, then posts a failed end followed by the time-out notice. Unlike
// notifyDelegateOperationFinishedWithSuccess, the state stays Cancelled rather than Finished, and
// no byte count is sent.
void TSTGroupedOperations::didReceiveTimeOut(TSTDownloadOperation& download) {
  if (!isCurrent(download)) {
    return;
  }
  setDownloadStatus(TSTDownloadItemStateCancelled);
  post([weak = weak_from_this()] {
    const auto self = weak.lock();
    const auto told = self != nullptr ? self->delegate() : nullptr;
    if (told == nullptr) {
      return;
    }
    told->groupedOperationFinishedWithSuccess(*self, false);
    told->groupedOperationDidReceiveTimeout();
  });
}

// Sends no end report, only the OS-cancel notice after the state becomes Cancelled.
void TSTGroupedOperations::operationCanceledByOS(TSTDownloadOperation& download) {
  if (!isCurrent(download)) {
    return;
  }
  setDownloadStatus(TSTDownloadItemStateCancelled);
  post([weak = weak_from_this()] {
    const auto self = weak.lock();
    if (const auto told = self != nullptr ? self->delegate() : nullptr) {
      told->groupedOperationCanceledByOS(*self);
    }
  });
}

// There is no isCurrent check here. Only the running total and the file's expected size are passed
// on.
void TSTGroupedOperations::downloadOperationBytesRead(TSTDownloadOperation&, std::int32_t,
                                                      std::int64_t totalBytesRead, std::int64_t,
                                                      std::int64_t totalBytesExpectedToReadForFile) {
  std::lock_guard guard(lock_);
  if (const auto told = delegate()) {
    told->groupedOperationTotalBytesRead(*this, totalBytesRead, totalBytesExpectedToReadForFile);
  }
}

// There is no isCurrent check and no lock here. Example: 40 percent of a 50,000,000-byte archive
// gives 20,000,000 done, and the string is stringForSize(20,000,000), then " / ", then
// stringForSize(50,000,000).
void TSTGroupedOperations::unzipOperationUpdatedProgressPercentage(TSTUnzipOperation& unzip,
                                                                   float percentage) {
  const auto done = static_cast<std::int64_t>(percentage / 100.0f *
                                              static_cast<float>(unzip.totalSize()));
  const std::string progress = TSTDownloadManager::stringForSize(done) + " / " +
                               TSTDownloadManager::stringForSize(unzip.totalSize());
  if (const auto told = delegate()) {
    told->groupedOperationUnzipUpdatedProgressString(*this, progress, percentage);
  }
}

// A step that has since been replaced is ignored. The extraction's success flag becomes the unit's
// result.
void TSTGroupedOperations::unzipOperationFinishedForFile(TSTUnzipOperation& unzip,
                                                         const std::string&, bool success) {
  if (!isCurrent(unzip)) {
    return;
  }
  notifyDelegateOperationFinishedWithSuccess(success);
}
