#pragma once

#include <atomic>
#include <mutex>
#include <optional>

namespace platform {

// Whether the network can be reached: while monitoring, it is reachable as long as
// some network interface is up, the loopback interface included (local services
// count). Before monitoring starts the state is unknown and reads as unreachable.
// Tests set the answer. Safe to use from any thread.
class Reachability {
 public:
  static Reachability& shared();

  void startMonitoring();
  void stopMonitoring();
  bool isMonitoring() const;

  bool isReachable() const;

  // A fixed answer in place of the interfaces; nullopt goes back to them.
  void setReachableForTesting(std::optional<bool> reachable);

 private:
  std::atomic<bool> monitoring_{false};
  mutable std::mutex mutex_;
  std::optional<bool> forced_;
};

}  // namespace platform
