#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The link-level (hardware) address of a named network interface.
enum class LinkAddressStatus {
  Found,
  NoSuchInterface,  // the system knows no interface of that name
  ListUnreadable,   // the list of interfaces cannot be read
  NoLinkAddress,    // the interface has no link-level address of at least 6 bytes
};

struct LinkAddress {
  LinkAddressStatus status = LinkAddressStatus::NoSuchInterface;
  std::vector<std::uint8_t> bytes;  // set when found
};

LinkAddress linkLevelAddress(const std::string& interfaceName);

// What the system's interface list holds, for tests: each interface by name with its
// link-level address (empty for none); `readable` false stands for a list that cannot
// be read.
struct InterfaceListForTesting {
  struct Entry {
    std::string name;
    std::vector<std::uint8_t> linkAddress;
  };
  std::vector<Entry> entries;
  bool readable = true;
};

// Replaces the system's interfaces; nullopt goes back to them.
void setInterfaceListForTesting(std::optional<InterfaceListForTesting> list);

}  // namespace platform
