/*
 * Funnels every query and setter into refresh(). refresh() works out the status from a forced test
 * value, the monitoring flag or the interface list. Under the mutex it compares that status with
 * the one reported last, and on a change it posts the handler to the main queue.
 */
#include "platform/http/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>

#include "platform/runloop/Dispatch.h"

namespace platform {
namespace {

bool anyInterfaceUp() {
  ifaddrs* list = nullptr;
  // When the list cannot be read, no interface counts as up.
  if (getifaddrs(&list) != 0) {
    return false;
  }
  bool up = false;
  // The loop stops at the first interface flagged up.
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
  refresh();
}

void Reachability::stopMonitoring() {
  monitoring_.store(false);
  refresh();
}

bool Reachability::isMonitoring() const {
  return monitoring_.load();
}

int Reachability::status() const {
  return refresh();
}

bool Reachability::isReachable() const {
  // Undetermined (-1) and not reachable (0) both count as unreachable; 1 and 2 count as reachable.
  return status() > kNotReachable;
}

void Reachability::setStatusChangeHandler(StatusChangeHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void Reachability::setStatusForTesting(std::optional<int> status) {
  {
    std::lock_guard lock(mutex_);
    forced_ = status;
  }
  refresh();
}

void Reachability::setReachableForTesting(std::optional<bool> reachable) {
  // nullopt clears the forced status and goes back to the interfaces.
  setStatusForTesting(reachable ? std::optional<int>(*reachable ? kReachableViaWiFi
                                                                  : kNotReachable)
                                : std::nullopt);
}

int Reachability::refresh() const {
  std::optional<int> forced;
  {
    std::lock_guard lock(mutex_);
    forced = forced_;
  }
  // The interfaces are looked at without the lock: the call may take a while.
  const int current = forced ? *forced
                      : !monitoring_.load() ? kUndetermined
                      : anyInterfaceUp()    ? kReachableViaWiFi
                                            : kNotReachable;
  StatusChangeHandler handler;
  {
    std::lock_guard lock(mutex_);
    // The comparison and the update happen together under the lock, so two refreshes that find the
    // same new status report it once.
    if (current == lastStatus_) {
      return current;
    }
    lastStatus_ = current;
    // The handler is copied so that it runs without the lock held.
    handler = handler_;
  }
  if (handler) {
    mainQueue().async([handler = std::move(handler), current] { handler(current); });
  }
  return current;
}

}  // namespace platform
