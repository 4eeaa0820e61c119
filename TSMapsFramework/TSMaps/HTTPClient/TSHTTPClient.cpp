/*
 * Wraps the shared platform HTTP client. A send picks its delivery queue under the mutex, falls
 * back to the main queue, then forwards the request. Its completion routes the outcome to either
 * the failure block or the success block.
 */
#include "TSMapsFramework/TSMaps/HTTPClient/TSHTTPClient.h"

#include "platform/runloop/Dispatch.h"

std::shared_ptr<TSHTTPClient> TSHTTPClient::httpClient() {
  return std::make_shared<TSHTTPClient>();
}

std::shared_ptr<platform::DispatchQueue> TSHTTPClient::callbackQueue() const {
  std::lock_guard lock(mutex_);
  return callbackQueue_;
}

void TSHTTPClient::setCallbackQueue(std::shared_ptr<platform::DispatchQueue> queue) {
  std::lock_guard lock(mutex_);
  callbackQueue_ = std::move(queue);
}

platform::HttpTransfer TSHTTPClient::sendAsynchronousRequest(
    platform::HttpRequest request, std::shared_ptr<platform::DispatchQueue> queue, Success success,
    Failure failure) {
  std::shared_ptr<platform::DispatchQueue> delivery;
  {
    std::lock_guard lock(mutex_);
    if (queue != nullptr) {
      callbackQueue_ = std::move(queue);
    }
    // The queue is copied inside the lock, so this send keeps it even if setCallbackQueue runs
    // later.
    delivery = callbackQueue_;
  }
  if (delivery == nullptr) {
    // The main-queue fallback is used for this send only and is not stored, so callbackQueue()
    // still returns null afterwards.
    delivery = platform::mainQueue().shared_from_this();
  }
  return platform::HttpClient::shared().send(
      std::move(request),
      [success = std::move(success), failure = std::move(failure)](
          const platform::HttpResponse& response, std::string body,
          const std::optional<platform::HttpError>& error) {
        // Any error goes to failure and the body is dropped. A missing block means that outcome is
        // discarded without notice.
        if (error) {
          if (failure) {
            failure(response, *error);
          }
        } else if (success) {
          success(response, std::move(body));
        }
      },
      std::move(delivery));
}
