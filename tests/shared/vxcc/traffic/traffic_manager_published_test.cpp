// The process's one traffic manager: made once, reached by map data through its link, rid
// of observers destroyed while registered, and the same manager after a stop.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shared/vxcc/data/access/TrafficLink.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

class CountingObserver : public TrafficObserver {
 public:
  explicit CountingObserver(int& updates) : updates_(updates) {}
  void trafficUpdateCore(const std::vector<uint32_t>&) override { ++updates_; }
  void trafficCleanUp(const std::vector<uint32_t>&) override { ++updates_; }

 private:
  int& updates_;
};

TEST(PublishedTrafficManagerTest, AnObserverDestroyedWhileRegisteredIsNeverCalledAgain) {
  const std::shared_ptr<TrafficManager> manager = TrafficManager::create(nullptr);
  int destroyedCalls = 0;
  int stayingCalls = 0;
  CountingObserver staying(stayingCalls);
  manager->addRoutingObserver(&staying);
  manager->addDisplayObserver(&staying);
  {
    // Registered on both lists, twice on the drawing's, and never unregistered.
    CountingObserver destroyed(destroyedCalls);
    manager->addRoutingObserver(&destroyed);
    manager->addDisplayObserver(&destroyed);
    manager->addDisplayObserver(&destroyed);
    manager->notifyRoutingObservers({1});
    EXPECT_EQ(destroyedCalls, 1);
  }
  manager->notifyRoutingObservers({2});
  manager->notifyDisplayObservers({3});
  manager->cleanUpRoutingObservers({4});
  manager->cleanUpDisplayObservers({5});
  EXPECT_EQ(destroyedCalls, 1);
  EXPECT_EQ(stayingCalls, 5);
}

TEST(PublishedTrafficManagerTest, MapDataReachesTheManagersDisplayFlowThroughItsLink) {
  const std::shared_ptr<TrafficManager> manager = TrafficManager::create(nullptr);
  const std::shared_ptr<TrafficLink> link = runningTrafficLink();
  ASSERT_NE(link, nullptr);

  manager->setDisplayMode(2);
  std::vector<uint32_t> changedTiles;
  const TrafficSegmentRecord record{
      .tileId = 7, .segmentIndex = 3, .splits = {}, .buckets = {}, .speed = 40};
  manager->mergeFlowRecords({record}, changedTiles);
  const std::shared_ptr<const TileTrafficInfo> held = manager->getFlowTileForDisplay(7);
  ASSERT_NE(held, nullptr);
  // Every zoom is answered with the same tile.
  EXPECT_EQ(link->getTileTrafficInfo(7, 3), held);
  EXPECT_EQ(link->getTileTrafficInfo(7, 17), held);
  EXPECT_EQ(link->getTileTrafficInfo(8, 17), nullptr);
}

TEST(PublishedTrafficManagerTest, AfterAStopCreateAnswersTheStoppedManager) {
  const std::shared_ptr<TrafficManager> first = TrafficManager::create(nullptr);
  first->setRoutingMode(3);
  TrafficManager::stop();
  EXPECT_EQ(TrafficManager::create(nullptr), first);
  EXPECT_EQ(TrafficManager::getInstance(), first);
  EXPECT_TRUE(TrafficManager::stopRequested());
  // A stopped manager tells nobody anything and its budget is empty.
  int calls = 0;
  CountingObserver observer(calls);
  first->addRoutingObserver(&observer);
  first->notifyRoutingObservers({1});
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(first->estimateCacheSize(), 0);
}

}  // namespace
