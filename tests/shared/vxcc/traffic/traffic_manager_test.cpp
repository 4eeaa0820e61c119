// The traffic manager's routing side: its observer list and visits, its lookups while
// every kind of traffic is off, and the getter through which routing reaches it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shared/vxcc/traffic/RoutingTrafficSource.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

class RecordingObserver : public TrafficObserver {
 public:
  void trafficUpdateCore(const std::vector<uint32_t>& tileIds) override {
    updates.push_back(tileIds);
  }
  void trafficCleanUp(const std::vector<uint32_t>& tileIds) override {
    cleanUps.push_back(tileIds);
  }
  std::vector<std::vector<uint32_t>> updates;
  std::vector<std::vector<uint32_t>> cleanUps;
};

TEST(TrafficManagerTest, RoutingObserversAreVisitedOnceAndOnlyWhileRegistered) {
  TrafficManager manager;
  RecordingObserver first;
  RecordingObserver second;
  manager.addRoutingObserver(&first);
  manager.addRoutingObserver(&first);
  manager.addRoutingObserver(&second);

  manager.notifyRoutingObservers({4, 5});
  manager.cleanUpRoutingObservers({6});
  EXPECT_EQ(first.updates, (std::vector<std::vector<uint32_t>>{{4, 5}}));
  EXPECT_EQ(first.cleanUps, (std::vector<std::vector<uint32_t>>{{6}}));
  EXPECT_EQ(second.updates.size(), 1u);

  manager.removeRoutingObserver(&first);
  manager.notifyRoutingObservers({7});
  manager.cleanUpRoutingObservers({8});
  EXPECT_EQ(first.updates.size(), 1u);
  EXPECT_EQ(first.cleanUps.size(), 1u);
  EXPECT_EQ(second.updates.back(), std::vector<uint32_t>{7});
  EXPECT_EQ(second.cleanUps.back(), std::vector<uint32_t>{8});
}

TEST(TrafficManagerTest, APausedObserverMissesUpdatesButNotCleanUps) {
  TrafficManager manager;
  RecordingObserver observer;
  manager.addRoutingObserver(&observer);
  {
    std::lock_guard lock(observer.observerMutex());
    observer.setActive(false);
  }

  manager.notifyRoutingObservers({1});
  manager.cleanUpRoutingObservers({1});

  EXPECT_TRUE(observer.updates.empty());
  EXPECT_EQ(observer.cleanUps.size(), 1u);
}

TEST(TrafficManagerTest, LookupsAnswerEmptyWhileTrafficIsOff) {
  TrafficManager manager;
  EXPECT_EQ(manager.getServiceState(), 0);
  EXPECT_EQ(manager.getFlowTileForRouting(12), nullptr);

  // Whatever the caller held is replaced by the manager's empty stores.
  IncidentRoutingTiles incidents;
  incidents[3] = std::make_shared<const TileIncidentRoutingInfo>();
  CustomSegmentIncidents segmentIncidents;
  segmentIncidents[3][7].push_back({1.5, 42});
  manager.copyRoutingTraffic(incidents, segmentIncidents);
  EXPECT_TRUE(incidents.empty());
  EXPECT_TRUE(segmentIncidents.empty());

  manager.requestTrafficForNavigation(7.42, 43.73);
}

class RecordingSource : public RoutingTrafficSource {
 public:
  void addRoutingObserver(TrafficObserver* observer) override { added.push_back(observer); }
  void removeRoutingObserver(TrafficObserver* observer) override { removed.push_back(observer); }
  std::shared_ptr<const TileTrafficInfo> getFlowTileForRouting(uint32_t) override {
    return nullptr;
  }
  void copyRoutingTraffic(IncidentRoutingTiles&, CustomSegmentIncidents&) override {}
  int32_t getServiceState() override { return 3; }
  void requestTrafficForNavigation(double, double) override {}

  std::vector<TrafficObserver*> added;
  std::vector<TrafficObserver*> removed;
};

std::shared_ptr<RecordingSource>& installedSource() {
  static std::shared_ptr<RecordingSource> source;
  return source;
}

std::shared_ptr<RoutingTrafficSource> getInstalledSource() {
  return installedSource();
}

class RoutingTrafficSourceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    setRoutingTrafficSourceGetter(nullptr);
    installedSource().reset();
  }
};

TEST_F(RoutingTrafficSourceTest, TheGetterAnswersTheRunningManagerUnlessADoubleIsInstalled) {
  // The host never switched traffic on here.
  EXPECT_EQ(TrafficManager::getInstance(), nullptr);
  EXPECT_EQ(runningRoutingTrafficSource(), nullptr);

  installedSource() = std::make_shared<RecordingSource>();
  setRoutingTrafficSourceGetter(&getInstalledSource);
  ASSERT_NE(runningRoutingTrafficSource(), nullptr);
  EXPECT_EQ(runningRoutingTrafficSource()->getServiceState(), 3);

  setRoutingTrafficSourceGetter(nullptr);
  EXPECT_EQ(runningRoutingTrafficSource(), nullptr);
}

TEST_F(RoutingTrafficSourceTest, ADestroyedObserverLeavesTheRunningSource) {
  // Without a running source there is nothing to leave.
  { RecordingObserver unregistered; }

  installedSource() = std::make_shared<RecordingSource>();
  setRoutingTrafficSourceGetter(&getInstalledSource);
  TrafficObserver* address = nullptr;
  {
    RecordingObserver observer;
    address = &observer;
    runningRoutingTrafficSource()->addRoutingObserver(&observer);
  }
  EXPECT_EQ(installedSource()->removed, std::vector<TrafficObserver*>{address});
}

}  // namespace
