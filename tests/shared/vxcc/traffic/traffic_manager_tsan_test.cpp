// The manager under load: modes switched on and off while observers come and go, a stand-in
// for the consumer publishes and notifies, and four threads look up flow and route items.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "shared/vxcc/data/access/SegmentTrafficQuery.h"
#include "shared/vxcc/traffic/IncidentTileContent.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

class LookingObserver : public TrafficObserver {
 public:
  explicit LookingObserver(TrafficManager& manager) : manager_(manager) {}
  // An observer that can be notified while it is destroyed leaves the lists before its own
  // overrides are gone.
  ~LookingObserver() override { manager_.forgetObserver(this); }
  void trafficUpdateCore(const std::vector<uint32_t>& tileIds) override {
    updates_ += static_cast<int>(tileIds.size());
  }

 private:
  TrafficManager& manager_;
  std::atomic<int> updates_{0};
};

TrafficSegmentRecord flowRecord(int32_t tileId, int32_t segmentIndex, uint8_t speed) {
  TrafficSegmentRecord record;
  record.tileId = tileId;
  record.segmentIndex = segmentIndex;
  record.speed = speed;
  record.buckets = {3};
  return record;
}

TEST(TrafficManagerTsanTest, ModesObserversPublishesAndLookupsRunTogether) {
  TrafficTiming timing;
  // Pauses are scaled down to a thousandth, so the manager's waits stay short while the modes are
  // switched 200 times.
  timing.pauseScale = 0.001;
  TrafficManager manager(nullptr, timing);
  constexpr int kSwitches = 200;
  constexpr int32_t kTiles = 20;
  std::atomic<bool> switching{true};

  std::thread publisher([&] {
    // round is a uint8_t, so it wraps from 255 back to 0. The segment index stays in 0..49 and the
    // speed in 1..100, with speed 1 for round 0.
    for (uint8_t round = 1; switching.load(); ++round) {
      std::vector<TrafficSegmentRecord> records;
      for (int32_t tile = 1; tile <= kTiles; ++tile) {
        // Every round writes one record into each of the tiles 1..20, so a lookup always has a
        // tile to find once the first round has merged.
        records.push_back(flowRecord(tile, round % 50, static_cast<uint8_t>(round % 100 + 1)));
      }
      std::vector<uint32_t> changedTiles;
      manager.mergeFlowRecords(records, changedTiles);
      Incident incident;
      incident.id = round;
      // round % kTiles + 1 keeps the incident tile in 1..20. For example, round 25 publishes tile
      // 6 with an incident whose id is 25.
      manager.publishIncidentTile(round % kTiles + 1,
                                  buildIncidentTile(round % kTiles + 1, {incident}));
      manager.notifyDisplayObservers(changedTiles);
      manager.notifyRoutingObservers(changedTiles);
      manager.cleanUpRoutingObservers({1});
    }
  });
  std::thread registrar([&] {
    while (switching.load()) {
      // Both observers are destroyed at the end of each iteration. The display one has been
      // removed by then, so forgetObserver must accept an observer that is no longer listed.
      auto drawing = std::make_unique<LookingObserver>(manager);
      auto routing = std::make_unique<LookingObserver>(manager);
      manager.addDisplayObserver(drawing.get());
      manager.addRoutingObserver(routing.get());
      // The routing observer is added twice on purpose, so the lists must cope with a duplicate
      // registration.
      manager.addRoutingObserver(routing.get());
      std::this_thread::yield();
      // One leaves as asked, the other is destroyed while registered.
      manager.removeDisplayObserver(drawing.get());
    }
  });
  std::vector<std::thread> lookers;
  for (int looker = 0; looker < 4; ++looker) {
    lookers.emplace_back([&, looker] {
      // The 40 queries map index % kTiles + 1 to the tiles 1..20 twice, with segment indices
      // 0..39.
      std::vector<SegmentTrafficQuery> route(40);
      while (switching.load()) {
        for (std::size_t index = 0; index < route.size(); ++index) {
          // Each query is reset before every pass, so no annotation from the previous pass carries
          // over into the next call.
          route[index] = SegmentTrafficQuery{};
          route[index].tileId = static_cast<int32_t>(index % kTiles + 1);
          route[index].segmentIndex = static_cast<int32_t>(index);
        }
        manager.annotateRouteItems(route);
        for (int32_t tile = 1; tile <= kTiles; ++tile) {
          // Even lookers read the display tiles and odd lookers the routing tiles, so both lookups
          // run against the switching.
          const auto flow = looker % 2 == 0 ? manager.getFlowTileForDisplay(tile)
                                            : manager.getFlowTileForRouting(tile);
          if (flow) {
            EXPECT_GE(flow->entryCount(), 1);
          }
        }
        EXPECT_GE(manager.estimateCacheSize(), 0);
      }
    });
  }

  for (int round = 0; round < kSwitches; ++round) {
    manager.setDisplayMode(round % 4);
    // round % 3 == 0 gives routing mode 4, otherwise round % 2 * 2 gives 0 or 2. For example,
    // round 3 gives 4, round 4 gives 0 and round 5 gives 2.
    manager.setRoutingMode(round % 3 == 0 ? 4 : round % 2 * 2);
    manager.setCustomTraffic(round % 2);
    // Every fifth round also turns both modes off, so the off path runs while the modes are being
    // changed, not only at the end.
    if (round % 5 == 0) {
      manager.setDisplayMode(0);
      manager.setRoutingMode(0);
    }
  }
  // Both modes are off before the other threads are told to stop, so the final service state is
  // checked against the off state.
  manager.setDisplayMode(0);
  manager.setRoutingMode(0);
  switching.store(false);
  publisher.join();
  registrar.join();
  for (std::thread& looker : lookers) {
    looker.join();
  }
  EXPECT_EQ(manager.getServiceState(), 0);
}

}  // namespace
