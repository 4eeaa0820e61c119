// The manager's own threads under load: display requests from two threads, navigation
// requests, lookups from four threads and observers coming and going, while the modes are
// switched on and off 200 times, the consumer downloads from a stand-in of the traffic
// service and the cleaner evicts within a tiny budget. Afterwards one set of threads still
// serves every requested tile.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/access/SegmentTrafficQuery.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/traffic/TrafficManagerProbe.h"
#include "tests/support/Eventually.h"
#include "tools/standin/ScriptedHttpServer.h"
#include "tools/trafficdata/FlowAnswerWriter.h"

namespace {

class ForgettingObserver : public TrafficObserver {
 public:
  explicit ForgettingObserver(TrafficManager& manager) : manager_(manager) {}
  // Notified from the manager's threads: it leaves the lists before its overrides are gone.
  ~ForgettingObserver() override { manager_.forgetObserver(this); }
  void trafficUpdateCore(const std::vector<uint32_t>& tileIds) override {
    updates_ += static_cast<int>(tileIds.size());
  }
  void trafficCleanUp(const std::vector<uint32_t>& tileIds) override {
    cleanUps_ += static_cast<int>(tileIds.size());
  }

 private:
  TrafficManager& manager_;
  std::atomic<int> updates_{0};
  std::atomic<int> cleanUps_{0};
};

// A flow answer with one segment of each Monaco road tile, whichever tile was asked.
std::string monacoFlowAnswer() {
  std::vector<TrafficSegmentRecord> records;
  for (int32_t tile = 1; tile <= 5; ++tile) {
    TrafficSegmentRecord record;
    record.tileId = tile;
    record.segmentIndex = 3;
    record.speed = 40;
    record.buckets = {3};
    records.push_back(record);
  }
  const std::vector<uint8_t> bytes = encodeFlowAnswer(1234, records).value();
  return std::string(bytes.begin(), bytes.end());
}

TEST(TrafficThreadsTsanTest, RestartsUnderLoadLeaveOneSetOfThreadsServingEveryRequest) {
  MonacoMapCopy monaco;
  if (!monaco.available()) {
    GTEST_SKIP() << "the compiled Monaco map is missing";
  }
  standin::ScriptedHttpServer service;
  ASSERT_TRUE(service.start());
  service.setDefaultScript(standin::HttpScript::answer(200, monacoFlowAnswer()));
  ServerSettings::setTrafficHost("127.0.0.1:" + std::to_string(service.port()));
  tessara::HTTP::HttpManager::getInstance().setOnline(true);
  MapAccess::createInstance(monaco.parameters, 0);

  std::atomic<int32_t> clock{1000};
  TrafficManager manager(nullptr, TrafficTiming{[&] { return clock.load(); }, 0.0001});
  TrafficManagerProbe probe(manager);
  manager.setCacheLimit(1);
  const TileBox box = MonacoMapCopy::box();

  std::atomic<bool> running{true};
  std::vector<std::thread> threads;
  for (float zoom : {12.0f, 15.0f}) {
    threads.emplace_back([&, zoom] {
      while (running) {
        manager.requestTrafficForDisplay(box.x0, box.y0, box.x1, box.y1, zoom);
      }
    });
  }
  threads.emplace_back([&] {
    while (running) {
      manager.requestTrafficForNavigation(7.42, 43.73);
      manager.clearTrafficRequestNavigation();
      // Time passes, so that tiles come due again and go stale.
      clock += 97;
    }
  });
  for (uint32_t tile = 1; tile <= 4; ++tile) {
    threads.emplace_back([&, tile] {
      std::vector<SegmentTrafficQuery> queries(3);
      for (SegmentTrafficQuery& query : queries) {
        query.tileId = tile;
      }
      while (running) {
        manager.getFlowTileForDisplay(tile);
        manager.getFlowTileForRouting(tile + 1);
        manager.annotateRouteItems(queries);
        manager.estimateCacheSize();
      }
    });
  }
  threads.emplace_back([&] {
    while (running) {
      ForgettingObserver display(manager);
      ForgettingObserver routing(manager);
      manager.addDisplayObserver(&display);
      manager.addRoutingObserver(&routing);
      std::this_thread::yield();
    }
  });

  for (int round = 0; round < 200; ++round) {
    manager.setDisplayMode(3);
    manager.setRoutingMode(2);
    std::this_thread::yield();
    manager.setRoutingMode(0);
    manager.setDisplayMode(0);
  }
  running = false;
  for (std::thread& thread : threads) {
    thread.join();
  }

  // After the storm one consumer and one producer take up a new request: an hour later
  // every requested tile is attempted again (downloaded or marked for a retry).
  clock += 3600;
  manager.setDisplayMode(3);
  manager.requestTrafficForDisplay(box.x0, box.y0, box.x1, box.y1, 15.0f);
  const std::vector<TrafficTileEntry> requested = probe.requestedTiles();
  ASSERT_EQ(requested.size(), 15u);
  EXPECT_TRUE(eventually([&] {
    const std::vector<TrafficTileEntry> known = probe.knownTiles();
    return std::all_of(requested.begin(), requested.end(), [&](const TrafficTileEntry& entry) {
      return std::any_of(known.begin(), known.end(), [&](const TrafficTileEntry& held) {
        return held.sameTile(entry) && held.downloadTime >= clock.load() - 240;
      });
    });
  }));
}

}  // namespace
