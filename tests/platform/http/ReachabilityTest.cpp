#include <gtest/gtest.h>

#include "platform/http/Reachability.h"

#include <vector>

#include "platform/runloop/MainLoop.h"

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

TEST(ReachabilityTest, ReportsEachChangeOfStatusOnTheMainQueue) {
  MainLoop::bindToCurrentThread();
  Reachability reachability;
  std::vector<int> seen;
  reachability.setStatusChangeHandler([&](int status) { seen.push_back(status); });
  EXPECT_EQ(reachability.status(), Reachability::kUndetermined);
  reachability.startMonitoring();
  EXPECT_EQ(reachability.status(), Reachability::kReachableViaWiFi);
  reachability.setStatusForTesting(Reachability::kReachableViaCellular);
  EXPECT_TRUE(reachability.isReachable());
  reachability.setStatusForTesting(Reachability::kReachableViaCellular);  // no change
  reachability.setReachableForTesting(false);
  EXPECT_EQ(reachability.status(), Reachability::kNotReachable);
  reachability.setStatusForTesting(Reachability::kUndetermined);
  EXPECT_FALSE(reachability.isReachable());
  EXPECT_TRUE(seen.empty()) << "changes arrive through the main queue";
  MainLoop::runOnce();
  EXPECT_EQ(seen, (std::vector<int>{2, 1, 0, -1}));
}

}  // namespace
}  // namespace platform
