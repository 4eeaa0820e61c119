#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"

#include <mutex>

namespace {

// Function-local statics are created on first use, so the mutex and the hosts exist before any
// caller reaches them.
std::mutex& hostsMutex() {
  static std::mutex mutex;
  return mutex;
}

TSServiceHosts& installedHosts() {
  static TSServiceHosts hosts;
  return hosts;
}

}  // namespace

std::string TSServiceHosts::searchProxyBase() const {
  return "http://" + searchProxyHost + "/tor";
}

std::string TSServiceHosts::entityServiceBase() const {
  return "http://" + entityServiceHost + "/entity";
}

TSServiceHosts TSServiceHosts::current() {
  std::lock_guard lock(hostsMutex());
  // The copy is made while the lock is held, so a caller never sees a set that is only half
  // installed.
  return installedHosts();
}

void TSServiceHosts::install(TSServiceHosts hosts) {
  std::lock_guard lock(hostsMutex());
  installedHosts() = std::move(hosts);
}
