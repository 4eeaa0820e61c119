/*
 * Keeps the shared presenter's alerts in a mutex-guarded queue; its front is the alert a button
 * tap closes.
 */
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

// The alert is moved out under the lock and its callback posted to the main queue only after
// release, so didDismiss never runs while the mutex is held.
bool AlertPresenter::tapButton(int index) {
  Alert alert;
  {
    std::lock_guard guard(mutex_);
    if (alerts_.empty() || index < 0 ||
        static_cast<std::size_t>(index) >= alerts_.front().buttonTitles.size()) {
      return false;
    }
    alert = std::move(alerts_.front());
    alerts_.erase(alerts_.begin());
  }
  if (alert.didDismiss) {
    mainQueue().async([didDismiss = std::move(alert.didDismiss), index] { didDismiss(index); });
  }
  return true;
}

}  // namespace platform
