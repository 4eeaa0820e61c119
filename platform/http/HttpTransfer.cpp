/*
 * Acts on the TransferControl shared with the worker; an empty handle ignores cancel() and reports
 * not cancelled.
 */
#include "platform/http/HttpTransfer.h"

#include "platform/http/CurlWorker.h"

namespace platform {

void HttpTransfer::cancel() const {
  if (!control_) {
    return;
  }
  control_->cancelled.store(true);
  // The flag is set before the worker is woken, so the worker sees it when it wakes. A worker
  // already gone is skipped.
  if (auto worker = control_->worker.lock()) {
    worker->wake();
  }
}

bool HttpTransfer::isCancelled() const {
  return control_ && control_->cancelled.load();
}

}  // namespace platform
