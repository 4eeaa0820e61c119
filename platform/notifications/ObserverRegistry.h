#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/notifications/Notification.h"

namespace platform {

using NotificationHandler = std::function<void(const Notification&)>;

// The observers of one notification centre. Delivery works on a snapshot taken under
// the lock and calls handlers unlocked, so handlers may add and remove observers and
// post again. Removing an observer waits for its calls running on other threads, so
// once removal returns its handler neither runs nor will run, and what it captured
// may go.
class ObserverRegistry {
 public:
  std::uint64_t add(std::string name, const void* sender, NotificationHandler handler);
  void remove(std::uint64_t id);
  void deliver(const Notification& notification) const;

 private:
  class Observer;

  mutable std::mutex mutex_;
  std::uint64_t nextId_ = 1;
  std::unordered_map<std::string, std::vector<std::shared_ptr<Observer>>> byName_;
  std::unordered_map<std::uint64_t, std::shared_ptr<Observer>> byId_;
};

}  // namespace platform
