#include "platform/ui/AlertPresenter.h"

#include <utility>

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

}  // namespace platform
