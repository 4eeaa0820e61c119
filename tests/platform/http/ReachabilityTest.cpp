#include <gtest/gtest.h>

#include "platform/http/Reachability.h"

namespace platform {
namespace {

TEST(ReachabilityTest, ReachableOnlyWhileMonitoringWithAnInterfaceUpUnlessSet) {
  Reachability reachability;
  EXPECT_FALSE(reachability.isReachable());
  reachability.startMonitoring();
  // The loopback interface is up on every machine that runs these tests.
  EXPECT_TRUE(reachability.isReachable());

  reachability.setReachableForTesting(false);
  EXPECT_FALSE(reachability.isReachable());
  reachability.setReachableForTesting(std::nullopt);
  EXPECT_TRUE(reachability.isReachable());
  reachability.stopMonitoring();
  reachability.setReachableForTesting(true);
  EXPECT_TRUE(reachability.isReachable());
}

}  // namespace
}  // namespace platform
