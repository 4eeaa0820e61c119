#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "maptools/download/TSTDownloadObjectHelper.h"
#include "maptools/download/TSTDownloadOperationDelegate.h"
#include "maptools/download/TSTUnzipOperationDelegate.h"
#include "platform/http/ResumableDownload.h"
#include "platform/runloop/DispatchQueue.h"

// The download of one file of an item into the item's folder, over a resumable download
// of the address (platform/http/ResumableDownload.h), which it continues from an earlier
// attempt's partial file. After a failure it decides whether to retry, to report a
// time-out or to give up: three failures in a row without a received byte are retried;
// then a time-out is reported as such, a missing connection is retried without limit
// (each such retry after a growing pause) and anything else fails. A success whose final
// address is not the requested one (a redirect) fails without a retry. A map package's
// file is held to its size bound (TSTDownloadManager::fileSizeBoundForDownloadHelper): a
// file refused for its size fails at once, without a retry, its partial file deleted and
// the reason kept.
class TSTDownloadOperation : public std::enable_shared_from_this<TSTDownloadOperation> {
 public:
  // The request's time-out without a moved byte.
  static constexpr std::chrono::milliseconds kRequestTimeout{15000};

  static std::shared_ptr<TSTDownloadOperation> downloadOperationWithDelegate(
      std::weak_ptr<TSTDownloadOperationDelegate> delegate, std::optional<std::string> url,
      std::filesystem::path downloadFilePath, std::uint32_t fileType,
      std::shared_ptr<TSTDownloadObjectHelper> item);
  // A new download like `download`, its count of failures at 0.
  static std::shared_ptr<TSTDownloadOperation> downloadOperationWithDownloadOperation(
      const TSTDownloadOperation& download);
  static std::shared_ptr<TSTUnzipOperation> unzipOperationForDownloadOperation(
      const TSTDownloadOperation& download, std::weak_ptr<TSTUnzipOperationDelegate> delegate);
  static TSTDependentOperations dependentOperationsWithDelegate(
      std::weak_ptr<TSTDownloadOperationDelegate> delegate, std::optional<std::string> url,
      std::filesystem::path downloadFilePath, std::uint32_t fileType,
      std::shared_ptr<TSTDownloadObjectHelper> item);
  static bool operationNeedsUnzipForDownloadType(std::uint32_t fileType);
  static std::shared_ptr<TSTDownloadOperation> downloadOperationFromArray(
      const TSTDependentOperations& operations);

  // The new operations of a retry, carrying this download's counts.
  TSTDependentOperations retryDependentOperation() const;
  // The bytes received since the previous sample.
  std::int64_t sampleSize();
  // Sets the file's flag in the item's download state.
  void updateDownloadHelperDownloadState();

  void start();
  void pause();
  void resume();
  void cancel();
  bool isPaused() const;
  bool isFinished() const;
  bool isCancelled() const;
  bool isExecuting() const;
  // The queue of progress and completion reports; none: the main queue.
  void setQueue(std::shared_ptr<platform::DispatchQueue> queue);
  std::filesystem::path partialFilePath() const;
  void deletePartialFile() const;
  const platform::HttpRequest& request() const;

  const std::shared_ptr<TSTDownloadObjectHelper>& downloadHelper() const { return item_; }
  std::weak_ptr<TSTDownloadOperationDelegate> downloadDelegate() const { return delegate_; }
  std::uint32_t downloadType() const { return fileType_; }
  const std::filesystem::path& filePath() const { return folder_; }
  const std::optional<std::string>& url() const { return url_; }
  std::int64_t totalBytesReadForFile() const { return bytesReadForFile_.load(); }
  std::int64_t totalBytesExpectedToReadForFile() const { return bytesExpectedForFile_.load(); }
  std::int64_t totalBytesRead() const { return download_->totalBytesRead(); }
  std::int32_t nrOfTimeouts() const { return timeouts_.load(); }
  // Why the file was refused (its name and what was wrong with it); empty unless it was.
  std::string failureReason() const;
  void setNrOfTimeouts(std::int32_t count) { timeouts_.store(count); }

  // For tests: a shorter request time-out (none restores 15 s), and other pauses before
  // the retries that a missing connection causes (empty restores 1, 2, 4, 8, 16 and then
  // 30 seconds).
  static void setRequestTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout);
  static void setConnectionRetryDelaysForTesting(std::vector<std::chrono::milliseconds> delays);

 private:
  TSTDownloadOperation(std::weak_ptr<TSTDownloadOperationDelegate> delegate,
                       std::optional<std::string> url, std::filesystem::path folder,
                       std::uint32_t fileType, std::shared_ptr<TSTDownloadObjectHelper> item);
  void installHandlers();
  void progressed(const platform::ResumableProgress& progress);
  void succeeded(const std::string& finalAddress);
  void failed(const platform::HttpError& error);
  void expired();
  void retry(bool afterLostConnection);
  void refuse(const platform::HttpError& error);

  const std::weak_ptr<TSTDownloadOperationDelegate> delegate_;
  const std::optional<std::string> url_;
  const std::filesystem::path folder_;
  const std::uint32_t fileType_;
  const std::shared_ptr<TSTDownloadObjectHelper> item_;
  std::shared_ptr<platform::ResumableDownload> download_;
  std::atomic<std::int64_t> bytesReadForFile_{0};
  std::atomic<std::int64_t> bytesExpectedForFile_{0};
  std::atomic<std::int64_t> bytesPreviouslyRead_{0};
  std::atomic<std::int32_t> timeouts_{0};
  // Retries in a row caused by a missing connection; picks the pause before the next.
  std::atomic<std::int32_t> connectionRetries_{0};
  // Set by pause and cancel, cleared by resume: a retry due after them is dropped.
  std::atomic<bool> halted_{false};
  mutable std::mutex reasonMutex_;
  std::string failureReason_;
};
