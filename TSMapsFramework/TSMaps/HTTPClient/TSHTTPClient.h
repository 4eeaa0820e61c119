#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/http/HttpClient.h"
#include "platform/runloop/DispatchQueue.h"

// Sends the kit's search requests and hands the outcome to a queue of the caller's
// choice. An answer of any status goes to the success block; transport failures, the
// time-out, refused requests and answers over 32 MiB go to the failure block.
class TSHTTPClient {
 public:
  using Success = std::function<void(const platform::HttpResponse& response, std::string body)>;
  using Failure =
      std::function<void(const platform::HttpResponse& response, const platform::HttpError& error)>;

  static std::shared_ptr<TSHTTPClient> httpClient();

  // Where outcomes go when a send names no queue; none means the main queue.
  std::shared_ptr<platform::DispatchQueue> callbackQueue() const;
  void setCallbackQueue(std::shared_ptr<platform::DispatchQueue> queue);

  // A queue given here becomes the callback queue first. The send keeps the queue it
  // started with, whatever later sends change. The handle cancels the transfer.
  platform::HttpTransfer sendAsynchronousRequest(platform::HttpRequest request,
                                                 std::shared_ptr<platform::DispatchQueue> queue,
                                                 Success success, Failure failure);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<platform::DispatchQueue> callbackQueue_;
};
