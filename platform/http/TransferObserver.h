#pragma once

#include <cstddef>
#include <optional>

#include "platform/http/HttpError.h"
#include "platform/http/HttpResponse.h"

namespace platform {

// What the worker tells about one transfer, on the worker thread. Internal to the
// HTTP client: the public operations wrap observers that move results to the main
// queue.
class TransferObserver {
 public:
  virtual ~TransferObserver() = default;

  // The final answer's status and headers, before any body byte.
  virtual void response(const HttpResponse& response) = 0;
  // The next body bytes; an error stops the transfer, which then fails with it.
  virtual std::optional<HttpError> data(const char* bytes, std::size_t size) = 0;
  // The end, exactly once: an error when it failed, `cancelled` when it was
  // cancelled or the client went away (the error is then meaningless).
  virtual void finished(const HttpResponse& response, const std::optional<HttpError>& error,
                        bool cancelled) = 0;
};

}  // namespace platform
