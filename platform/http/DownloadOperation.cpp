/*
 * Runs one download into a file as a blocking operation body. main starts a transfer on the
 * client's worker with a FileBodyObserver writing to file_. It then waits on a shared Outcome that
 * the observer fills when the transfer ends, and every 10 ms checks whether the operation was
 * cancelled so it can cancel the transfer. Unless the operation was cancelled, the completion runs
 * later on the main queue.
 */
#include "platform/http/DownloadOperation.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "platform/http/CurlWorker.h"
#include "platform/http/FileBodyObserver.h"
#include "platform/runloop/Dispatch.h"

namespace platform {
namespace {

// How often a running download looks whether its operation was cancelled.
constexpr std::chrono::milliseconds kCancelCheckInterval{10};

// Written by the observer on the worker thread and read by main. Shared ownership keeps it valid
// for whichever side finishes last.
struct Outcome {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool cancelled = false;
  HttpResponse response;
  std::optional<HttpError> error;
};

}  // namespace

std::shared_ptr<DownloadOperation> DownloadOperation::make(
    HttpClient& client, HttpRequest request, std::filesystem::path file,
    HttpClient::DownloadCompletion completion) {
  return std::shared_ptr<DownloadOperation>(
      new DownloadOperation(client, std::move(request), std::move(file), std::move(completion)));
}

DownloadOperation::DownloadOperation(HttpClient& client, HttpRequest request,
                                     std::filesystem::path file,
                                     HttpClient::DownloadCompletion completion)
    : client_(client),
      request_(std::move(request)),
      file_(std::move(file)),
      completion_(std::move(completion)) {}

void DownloadOperation::removeFile() const {
  std::error_code ignored;
  std::filesystem::remove(file_, ignored);
}

void DownloadOperation::main() {
  auto outcome = std::make_shared<Outcome>();
  auto control = std::make_shared<TransferControl>();
  auto observer = std::make_shared<FileBodyObserver>(
      file_, [outcome](const HttpResponse& response, const std::optional<HttpError>& error,
                       bool cancelled) {
        std::lock_guard lock(outcome->mutex);
        outcome->done = true;
        outcome->cancelled = cancelled;
        outcome->response = response;
        outcome->error = error;
        outcome->ended.notify_all();
      });
  const HttpTransfer transfer =
      client_.worker_->start(request_, std::move(observer), std::move(control));

  std::unique_lock lock(outcome->mutex);
  // wait_for returns false when the interval passes with done still false, so each timeout becomes
  // one cancel check.
  while (!outcome->ended.wait_for(lock, kCancelCheckInterval, [&] { return outcome->done; })) {
    if (isCancelled()) {
      // Cancelling again on later checks is harmless, since it only sets the transfer's flag.
      transfer.cancel();
    }
  }
  // A transfer that ended as cancelled calls no completion.
  if (outcome->cancelled) {
    return;
  }
  if (isCancelled()) {
    // The file is deleted only when the body arrived without error. On an error the file is left
    // as it is.
    if (!outcome->error) {
      removeFile();
    }
    return;
  }
  mainQueue().async(
      [self = shared_from_this(), response = outcome->response, error = outcome->error] {
        if (self->isCancelled()) {
          // Cancelled after the body arrived: the file goes, as for any cancelled download.
          if (!error) {
            self->removeFile();
          }
        } else if (self->completion_) {
          self->completion_(response, error);
        }
      });
}

}  // namespace platform
