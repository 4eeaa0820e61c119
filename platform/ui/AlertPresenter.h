#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Alert {
  std::string title;
  std::optional<std::string> message;
  std::vector<std::string> buttonTitles;
};

// Where modal alerts go. Without a screen to draw on, every alert shown is kept, in
// order, until the host reads and dismisses it.
class AlertPresenter {
 public:
  static AlertPresenter& shared();

  void show(Alert alert);
  // The alerts shown and not yet dismissed, oldest first.
  std::vector<Alert> visibleAlerts() const;
  // Dismisses every visible alert and answers them, oldest first.
  std::vector<Alert> dismissAll();

 private:
  mutable std::mutex mutex_;
  std::vector<Alert> alerts_;
};

}  // namespace platform
