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
  std::vector<std::string> buttonTitles;  // the first is the cancel button
  // Tells the sender's alerts apart.
  int tag = 0;
  // Runs on the main queue with the index of the button that dismissed the alert.
  std::function<void(int buttonIndex)> didDismiss{};
};

// Where modal alerts go. Without a screen to draw on, every alert shown is kept, in
// order, until the host reads and dismisses it.
class AlertPresenter {
 public:
  static AlertPresenter& shared();

  void show(Alert alert);
  // The alerts shown and not yet dismissed, oldest first.
  std::vector<Alert> visibleAlerts() const;
  // Dismisses every visible alert and answers them, oldest first; no `didDismiss` runs.
  std::vector<Alert> dismissAll();
  // Dismisses the oldest visible alert through the button at `index` (0 is the cancel
  // button) and queues its `didDismiss` on the main queue; false when none is visible.
  bool tapButton(int index);

 private:
  mutable std::mutex mutex_;
  std::vector<Alert> alerts_;
};

}  // namespace platform
