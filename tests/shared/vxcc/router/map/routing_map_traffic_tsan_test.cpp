// Searches reading live traffic while updates write it: every tile a reader sees holds the
// bytes of one update.

#include <gtest/gtest.h>

#include <atomic>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "tests/shared/vxcc/router/map/TrafficFixtures.h"

namespace {

using namespace traffic_fixtures;

// Four readers repeatedly take the shared routing data lock and compare the traffic bits of every
// segment of kTile with segment 0's, counting each mismatch as a half-updated read. Meanwhile the
// main thread writes 300 uniform flows and applies each one with trafficUpdateCore. Afterwards no
// mismatch may have been seen, and the last segment must hold the final update.
constexpr uint32_t kTile = 2;
constexpr uint32_t kSegments = 200;

std::shared_ptr<RecordingTrafficSource>& installedSource() {
  static std::shared_ptr<RecordingTrafficSource> source;
  return source;
}

std::shared_ptr<RoutingTrafficSource> getInstalledSource() {
  return installedSource();
}

TEST(RoutingMapTrafficTsanTest, ReadersNeverSeeATileHalfUpdated) {
  CRoutingMap& map = emptyMap(4);
  ASSERT_TRUE(pack(map, kTile, kSegments, 0));
  installedSource() = std::make_shared<RecordingTrafficSource>();
  setRoutingTrafficSourceGetter(&getInstalledSource);
  map.useLiveTraffic();

  std::atomic<bool> done{false};
  std::atomic<int> halfUpdated{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      // Bounded: a reader-preferring lock may hold the writer off while readers keep it.
      for (int read = 0; read < 3000 && !done.load(); ++read) {
        {
          std::shared_lock lock(CRoutingMap::routingDataLock());
          // Shifting by 16 keeps both direction bytes.
          const uint32_t first = trafficWord(kTile, 0) >> 16;
          for (uint32_t index = 1; index < kSegments; ++index) {
            if (trafficWord(kTile, index) >> 16 != first)
              halfUpdated.fetch_add(1);
          }
        }
        std::this_thread::yield();
      }
    });
  }
  for (int update = 1; update <= 300; ++update) {
    {
      // The flows are replaced under the source's own mutex, apart from the routing data lock the
      // readers hold.
      std::lock_guard lock(installedSource()->mutex);
      installedSource()->flows[kTile] = uniformFlow(kSegments, static_cast<uint8_t>(update));
    }
    map.trafficUpdateCore({kTile});
  }
  done = true;
  for (std::thread& reader : readers)
    reader.join();

  EXPECT_EQ(halfUpdated.load(), 0);
  // Both direction bytes hold the update's byte, so bits 16–31 read u * 0x101. The last update 300
  // wraps to 300 % 256 = 44, giving 44 * 0x101 = 0x2C2C.
  EXPECT_EQ(trafficWord(kTile, kSegments - 1) >> 16, 300u % 256 * 0x101);
  map.stopUsingLiveTraffic();
  setRoutingTrafficSourceGetter(nullptr);
  installedSource().reset();
}

}  // namespace
