// The incident stores under many threads: a publisher replacing incident tiles whose
// incidents reach into their neighbours, an evictor dropping them, and four readers asking
// for tiles, incidents by id, incidents on segments and the routing copy meanwhile.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "shared/vxcc/traffic/IncidentTileContent.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

constexpr int32_t kTiles = 12;
constexpr int kRounds = 400;

// Incident tile `tile`'s incident of round `round`: on segment 3 of its tile and of the next.
Incident roundIncident(int32_t tile, int round) {
  Incident incident;
  incident.id = tile * 1000 + round % 7;
  incident.openCode = round % 2;
  incident.delayMins = 4.0f;
  incident.delayKms = 1.0f;
  for (const int32_t affected : {tile, tile % kTiles + 1}) {
    TrafficSegmentRecord segment;
    segment.tileId = affected;
    segment.segmentIndex = 3;
    segment.buckets = {2};
    incident.segments.push_back(segment);
  }
  return incident;
}

TEST(IncidentStoreTsanTest, PublishesEvictionsAndLookupsRunTogether) {
  TrafficManager manager(nullptr, TrafficTiming{{}, 0.001});
  manager.setRoutingMode(1);
  std::atomic<bool> running{true};

  std::thread publisher([&] {
    for (int round = 0; round < kRounds; ++round) {
      const int32_t tile = round % kTiles + 1;
      manager.publishIncidentTile(tile, buildIncidentTile(tile, {roundIncident(tile, round)}));
    }
    running.store(false);
  });
  std::thread evictor([&] {
    for (int32_t tile = 1; running.load(); tile = tile % kTiles + 1) {
      manager.evictIncidentTile(tile);
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> readers;
  for (int reader = 0; reader < 4; ++reader) {
    readers.emplace_back([&, reader] {
      while (running.load()) {
        for (int32_t tile = 1; tile <= kTiles; ++tile) {
          std::vector<CustomRoutingItem> items;
          manager.getIncidentsOnSegment(tile << 13 | 3 << 1, items);
          // Each incident once, in ascending id; at most the two tiles that reach here.
          EXPECT_LE(items.size(), 2u);
          for (std::size_t i = 1; i < items.size(); ++i) {
            EXPECT_LT(items[i - 1].incidentId, items[i].incidentId);
          }
          if (reader % 2 == 0) {
            const std::shared_ptr<IncidentTable> table = manager.getIncidentTile(tile);
            EXPECT_TRUE(table == nullptr || table->size() <= 1u);
          } else {
            Incident incident;
            manager.getIncidentById(tile * 1000 + reader, incident);
          }
        }
        IncidentRoutingTiles routing;
        CustomSegmentIncidents custom;
        manager.copyRoutingTraffic(routing, custom);
        EXPECT_LE(routing.size(), static_cast<std::size_t>(kTiles));
      }
    });
  }
  publisher.join();
  evictor.join();
  for (std::thread& reader : readers) {
    reader.join();
  }
  manager.setRoutingMode(0);
}

}  // namespace
