#include "platform/http/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace platform {
namespace {

bool anyInterfaceUp() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    return false;
  }
  bool up = false;
  for (const ifaddrs* entry = list; entry != nullptr && !up; entry = entry->ifa_next) {
    up = (entry->ifa_flags & IFF_UP) != 0;
  }
  freeifaddrs(list);
  return up;
}

}  // namespace

Reachability& Reachability::shared() {
  static Reachability reachability;
  return reachability;
}

void Reachability::startMonitoring() {
  monitoring_.store(true);
}

void Reachability::stopMonitoring() {
  monitoring_.store(false);
}

bool Reachability::isMonitoring() const {
  return monitoring_.load();
}

bool Reachability::isReachable() const {
  {
    std::lock_guard lock(mutex_);
    if (forced_) {
      return *forced_;
    }
  }
  return monitoring_.load() && anyInterfaceUp();
}

void Reachability::setReachableForTesting(std::optional<bool> reachable) {
  std::lock_guard lock(mutex_);
  forced_ = reachable;
}

}  // namespace platform
