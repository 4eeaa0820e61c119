#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/http/HttpRequest.h"
#include "platform/http/HttpTransfer.h"
#include "platform/http/TransferObserver.h"

namespace platform {

// One thread that runs every transfer of a client through a libcurl multi handle.
// It watches each transfer's cancel flag and its time-out of inactivity, and tells
// the transfer's observer what happens, on this thread.
class CurlWorker : public std::enable_shared_from_this<CurlWorker> {
 public:
  static std::shared_ptr<CurlWorker> create(std::string userAgent);
  ~CurlWorker();
  CurlWorker(const CurlWorker&) = delete;
  CurlWorker& operator=(const CurlWorker&) = delete;

  // Runs the request; `control` is the transfer's cancel flag, which the observer may
  // share to drop results delivered after a cancel.
  HttpTransfer start(HttpRequest request, std::shared_ptr<TransferObserver> observer,
                     std::shared_ptr<TransferControl> control);

  // Ends every transfer as cancelled and the thread with them. Idempotent.
  void stop();

  // Makes the thread look at cancel flags now rather than at its next turn.
  void wake();

 private:
  struct Transfer;

  explicit CurlWorker(std::string userAgent);
  void run();

  const std::string userAgent_;
  const std::string noProxy_;
  void* multi_ = nullptr;  // CURLM*, kept out of this header
  std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> incoming_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
