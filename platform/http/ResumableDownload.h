#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/application/Application.h"
#include "platform/http/HttpClient.h"
#include "platform/runloop/DispatchQueue.h"

namespace platform {

// What one received chunk of a resumable download tells.
struct ResumableProgress {
  std::size_t chunkBytes = 0;
  std::int64_t requestBytesReceived = 0;
  std::int64_t requestBytesExpected = -1;  // -1: the answer gave no length
  std::int64_t fileBytesHeld = 0;          // those of earlier attempts included
  std::int64_t fileBytesExpected = -1;     // the range's start plus its length, or -1
};

// What a downloaded file's size must be: at most `maxBytes`, and exactly that many when
// `exact`.
struct FileSizeBound {
  std::int64_t maxBytes = 0;
  bool exact = false;
};

// A download of one address into a folder that survives drops, pauses and restarts.
// The bytes go into a partial file, "<tmp>/Incomplete/<hex MD5 of the address>", with
// the validator (ETag, else Last-Modified) of the answer that began it beside it; a
// later download of the same address continues it with "Range: bytes=N-" and
// "If-Range". A 206 from N appends, a 200 starts over (the file changed, or the server
// ignores ranges), a 206 from elsewhere or a 416 deletes the partial file and fails.
// Once the answer has arrived whole the partial file becomes the finished file, named
// after the address's last path segment, percent-decoded.
//
// Redirects are never followed: a 3xx with a Location writes nothing and succeeds with
// that address as the final one, so the caller sees that the file is not what it asked
// for. Errors carry HttpError::code: -1001 timed out (the request's time-out without a
// moved byte), -1003 host not found, -1004 refused, -1005 connection lost (fewer bytes
// than announced), -1009 not connected (reachability status 0, or no route), -1011 any
// other answer (its status kept) and a finished name that is not one plain path
// component (before any request).
//
// With a size bound the file is refused once its bytes would pass the bound: an answer
// whose length says so before a byte of its body is read, an answer without a length
// (one that may never end) at its first byte past the bound. An exact bound also refuses
// an answer that completes the file at another size. A refused file's partial file is
// deleted and the error's kind is WrongSize (code -1103 past the bound, -1011 another
// size): the server sent what it will send again, so a retry gains nothing.
//
// Transfers run on the client's worker thread; handlers run on the queues set (the main
// queue by default), never under a lock of the client, and hold the download weakly. A
// running transfer holds a background task of the application; when that time is up the
// transfer stops, the partial file stays, and the expiration handler runs on the thread
// that ended the time. Nothing is cached and no "Accept-Encoding" is sent.
class ResumableDownload : public std::enable_shared_from_this<ResumableDownload> {
 public:
  using ProgressHandler = std::function<void(const ResumableProgress& progress)>;
  using SuccessHandler = std::function<void(const std::string& finalAddress)>;
  using FailureHandler = std::function<void(const HttpError& error)>;
  using ExpirationHandler = std::function<void()>;

  // The folder of partial files: "Incomplete" in the application's tmp folder.
  static std::filesystem::path incompleteFolder();
  static std::filesystem::path partialFilePathForAddress(std::string_view address);
  // The address's last path segment without query or fragment, percent-decoded; none
  // when that is not one plain path component.
  static std::optional<std::string> fileNameForAddress(std::string_view address);
  // Deletes every partial file of the folder (with its validator) but those of the
  // addresses given, and of those the ones that have passed their bound.
  static void removePartialFilesExcept(
      const std::vector<std::pair<std::string, FileSizeBound>>& wanted);

  static std::shared_ptr<ResumableDownload> create(HttpClient& client, HttpRequest request,
                                                   std::filesystem::path targetFolder);
  ~ResumableDownload();
  ResumableDownload(const ResumableDownload&) = delete;
  ResumableDownload& operator=(const ResumableDownload&) = delete;

  // Set these before start().
  void setProgressHandler(ProgressHandler handler);
  void setCompletionHandlers(SuccessHandler success, FailureHandler failure);
  void setExpirationHandler(ExpirationHandler handler);
  // The queues the handlers run on; none: the main queue. They may change at any time and
  // apply to the handlers queued from then on.
  void setProgressQueue(std::shared_ptr<DispatchQueue> queue);
  void setCompletionQueue(std::shared_ptr<DispatchQueue> queue);
  std::shared_ptr<DispatchQueue> completionQueue() const;
  // Whether cancel() deletes the partial file (yes by default).
  void setDeletesFileOnCancel(bool deletes);
  // Whether a finished file of the same name is replaced (yes by default); when not, the
  // download fails instead.
  void setOverwritesFile(bool overwrites);
  // The finished file's size bound (none by default). A partial file already past it is
  // deleted when a transfer begins.
  void setFileSizeBound(std::optional<FileSizeBound> bound);

  const HttpRequest& request() const { return request_; }
  // Empty when the address names no plain file.
  std::filesystem::path targetPath() const;
  std::filesystem::path partialFilePath() const;
  void deletePartialFile() const;
  // The bytes the current request has received.
  std::int64_t totalBytesRead() const { return totalBytesRead_.load(); }

  void start();
  // Stops the transfer and keeps the partial file; nothing more is reported.
  void pause();
  // A new ranged request after a pause.
  void resume();
  // Stops the transfer; nothing more is reported. A download that has ended (its
  // handler has been queued) is left as it is, partial file included.
  void cancel();

  bool isExecuting() const;
  bool isPaused() const;
  bool isFinished() const;
  bool isCancelled() const;

 private:
  enum class State { Ready, Executing, Paused, Ended, Finished, Cancelled };
  class Observer;
  struct Attempt;

  ResumableDownload(HttpClient& client, HttpRequest request, std::filesystem::path targetFolder);

  // Starts a transfer from the partial file's end; called with mutex_ held.
  void beginAttempt();
  // Stops the running transfer, if any; called with mutex_ held.
  void stopAttempt();
  void endBackgroundTask();
  void expire();
  using EndAction = std::function<void(const SuccessHandler&, const FailureHandler&)>;
  // Queues the end of attempt `generation`, unless a later pause or cancel drops it.
  void deliverEnd(std::uint64_t generation, EndAction action);
  void deliverProgress(std::uint64_t generation, const ResumableProgress& progress);
  void failBeforeRequest(HttpError error);

  HttpClient& client_;
  const HttpRequest request_;
  const std::filesystem::path targetFolder_;
  const std::optional<std::string> fileName_;
  const std::filesystem::path partialPath_;

  mutable std::mutex mutex_;
  State state_ = State::Ready;
  std::uint64_t generation_ = 0;
  std::shared_ptr<Attempt> attempt_;
  Application::BackgroundTaskId backgroundTask_ = Application::kInvalidBackgroundTask;
  ProgressHandler progress_;
  SuccessHandler success_;
  FailureHandler failure_;
  ExpirationHandler expiration_;
  std::shared_ptr<DispatchQueue> progressQueue_;
  std::shared_ptr<DispatchQueue> completionQueue_;
  bool deletesFileOnCancel_ = true;
  bool overwritesFile_ = true;
  std::optional<FileSizeBound> sizeBound_;
  std::atomic<std::int64_t> totalBytesRead_{0};
};

}  // namespace platform
