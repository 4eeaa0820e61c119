#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace platform {

// Whether and how the network can be reached. The status is -1 (undetermined) before
// monitoring starts; while monitoring it is 2 (reachable, as over Wi-Fi) as long as some
// network interface is up, the loopback interface included (local services count), and
// 0 (not reachable) otherwise. 1 (reachable over the cellular network) only comes from a
// test. Changes are noticed when monitoring starts or stops, when a test sets a status
// and whenever the status is asked; each one reaches the change handler on the main
// queue. Safe to use from any thread.
class Reachability {
 public:
  static constexpr int kUndetermined = -1;
  static constexpr int kNotReachable = 0;
  static constexpr int kReachableViaCellular = 1;
  static constexpr int kReachableViaWiFi = 2;

  using StatusChangeHandler = std::function<void(int status)>;

  static Reachability& shared();

  void startMonitoring();
  void stopMonitoring();
  bool isMonitoring() const;

  int status() const;
  bool isReachable() const;

  // Runs on the main queue with each new status; none stops the reports.
  void setStatusChangeHandler(StatusChangeHandler handler);

  // A fixed status (-1, 0, 1 or 2) in place of the interfaces; nullopt goes back to them.
  void setStatusForTesting(std::optional<int> status);
  // The same as a status of 2 (true) or 0 (false).
  void setReachableForTesting(std::optional<bool> reachable);

 private:
  // Works out the status and reports it when it differs from the one reported last.
  int refresh() const;

  std::atomic<bool> monitoring_{false};
  mutable std::mutex mutex_;
  std::optional<int> forced_;
  mutable int lastStatus_ = kUndetermined;
  StatusChangeHandler handler_;
};

}  // namespace platform
