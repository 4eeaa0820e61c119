// Freshness against a stand-in of the traffic service, on the manager's own threads with a
// clock of the test's: downloaded tiles are asked again after 300 s with the time stamp of
// the data held, the service's "unchanged" keeps the data fresh past 1800 s, a failure is
// retried a minute later, and a changed answer is published as new objects while readers
// keep the old ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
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
#include "tools/standin/ScriptedHttpServer.h"
#include "tools/trafficdata/FlowAnswerWriter.h"

namespace {

constexpr int32_t kStart = 1000000;

std::atomic<int> refreshedCalls{0};
void countRefreshed() {
  ++refreshedCalls;
}

// A flow answer with segment 3 of every Monaco road tile in one bucket.
standin::HttpScript flowAnswer(int32_t timestamp, uint8_t bucket) {
  std::vector<TrafficSegmentRecord> records;
  for (int32_t tile = 1; tile <= 5; ++tile) {
    TrafficSegmentRecord record;
    record.tileId = tile;
    record.segmentIndex = 3;
    record.speed = bucket == 0 ? 1 : 40;
    record.buckets = {bucket};
    records.push_back(record);
  }
  const std::vector<uint8_t> bytes = encodeFlowAnswer(timestamp, records).value();
  return standin::HttpScript::answer(200, std::string(bytes.begin(), bytes.end()));
}

uint8_t bucketOfSegment3(const TileTrafficInfo& tile) {
  SegmentSpeeds speeds;
  tile.exportSegmentSpeeds(speeds);
  const auto found = speeds.find(3 << 1);
  return found != speeds.end() && !found->second.buckets.empty() ? found->second.buckets.back()
                                                                 : 255;
}

class TrafficFreshnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!monaco_.available()) {
      GTEST_SKIP() << "the compiled Monaco map is missing";
    }
    ASSERT_TRUE(service_.start());
    service_.setDefaultScript(flowAnswer(1234, 3));
    ServerSettings::setTrafficHost("127.0.0.1:" + std::to_string(service_.port()));
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    MapAccess::createInstance(monaco_.parameters, 0);
    VXCallbackRegistry::instance().set(kTrafficInfoRefreshedSlot, &countRefreshed);
    manager_ = std::make_unique<TrafficManager>(
        nullptr, TrafficTiming{[this] { return clock_.load(); }, 0.0001});
    probe_ = std::make_unique<TrafficManagerProbe>(*manager_);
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
  int requestsFor(int32_t tile, int32_t level, int32_t timestamp) {
    const std::string path = "/Traffic/2.0/VxTraffic/" + std::to_string(MonacoMapCopy::kVersion) +
                             "/" + std::to_string(tile) + "/" + std::to_string(level) + "/" +
                             std::to_string(timestamp) + "/?";
    int count = 0;
    for (const standin::RawRequest& request : service_.requests()) {
      count += request.target().rfind(path, 0) == 0 ? 1 : 0;
    }
    return count;
  }

  MonacoMapCopy monaco_;
  standin::ScriptedHttpServer service_;
  std::atomic<int32_t> clock_{kStart};
  std::unique_ptr<TrafficManager> manager_;
  std::unique_ptr<TrafficManagerProbe> probe_;
};

TEST_F(TrafficFreshnessTest, UnchangedTilesStayFreshAndChangedOnesArePublishedAnew) {
  requestMonaco();
  ASSERT_TRUE(allAttemptedAt(kStart));
  ASSERT_EQ(probe_->requestedTiles().size(), 10u);
  for (int32_t tile = 1; tile <= 5; ++tile) {
    EXPECT_EQ(requestsFor(tile, 1, 0), 1);
    EXPECT_EQ(requestsFor(tile, 3, 0), 1);
  }
  EXPECT_EQ(refreshedCalls.load(), 10);
  const std::shared_ptr<const TileTrafficInfo> first = manager_->getFlowTileForDisplay(2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(bucketOfSegment3(*first), 3);

  // "Unchanged" answers, asked with the time stamp held, renew both times and keep the data.
  service_.setDefaultScript(standin::HttpScript::answer(200, "NO_UPDATE"));
  clock_ = kStart + 301;
  ASSERT_TRUE(allAttemptedAt(kStart + 301));
  EXPECT_EQ(requestsFor(2, 1, 1234), 1);
  // 2,000 s after the last changed answer the data is still held: the unchanged answer of
  // 301 s made it fresh again.
  clock_ = kStart + 2000;
  ASSERT_TRUE(allAttemptedAt(kStart + 2000));
  for (const TrafficTileEntry& known : probe_->knownTiles()) {
    EXPECT_EQ(known.refreshTime, kStart + 2000);
    EXPECT_EQ(known.timestamp, 1234);
  }
  EXPECT_EQ(manager_->getFlowTileForDisplay(2), first);
  EXPECT_EQ(refreshedCalls.load(), 10);

  // A failing service: the tile is due again 60 s after the failure, not before.
  service_.setDefaultScript(standin::HttpScript::answer(500, "down"));
  clock_ = kStart + 2301;
  ASSERT_TRUE(allAttemptedAt(kStart + 2301 - 240));
  clock_ = kStart + 2301 + 61;
  ASSERT_TRUE(allAttemptedAt(kStart + 2301 + 61 - 240));
  EXPECT_EQ(manager_->getFlowTileForDisplay(2), first);

  // Situation "b": the stretch is closed; a reader of the old tile keeps what it had.
  service_.setDefaultScript(flowAnswer(5678, 0));
  clock_ = kStart + 2301 + 61 + 301;
  ASSERT_TRUE(allAttemptedAt(kStart + 2301 + 61 + 301));
  const std::shared_ptr<const TileTrafficInfo> second = manager_->getFlowTileForDisplay(2);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(bucketOfSegment3(*second), 0);
  EXPECT_EQ(bucketOfSegment3(*first), 3);
  EXPECT_EQ(refreshedCalls.load(), 20);
}

}  // namespace
