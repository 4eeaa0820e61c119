#include "platform/ui/AlertPresenter.h"

#include <utility>

#include "platform/runloop/Dispatch.h"

namespace platform {

AlertPresenter& AlertPresenter::shared() {
  static AlertPresenter presenter;
  return presenter;
}

void AlertPresenter::show(Alert alert) {
  std::lock_guard guard(mutex_);
  alerts_.push_back(std::move(alert));
}

std::vector<Alert> AlertPresenter::visibleAlerts() const {
  std::lock_guard guard(mutex_);
  return alerts_;
}

std::vector<Alert> AlertPresenter::dismissAll() {
  std::lock_guard guard(mutex_);
  return std::exchange(alerts_, {});
}

bool AlertPresenter::tapButton(int index) {
  Alert dismissed;
  {
    std::lock_guard guard(mutex_);
    if (alerts_.empty()) {
      return false;
    }
    dismissed = std::move(alerts_.front());
    alerts_.erase(alerts_.begin());
  }
  if (dismissed.didDismiss) {
    mainQueue().async([didDismiss = std::move(dismissed.didDismiss), index] { didDismiss(index); });
  }
  return true;
}

}  // namespace platform
