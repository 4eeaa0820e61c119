/*
 * Runs one resumable HTTP download of a single file of a download item and reports progress, the
 * outcome and retries to a weakly held delegate. A factory builds each operation and then installs
 * handlers that hold only weak references, so callbacks arriving after the operation is gone do
 * nothing. Failures are retried by handing the delegate a fresh operation pair that carries over
 * the failure counters; lost connections are retried after growing delays. The request timeout and
 * retry delays come from process-wide settings guarded by a mutex, which test hooks can override.
 */
#include "maptools/download/TSTDownloadOperation.h"

#include <algorithm>
#include <mutex>

#include "maptools/download/TSTDownloadManager.h"
#include "maptools/download/TSTUnzipOperation.h"
#include "platform/http/HttpClient.h"
#include "platform/runloop/Dispatch.h"

namespace {

using std::chrono::milliseconds;

// Process-wide overrides: an unset timeout or an empty delay list falls back to the defaults.
struct Settings {
  std::mutex mutex;
  std::optional<milliseconds> timeout;
  std::vector<milliseconds> delays;
};

// Waits double from 1 s and are capped at 30 s, indexed by how many connection retries came
// before.
const std::vector<milliseconds>& defaultConnectionRetryDelays() {
  static const std::vector<milliseconds> delays{milliseconds(1000),  milliseconds(2000),
                                                milliseconds(4000),  milliseconds(8000),
                                                milliseconds(16000), milliseconds(30000)};
  return delays;
}

Settings& settings() {
  static Settings shared;
  return shared;
}

milliseconds requestTimeout() {
  std::lock_guard lock(settings().mutex);
  return settings().timeout.value_or(TSTDownloadOperation::kRequestTimeout);
}

// With the defaults, retriesBefore 0 waits 1 s and 3 waits 8 s. A value of 5 or more stays at the
// last entry, 30 s, and negative counts use the first.
milliseconds connectionRetryDelay(std::int32_t retriesBefore) {
  std::lock_guard lock(settings().mutex);
  const auto& delays =
      settings().delays.empty() ? defaultConnectionRetryDelays() : settings().delays;
  const auto index = std::min<std::size_t>(static_cast<std::size_t>(std::max(retriesBefore, 0)),
                                           delays.size() - 1);
  return delays[index];
}

// Failures in a row that are retried before the error decides.
constexpr std::int32_t kRetriedFailures = 3;

}  // namespace

std::shared_ptr<TSTDownloadOperation> TSTDownloadOperation::downloadOperationWithDelegate(
    std::weak_ptr<TSTDownloadOperationDelegate> delegate, std::optional<std::string> url,
    std::filesystem::path downloadFilePath, std::uint32_t fileType,
    std::shared_ptr<TSTDownloadObjectHelper> item) {
  // Handlers are installed only after a shared_ptr owns the object, since weak_from_this is empty
  // inside the constructor.
  std::shared_ptr<TSTDownloadOperation> download(new TSTDownloadOperation(
      std::move(delegate), std::move(url), std::move(downloadFilePath), fileType, std::move(item)));
  download->installHandlers();
  return download;
}

std::shared_ptr<TSTDownloadOperation> TSTDownloadOperation::downloadOperationWithDownloadOperation(
    const TSTDownloadOperation& download) {
  // Reuses the other operation's delegate, URL, folder, type and item, but the failure counters
  // start fresh, unlike in retryDependentOperation.
  return downloadOperationWithDelegate(download.delegate_, download.url_, download.folder_,
                                       download.fileType_, download.item_);
}

std::shared_ptr<TSTUnzipOperation> TSTDownloadOperation::unzipOperationForDownloadOperation(
    const TSTDownloadOperation& download, std::weak_ptr<TSTUnzipOperationDelegate> delegate) {
  return TSTUnzipOperation::unzipOperationWithDelegate(std::move(delegate), download.item_,
                                                       download.fileType_);
}

TSTDependentOperations TSTDownloadOperation::dependentOperationsWithDelegate(
    std::weak_ptr<TSTDownloadOperationDelegate> delegate, std::optional<std::string> url,
    std::filesystem::path downloadFilePath, std::uint32_t fileType,
    std::shared_ptr<TSTDownloadObjectHelper> item) {
  // The download is always created. An unzip operation, with no delegate, is added only for
  // name-browser and voice files.
  TSTDependentOperations operations;
  operations.download = downloadOperationWithDelegate(std::move(delegate), std::move(url),
                                                      std::move(downloadFilePath), fileType, item);
  if (operationNeedsUnzipForDownloadType(fileType)) {
    operations.unzip = TSTUnzipOperation::unzipOperationWithDelegate({}, item, fileType);
  }
  return operations;
}

bool TSTDownloadOperation::operationNeedsUnzipForDownloadType(std::uint32_t fileType) {
  return fileType == TSTFileTypeNameBrowser || fileType == TSTFileTypeVoice;
}

std::shared_ptr<TSTDownloadOperation> TSTDownloadOperation::downloadOperationFromArray(
    const TSTDependentOperations& operations) {
  return operations.download;
}

TSTDownloadOperation::TSTDownloadOperation(std::weak_ptr<TSTDownloadOperationDelegate> delegate,
                                           std::optional<std::string> url,
                                           std::filesystem::path folder, std::uint32_t fileType,
                                           std::shared_ptr<TSTDownloadObjectHelper> item)
    : delegate_(std::move(delegate)),
      url_(std::move(url)),
      folder_(std::move(folder)),
      fileType_(fileType),
      item_(std::move(item)) {
  platform::HttpRequest request;
  // A missing URL becomes an empty request address.
  request.url = url_.value_or(std::string());
  request.timeout = requestTimeout();
  // There is no response cache to clear: the client keeps none.
  download_ = platform::ResumableDownload::create(platform::HttpClient::shared(),
                                                  std::move(request), folder_);
  // Cancelling removes the file, and a completed file replaces any existing one at the target.
  download_->setDeletesFileOnCancel(true);
  download_->setOverwritesFile(true);
  if (item_ != nullptr) {
    download_->setFileSizeBound(
        TSTDownloadManager::fileSizeBoundForDownloadHelper(*item_, fileType_));
  }
  // Bytes already on disk from an earlier partial download count as read, so progress resumes from
  // there.
  bytesReadForFile_.store(static_cast<std::int64_t>(
      TSTDownloadManager::fileSizeForPath(download_->partialFilePath())));
  if (item_ != nullptr) {
    // The catalog's expected size holds until a response reports a length in progressed.
    bytesExpectedForFile_.store(
        TSTDownloadManager::expectedDownloadSizeForDownloadHelper(*item_, fileType_));
  }
}

void TSTDownloadOperation::installHandlers() {
  const std::weak_ptr<TSTDownloadOperation> weak = weak_from_this();
  download_->setProgressHandler([weak](const platform::ResumableProgress& progress) {
    if (auto self = weak.lock()) {
      self->progressed(progress);
    }
  });
  download_->setCompletionHandlers(
      [weak](const std::string& finalAddress) {
        if (auto self = weak.lock()) {
          self->succeeded(finalAddress);
        }
      },
      [weak](const platform::HttpError& error) {
        if (auto self = weak.lock()) {
          self->failed(error);
        }
      });
  download_->setExpirationHandler([weak] {
    if (auto self = weak.lock()) {
      self->expired();
    }
  });
}

// Carries the timeout and connection-retry counts into the new operation, so the retry limit and
// the delay growth span attempts instead of restarting.
TSTDependentOperations TSTDownloadOperation::retryDependentOperation() const {
  auto operations = dependentOperationsWithDelegate(delegate_, url_, folder_, fileType_, item_);
  operations.download->timeouts_.store(timeouts_.load());
  operations.download->connectionRetries_.store(connectionRetries_.load());
  return operations;
}

std::int64_t TSTDownloadOperation::sampleSize() {
  const std::int64_t read = download_->totalBytesRead();
  // Bytes read since the previous call, because exchange stores the new total and returns the old
  // one; after a total of 500, a total of 1200 gives 700.
  return read - bytesPreviouslyRead_.exchange(read);
}

void TSTDownloadOperation::updateDownloadHelperDownloadState() {
  const auto details = item_ != nullptr ? item_->details() : nullptr;
  const auto state = details != nullptr ? details->downloadState() : nullptr;
  if (state == nullptr) {
    return;
  }
  // Only the map, name-browser and texture flags are set; other file types leave the state
  // unchanged.
  switch (fileType_) {
    case TSTFileTypeMap:
      state->setBTsmDownloaded(true);
      break;
    case TSTFileTypeNameBrowser:
      state->setBNBDownloaded(true);
      break;
    case TSTFileTypeTextures:
      state->setBTexturesDownloaded(true);
      break;
    default:
      break;
  }
}

void TSTDownloadOperation::start() {
  // halted_ tells a pending delayed retry whether the operation was paused or cancelled meanwhile;
  // start and resume clear it.
  halted_.store(false);
  download_->start();
}

void TSTDownloadOperation::pause() {
  halted_.store(true);
  download_->pause();
}

void TSTDownloadOperation::resume() {
  halted_.store(false);
  download_->resume();
}

void TSTDownloadOperation::cancel() {
  halted_.store(true);
  download_->cancel();
}

bool TSTDownloadOperation::isPaused() const {
  return download_->isPaused();
}

bool TSTDownloadOperation::isFinished() const {
  return download_->isFinished();
}

bool TSTDownloadOperation::isCancelled() const {
  return download_->isCancelled();
}

bool TSTDownloadOperation::isExecuting() const {
  return download_->isExecuting();
}

void TSTDownloadOperation::setQueue(std::shared_ptr<platform::DispatchQueue> queue) {
  // Progress and completion share the queue, and a delayed connection retry is scheduled on it
  // too.
  download_->setProgressQueue(queue);
  download_->setCompletionQueue(std::move(queue));
}

std::filesystem::path TSTDownloadOperation::partialFilePath() const {
  return download_->partialFilePath();
}

void TSTDownloadOperation::deletePartialFile() const {
  download_->deletePartialFile();
}

const platform::HttpRequest& TSTDownloadOperation::request() const {
  return download_->request();
}

void TSTDownloadOperation::progressed(const platform::ResumableProgress& progress) {
  // A body without a length leaves the catalog's size as the expected one.
  if (progress.fileBytesExpected >= 0) {
    bytesExpectedForFile_.store(progress.fileBytesExpected);
  }
  bytesReadForFile_.store(progress.fileBytesHeld);
  // Any progress shows the connection works, so both failure counters return to zero.
  timeouts_.store(0);
  connectionRetries_.store(0);
  if (isCancelled()) {
    return;
  }
  if (auto delegate = delegate_.lock()) {
    // The chunk size is narrowed to 32 bits for the delegate.
    delegate->downloadOperationBytesRead(*this, static_cast<std::int32_t>(progress.chunkBytes),
                                         progress.requestBytesReceived,
                                         progress.requestBytesExpected,
                                         bytesExpectedForFile_.load());
  }
}

void TSTDownloadOperation::succeeded(const std::string& finalAddress) {
  timeouts_.store(0);
  // Success needs a URL and a final address equal to it. Otherwise failure is reported and the
  // download state is left unmarked.
  const bool success = url_.has_value() && finalAddress == *url_;
  if (success) {
    updateDownloadHelperDownloadState();
  }
  if (auto delegate = delegate_.lock()) {
    delegate->downloadOperationFinishedSuccessfully(*this, success);
  }
}

void TSTDownloadOperation::failed(const platform::HttpError& error) {
  // Failures are handled in this order. Cancelled operations stay silent, and a wrong size fails
  // at once. The first three failures of any kind are retried. After that, a timeout ends the
  // file, a lost connection retries again after a delay, and any other error reports failure.
  if (isCancelled()) {
    return;
  }
  if (error.kind == platform::HttpErrorKind::WrongSize) {
    refuse(error);
    return;
  }
  const bool lostConnection = error.code == platform::HttpErrorCode::kNotConnectedToInternet;
  // timeouts_ counts failures in a row: at 0, 1 and 2 it retries, so the fourth consecutive
  // failure reaches the checks below.
  if (timeouts_.load() < kRetriedFailures) {
    timeouts_.fetch_add(1);
    retry(lostConnection);
    return;
  }
  if (error.code == platform::HttpErrorCode::kTimedOut) {
    deletePartialFile();
    if (auto delegate = delegate_.lock()) {
      delegate->didReceiveTimeOut(*this);
    }
  } else if (lostConnection) {
    // Resetting the counter lets a lost connection keep retrying: each later failure begins a new
    // round of three.
    timeouts_.store(0);
    retry(true);
  } else {
    deletePartialFile();
    if (auto delegate = delegate_.lock()) {
      delegate->downloadOperationFinishedSuccessfully(*this, false);
    }
  }
}

void TSTDownloadOperation::refuse(const platform::HttpError& error) {
  // The server would send the same bytes again: the file fails at once (the download has
  // deleted its partial file).
  {
    std::lock_guard lock(reasonMutex_);
    failureReason_ = download_->targetPath().filename().string() + ": " + error.message;
  }
  if (auto delegate = delegate_.lock()) {
    delegate->downloadOperationFinishedSuccessfully(*this, false);
  }
}

std::string TSTDownloadOperation::failureReason() const {
  std::lock_guard lock(reasonMutex_);
  return failureReason_;
}

void TSTDownloadOperation::retry(bool afterLostConnection) {
  // The delegate gets a replacement operation instead of this one restarting; nothing is delivered
  // if the operation was paused or cancelled by then.
  const auto deliver = [](const std::shared_ptr<TSTDownloadOperation>& self) {
    if (self->halted_.load()) {
      return;
    }
    if (auto delegate = self->delegate_.lock()) {
      delegate->downloadOperationWillRetryWithDownloadOperation(*self,
                                                                self->retryDependentOperation());
    }
  };
  if (!afterLostConnection) {
    deliver(shared_from_this());
    return;
  }
  // Without a network every attempt fails at once: retries wait, longer each time, so
  // they neither spin nor flood the log.
  const auto delay = connectionRetryDelay(connectionRetries_.fetch_add(1));
  const auto queue = download_->completionQueue();
  // The timer runs on the completion queue when one is set, otherwise on the main queue; the weak
  // capture drops the retry if the operation is gone.
  platform::DispatchQueue& target = queue != nullptr ? *queue : platform::mainQueue();
  target.after(delay, [weak = weak_from_this(), deliver] {
    if (auto self = weak.lock()) {
      deliver(self);
    }
  });
}

void TSTDownloadOperation::expired() {
  // The system ended the transfer; this is ignored when the operation has already finished or been
  // cancelled.
  if (isFinished() || isCancelled()) {
    return;
  }
  if (auto delegate = delegate_.lock()) {
    delegate->operationCanceledByOS(*this);
  }
}

void TSTDownloadOperation::setRequestTimeoutForTesting(std::optional<milliseconds> timeout) {
  // Test hook; nullopt restores the default timeout for operations created afterwards.
  std::lock_guard lock(settings().mutex);
  settings().timeout = timeout;
}

void TSTDownloadOperation::setConnectionRetryDelaysForTesting(std::vector<milliseconds> delays) {
  // Test hook; an empty list restores the default delays.
  std::lock_guard lock(settings().mutex);
  settings().delays = std::move(delays);
}
