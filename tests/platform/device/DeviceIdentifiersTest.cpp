/*
 * Checks the machine identifier and the link-level address lookups, each against the real system
 * and against a value or an interface list installed for tests. Passing std::nullopt removes the
 * replacement, so the system answer comes back.
 */
#include <gtest/gtest.h>

#include "platform/device/LinkLevelAddress.h"
#include "platform/device/MachineIdentifier.h"

namespace platform {
namespace {

TEST(DeviceIdentifiers, MachineIdentifierFromTheSystemOrTheTest) {
  EXPECT_FALSE(machineIdentifier().empty());
  setMachineIdentifierForTesting("iPhone4,1");
  EXPECT_EQ(machineIdentifier(), "iPhone4,1");
  setMachineIdentifierForTesting(std::nullopt);
  EXPECT_NE(machineIdentifier(), "iPhone4,1");
}

TEST(DeviceIdentifiers, LinkLevelAddressesOfTheSystem) {
  // An interface name the system lacks answers with a status, not with bytes.
  EXPECT_EQ(linkLevelAddress("no-such-interface0").status, LinkAddressStatus::NoSuchInterface);
  // Linux gives the loopback interface a link-level address of six zero bytes.
  const LinkAddress loopback = linkLevelAddress("lo");
  EXPECT_EQ(loopback.status, LinkAddressStatus::Found);
  EXPECT_EQ(loopback.bytes, std::vector<std::uint8_t>(6, 0));
}

TEST(DeviceIdentifiers, LinkLevelAddressesOfAReplacedList) {
  InterfaceListForTesting list;
  // en0 carries six address bytes, and short0 carries only five.
  list.entries = {{"en0", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}}, {"short0", {1, 2, 3, 4, 5}}};
  setInterfaceListForTesting(list);
  const LinkAddress found = linkLevelAddress("en0");
  EXPECT_EQ(found.status, LinkAddressStatus::Found);
  EXPECT_EQ(found.bytes, (std::vector<std::uint8_t>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
  // The five-byte entry reports no link address instead of handing back its bytes.
  EXPECT_EQ(linkLevelAddress("short0").status, LinkAddressStatus::NoLinkAddress);
  // lo exists on the system but not in the replaced list, so only the replaced list is searched.
  EXPECT_EQ(linkLevelAddress("lo").status, LinkAddressStatus::NoSuchInterface);
  // Once the list is marked unreadable, even a name it holds answers ListUnreadable.
  list.readable = false;
  setInterfaceListForTesting(list);
  EXPECT_EQ(linkLevelAddress("en0").status, LinkAddressStatus::ListUnreadable);
  // Removing the replacement keeps later tests on the real interfaces.
  setInterfaceListForTesting(std::nullopt);
}

}  // namespace
}  // namespace platform
