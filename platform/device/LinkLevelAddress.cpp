/*
 * Looks up a named interface's hardware address and answers a status with the bytes. The lookup
 * uses a test list when one is set, or else the system's list from getifaddrs. Both paths check
 * the name before reading the list and accept only addresses of at least six bytes, so the test
 * list gives the same order of failures as the system.
 */
#include "platform/device/LinkLevelAddress.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>

namespace platform {
namespace {

constexpr std::size_t kMinimumAddressBytes = 6;

std::mutex& forcedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<InterfaceListForTesting>& forcedList() {
  static std::optional<InterfaceListForTesting> list;
  return list;
}

LinkAddress fromList(const InterfaceListForTesting& list, const std::string& name) {
  const InterfaceListForTesting::Entry* found = nullptr;
  for (const auto& entry : list.entries) {
    if (entry.name == name) {
      found = &entry;
      break;
    }
  }
  if (found == nullptr) {
    return {LinkAddressStatus::NoSuchInterface, {}};
  }
  if (!list.readable) {
    return {LinkAddressStatus::ListUnreadable, {}};
  }
  if (found->linkAddress.size() < kMinimumAddressBytes) {
    return {LinkAddressStatus::NoLinkAddress, {}};
  }
  return {LinkAddressStatus::Found, found->linkAddress};
}

LinkAddress fromSystem(const std::string& name) {
  // if_nametoindex answers 0 for an unknown name, so that case is settled before the list is read.
  const unsigned index = ::if_nametoindex(name.c_str());
  if (index == 0) {
    return {LinkAddressStatus::NoSuchInterface, {}};
  }
  ifaddrs* addresses = nullptr;
  if (::getifaddrs(&addresses) != 0) {
    return {LinkAddressStatus::ListUnreadable, {}};
  }
  LinkAddress result{LinkAddressStatus::NoLinkAddress, {}};
  for (const ifaddrs* entry = addresses; entry != nullptr; entry = entry->ifa_next) {
    // Only AF_PACKET entries carry a sockaddr_ll with a hardware address; entries without an
    // address are skipped.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) {
      continue;
    }
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    if (link->sll_ifindex != static_cast<int>(index)) {
      continue;
    }
    // sll_halen is clamped to the size of the 8-byte sll_addr buffer, so a larger reported length
    // cannot read past it.
    const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
    if (length >= kMinimumAddressBytes) {
      result = {LinkAddressStatus::Found, {link->sll_addr, link->sll_addr + length}};
    }
    // Only the first packet entry of the interface is looked at, whether or not its address is
    // long enough.
    break;
  }
  ::freeifaddrs(addresses);
  return result;
}

}  // namespace

LinkAddress linkLevelAddress(const std::string& interfaceName) {
  {
    std::lock_guard lock(forcedMutex());
    // The lock is released before the system is asked, so only the test-list lookup runs under it.
    if (forcedList()) {
      return fromList(*forcedList(), interfaceName);
    }
  }
  return fromSystem(interfaceName);
}

void setInterfaceListForTesting(std::optional<InterfaceListForTesting> list) {
  std::lock_guard lock(forcedMutex());
  forcedList() = std::move(list);
}

}  // namespace platform
