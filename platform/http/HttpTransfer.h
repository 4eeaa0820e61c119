#pragma once

#include <atomic>
#include <memory>

namespace platform {

class CurlWorker;

// The shared state of one transfer between its handle and the worker running it.
struct TransferControl {
  std::atomic<bool> cancelled{false};
  std::weak_ptr<CurlWorker> worker;
};

// A handle on a transfer in flight. Cancelling stops the transfer; once cancel()
// has returned on the main thread, the transfer delivers nothing more (no event, no
// completion). Handles may be copied; an empty handle does nothing.
class HttpTransfer {
 public:
  HttpTransfer() = default;
  explicit HttpTransfer(std::shared_ptr<TransferControl> control) : control_(std::move(control)) {}

  void cancel() const;
  bool isCancelled() const;
  bool isValid() const { return control_ != nullptr; }

 private:
  std::shared_ptr<TransferControl> control_;
};

}  // namespace platform
