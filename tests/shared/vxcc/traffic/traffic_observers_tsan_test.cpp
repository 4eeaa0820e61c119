// Routing observers notified on one thread while another pauses them and a third registers
// and unregisters.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

class CountingObserver : public TrafficObserver {
 public:
  // updates is a plain int. The final read below takes observerMutex, the same mutex the pauser
  // holds around setActive.
  void trafficUpdateCore(const std::vector<uint32_t>&) override { ++updates; }
  int updates = 0;
};

TEST(TrafficObserversTsanTest, PausingAndRegisteringDuringNotificationsIsSafe) {
  TrafficManager manager;
  CountingObserver paused;
  CountingObserver coming;
  manager.addRoutingObserver(&paused);
  constexpr int kRounds = 2000;

  std::thread pauser([&] {
    for (int round = 0; round < kRounds; ++round) {
      // setActive is called only while the observer's own mutex is held.
      std::lock_guard lock(paused.observerMutex());
      paused.setActive(round % 2 == 0);
    }
  });
  std::thread registrar([&] {
    for (int round = 0; round < kRounds; ++round) {
      // Adding and removing the same observer 2000 times races each notification's walk over the
      // routing list.
      manager.addRoutingObserver(&coming);
      manager.removeRoutingObserver(&coming);
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    manager.notifyRoutingObservers({static_cast<uint32_t>(round)});
  }
  pauser.join();
  registrar.join();

  std::lock_guard lock(paused.observerMutex());
  // Each notification makes at most one call per observer, so 2000 notifications bound each count.
  // A paused or unregistered observer may have fewer.
  EXPECT_LE(paused.updates, kRounds);
  EXPECT_LE(coming.updates, kRounds);
}

}  // namespace
