// Freshness against the traffic stand-in serving the Monaco traffic tree, on the manager's own
// threads with a clock of the test's: downloaded tiles are asked again after 300 s with the
// time stamp of the data held, the service's "unchanged" keeps the data fresh past 1800 s, a
// failure is retried a minute later, and situation "b" is published as new objects with the
// closed stretch while readers keep the old ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/traffic/TrafficManagerProbe.h"
#include "tests/support/Eventually.h"
#include "tools/traffic_service/TrafficService.h"

namespace {

constexpr int32_t kStart = 1000000;

std::atomic<int> refreshedCalls{0};
void countRefreshed() {
  ++refreshedCalls;
}

// The tree's situations: their data time stamps, and the stretch of the Moyenne Corniche
// that "b" closes (road tile 2, segments 43 to 51).
constexpr int32_t kStampA = 1700000000;
constexpr int32_t kStampB = 1700000300;
constexpr uint32_t kClosedTile = 2;
constexpr int kClosedSegments[] = {43, 44, 45, 46, 47, 48, 49, 50, 51};

// Whether every segment of the stretch is closed over its whole length in either direction.
bool stretchClosed(const TileTrafficInfo& tile) {
  SegmentSpeeds speeds;
  tile.exportSegmentSpeeds(speeds);
  return std::all_of(std::begin(kClosedSegments), std::end(kClosedSegments), [&](int segment) {
    return std::any_of(speeds.begin(), speeds.end(), [&](const auto& entry) {
      const auto& [key, traffic] = entry;
      return key >> 1 == segment && !traffic.buckets.empty() &&
             std::all_of(traffic.buckets.begin(), traffic.buckets.end(),
                         [](uint8_t bucket) { return bucket == 0; });
    });
  });
}

// The tile lists the consumer announces, from its thread.
class UpdateRecorder : public TrafficObserver {
 public:
  void trafficUpdateCore(const std::vector<uint32_t>& tileIds) override {
    std::lock_guard lock(mutex_);
    updates_.push_back(tileIds);
  }
  std::vector<std::vector<uint32_t>> updates() {
    std::lock_guard lock(mutex_);
    return updates_;
  }
  void trafficCleanUp(const std::vector<uint32_t>& tileIds) override {
    std::lock_guard lock(mutex_);
    dropped_.insert(tileIds.begin(), tileIds.end());
  }
  std::set<uint32_t> tiles() {
    std::set<uint32_t> tiles;
    for (const std::vector<uint32_t>& update : updates()) {
      tiles.insert(update.begin(), update.end());
    }
    return tiles;
  }
  std::set<uint32_t> dropped() {
    std::lock_guard lock(mutex_);
    return dropped_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::vector<uint32_t>> updates_;
  std::set<uint32_t> dropped_;
};

class TrafficFreshnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!monaco_.available()) {
      GTEST_SKIP() << "the compiled Monaco map is missing";
    }
    ASSERT_TRUE(std::filesystem::is_directory(kServiceTree));
    service_.start();
    ServerSettings::setTrafficHost("127.0.0.1:" + std::to_string(service_.port()));
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    MapAccess::createInstance(monaco_.parameters, 0);
    VXCallbackRegistry::instance().set(kTrafficInfoRefreshedSlot, &countRefreshed);
    manager_ = std::make_unique<TrafficManager>(
        nullptr, TrafficTiming{[this] { return clock_.load(); }, 0.0001});
    probe_ = std::make_unique<TrafficManagerProbe>(*manager_);
    manager_->addDisplayObserver(&display_);
    manager_->addRoutingObserver(&routing_);
  }
  void TearDown() override { manager_.reset(); }

  // Flow of the major and minor roads of every Monaco tile, asked at zoom 12.
  void requestMonaco() {
    manager_->setDisplayMode(2);
    const TileBox box = MonacoMapCopy::box();
    manager_->requestTrafficForDisplay(box.x0, box.y0, box.x1, box.y1, 12.0f);
  }

  // Waits until every requested tile's known entry was last attempted at `downloadTime`.
  bool allAttemptedAt(int32_t downloadTime) {
    return eventually([&] {
      const std::vector<TrafficTileEntry> known = probe_->knownTiles();
      const std::vector<TrafficTileEntry> requested = probe_->requestedTiles();
      return !requested.empty() &&
             std::all_of(requested.begin(), requested.end(), [&](const TrafficTileEntry& entry) {
               return std::any_of(known.begin(), known.end(), [&](const TrafficTileEntry& held) {
                 return held.sameTile(entry) && held.downloadTime == downloadTime;
               });
             });
    });
  }

  // Requests of the stand-in whose path names (tile, level, time stamp).
  std::size_t requestsFor(int32_t tile, int32_t level, int32_t timestamp) {
    return service_.hits("VxTraffic/" + std::to_string(MonacoMapCopy::kVersion) + "/" +
                         std::to_string(tile) + "/" + std::to_string(level) + "/" +
                         std::to_string(timestamp) + "/");
  }

  MonacoMapCopy monaco_;
  const std::filesystem::path kServiceTree = std::filesystem::path(YPK_MONACO_TRAFFIC) / "service";
  standin::TrafficService service_{kServiceTree};
  std::atomic<int32_t> clock_{kStart};
  UpdateRecorder display_;
  UpdateRecorder routing_;
  std::unique_ptr<TrafficManager> manager_;
  std::unique_ptr<TrafficManagerProbe> probe_;
};

TEST_F(TrafficFreshnessTest, UnchangedTilesStayFreshAndChangedOnesArePublishedAnew) {
  requestMonaco();
  ASSERT_TRUE(allAttemptedAt(kStart));
  ASSERT_EQ(probe_->requestedTiles().size(), 10u);
  for (int32_t tile = 1; tile <= 5; ++tile) {
    EXPECT_EQ(requestsFor(tile, 1, 0), 1u);
    EXPECT_EQ(requestsFor(tile, 3, 0), 1u);
  }
  EXPECT_EQ(refreshedCalls.load(), 10);
  const std::shared_ptr<const TileTrafficInfo> first = manager_->getFlowTileForDisplay(kClosedTile);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(stretchClosed(*first));
  // Drawing hears of each download's tiles as it is stored, routing of every tile once the
  // queue is empty.
  const std::set<uint32_t> monacoTiles = {1, 2, 3, 4, 5};
  EXPECT_TRUE(eventually([&] { return display_.updates().size() == 10; }));
  EXPECT_TRUE(eventually([&] { return routing_.tiles() == monacoTiles; }));
  EXPECT_EQ(display_.tiles(), monacoTiles);

  // Asked again after 300 s with the time stamp held, the service answers "unchanged": both
  // times are renewed and the data is kept.
  clock_ = kStart + 301;
  ASSERT_TRUE(allAttemptedAt(kStart + 301));
  EXPECT_EQ(requestsFor(kClosedTile, 1, kStampA), 1u);
  // 2,000 s after the last changed answer the data is still held: the unchanged answer of
  // 301 s made it fresh again.
  clock_ = kStart + 2000;
  ASSERT_TRUE(allAttemptedAt(kStart + 2000));
  for (const TrafficTileEntry& known : probe_->knownTiles()) {
    EXPECT_EQ(known.refreshTime, kStart + 2000);
    EXPECT_EQ(known.timestamp, kStampA);
  }
  EXPECT_EQ(manager_->getFlowTileForDisplay(kClosedTile), first);
  EXPECT_EQ(refreshedCalls.load(), 10);
  EXPECT_EQ(display_.updates().size(), 10u);

  // A failing service: the tile is due again 60 s after the failure.
  service_.fail("VxTraffic/**", 500);
  clock_ = kStart + 2301;
  ASSERT_TRUE(allAttemptedAt(kStart + 2301 - 240));
  clock_ = kStart + 2301 + 61;
  ASSERT_TRUE(allAttemptedAt(kStart + 2301 + 61 - 240));
  EXPECT_EQ(manager_->getFlowTileForDisplay(kClosedTile), first);

  // Situation "b": the stretch is closed; a reader of the old tile keeps what it had.
  service_.reset();
  service_.switchSituation("b");
  clock_ = kStart + 2301 + 61 + 301;
  ASSERT_TRUE(allAttemptedAt(kStart + 2301 + 61 + 301));
  const std::shared_ptr<const TileTrafficInfo> second =
      manager_->getFlowTileForDisplay(kClosedTile);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_TRUE(stretchClosed(*second));
  EXPECT_FALSE(stretchClosed(*first));
  EXPECT_EQ(requestsFor(kClosedTile, 1, kStampA), 1u);
  for (const TrafficTileEntry& known : probe_->knownTiles()) {
    EXPECT_EQ(known.timestamp, kStampB);
  }
  EXPECT_EQ(refreshedCalls.load(), 20);
  EXPECT_TRUE(eventually([&] { return display_.updates().size() == 20; }));
}

TEST_F(TrafficFreshnessTest, StaleDataIsDroppedAndAskedForAgainFromScratch) {
  requestMonaco();
  ASSERT_TRUE(allAttemptedAt(kStart));
  ASSERT_NE(manager_->getFlowTileForDisplay(kClosedTile), nullptr);

  // No answer for over 1800 s: the cleaner drops the data and tells the observers, and the
  // still requested tiles are asked for at once without a time stamp.
  service_.fail("VxTraffic/**", 500);
  clock_ = kStart + 1801;
  EXPECT_TRUE(eventually([&] {
    const std::vector<TrafficTileEntry> known = probe_->knownTiles();
    return known.size() == 10 &&
           std::all_of(known.begin(), known.end(), [](const TrafficTileEntry& entry) {
             return entry.timestamp == 0 && entry.refreshTime == 0 &&
                    entry.downloadTime == kStart + 1801 - 240;
           });
  }));
  EXPECT_EQ(manager_->getFlowTileForDisplay(kClosedTile), nullptr);
  EXPECT_TRUE(display_.dropped().contains(kClosedTile));
  EXPECT_TRUE(routing_.dropped().contains(kClosedTile));

  // Once the service answers again the data comes back whole, however the failures and the
  // drop interleaved.
  service_.reset();
  clock_ = kStart + 1801 + 61;
  ASSERT_TRUE(allAttemptedAt(kStart + 1801 + 61));
  EXPECT_NE(manager_->getFlowTileForDisplay(kClosedTile), nullptr);
  for (const TrafficTileEntry& known : probe_->knownTiles()) {
    EXPECT_EQ(known.timestamp, kStampA);
    EXPECT_EQ(known.refreshTime, kStart + 1801 + 61);
  }
}

}  // namespace
