#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Alert {
  std::string title;
  std::optional<std::string> message;
  std::vector<std::string> buttonTitles;
  int tag = 0;
  // Told, on the main queue, which button closed the alert (0 is the cancel button).
  std::function<void(int buttonIndex)> didDismiss = nullptr;
};

// Where modal alerts go, from any thread. Every alert shown is kept, in order, until
// the host reads and dismisses it; a window draws the oldest one.
class AlertPresenter {
 public:
  static AlertPresenter& shared();

  void show(Alert alert);
  // The alerts shown and not yet dismissed, oldest first.
  std::vector<Alert> visibleAlerts() const;
  // Dismisses every visible alert and answers them, oldest first; runs no didDismiss.
  std::vector<Alert> dismissAll();
  // Dismisses the oldest visible alert through its button `index` and runs its
  // didDismiss with that index. False, and nothing done, without an alert or with an
  // index that names no button.
  bool tapButton(int index);

 private:
  mutable std::mutex mutex_;
  std::vector<Alert> alerts_;
};

}  // namespace platform
