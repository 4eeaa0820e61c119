// Display and navigation requests over Monaco's road tiles, the queue they fill, the
// producer's freshness rules and the failed download's retry time, one step at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/traffic/TrafficRequests.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/traffic/TrafficManagerProbe.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int32_t kNow = 100000;
// Monaco's road tiles, one per road level, each meeting the whole extract.
const std::vector<int32_t> kMonacoTiles = {1, 2, 3, 4, 5};

// Every pair of the given kinds for each Monaco tile, in the requested order.
std::vector<TrafficPair> monacoPairs(const std::vector<int32_t>& kinds) {
  std::vector<TrafficPair> pairs;
  for (int32_t tile : kMonacoTiles) {
    for (int32_t fc : kinds) {
      pairs.emplace_back(fc, tile);
    }
  }
  return pairs;
}

// A manager over the scratch copy of Monaco with a fixed clock and no pauses; no thread
// runs until a test switches a mode.
class TrafficRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!monaco_.available()) {
      GTEST_SKIP() << "the compiled Monaco map is missing";
    }
    MapAccess::createInstance(monaco_.parameters, 0);
    manager_ = std::make_unique<TrafficManager>(
        nullptr, TrafficTiming{[this] { return clock_.load(); }, 0.0});
    probe_ = std::make_unique<TrafficManagerProbe>(*manager_);
  }

  void requestMonaco(float zoom) {
    const TileBox box = MonacoMapCopy::box();
    manager_->requestTrafficForDisplay(box.x0, box.y0, box.x1, box.y1, zoom);
  }

  MonacoMapCopy monaco_;
  std::atomic<int32_t> clock_{kNow};
  std::unique_ptr<TrafficManager> manager_;
  std::unique_ptr<TrafficManagerProbe> probe_;
};

TEST(NavigationRectTest, EveryFinitePositionGivesARectangleInsideTheWorld) {
  struct Case {
    const char* name;
    double longitude;
    double latitude;
  };
  for (const Case& c :
       {Case{"Monaco", 7.42, 43.73}, Case{"north pole", 0.0, 90.0}, Case{"south pole", 10.0, -90.0},
        Case{"longitude 540", 540.0, 43.73}, Case{"longitude -540", -540.0, 0.0}}) {
    SCOPED_TRACE(c.name);
    const std::optional<TileBox> box = navigationRect(c.longitude, c.latitude, 100000.0);
    ASSERT_TRUE(box.has_value());
    EXPECT_LE(0, box->x0);
    EXPECT_LE(box->x0, box->x1);
    EXPECT_LE(box->x1, kMercatorWorldSize);
    EXPECT_LT(box->y0, box->y1);
  }
  // 100 km around Monaco: 0.9013° of latitude (polar radius) each way, 1.2432° of
  // longitude (equatorial radius at 43.73°).
  const TileBox monaco = *navigationRect(7.42, 43.73, 100000.0);
  const vec2<double> northWest = gpsToMercator(7.42 - 1.2432, 43.73 + 0.9013);
  const vec2<double> southEast = gpsToMercator(7.42 + 1.2432, 43.73 - 0.9013);
  EXPECT_NEAR(monaco.x0, northWest.x, 8.0);
  EXPECT_NEAR(monaco.y0, northWest.y, 8.0);
  EXPECT_NEAR(monaco.x1, southEast.x, 8.0);
  EXPECT_NEAR(monaco.y1, southEast.y, 8.0);
  // At a pole the longitude band covers the world instead of dividing by zero.
  const TileBox pole = *navigationRect(0.0, 90.0, 100000.0);
  EXPECT_EQ(pole.x0, 0);
  EXPECT_EQ(pole.x1, kMercatorWorldSize);

  for (const auto& [longitude, latitude, radius] :
       {std::tuple{kNaN, 43.0, 1.0}, std::tuple{7.0, kNaN, 1.0}, std::tuple{kInfinity, 0.0, 1.0},
        std::tuple{0.0, -kInfinity, 1.0}, std::tuple{7.0, 43.0, kNaN}}) {
    EXPECT_FALSE(navigationRect(longitude, latitude, radius).has_value());
  }
}

TEST_F(TrafficRequestsTest, DisplayRequestsFollowTheZoomThresholds) {
  probe_->enable(true, true);
  struct Step {
    const char* name;
    float zoom;
    std::vector<TrafficPair> requested;
  };
  const std::vector<TrafficPair> major = monacoPairs({0});
  const std::vector<TrafficPair> everything = monacoPairs({0, 1, 2});
  for (const Step& step :
       {Step{"below the FC1 threshold nothing", 5.0f, {}}, Step{"major roads from 6", 10.5f, major},
        Step{"minor roads and incidents from 11", 11.0f, everything},
        Step{"a zoom that is no number keeps them", NAN, everything},
        Step{"so does a zoom below the threshold", 3.0f, everything},
        Step{"back to major roads", 10.5f, major}}) {
    SCOPED_TRACE(step.name);
    requestMonaco(step.zoom);
    EXPECT_EQ(pairsOf(probe_->requestedTiles()), step.requested);
  }
  // Queued once each, in the order they were first asked for; none stays that is no longer
  // requested.
  EXPECT_EQ(pairsOf(probe_->downloadQueue()), major);

  probe_->enable(true, false);
  requestMonaco(12.0f);
  EXPECT_EQ(pairsOf(probe_->requestedTiles()), monacoPairs({0, 1}));
}

TEST_F(TrafficRequestsTest, RectanglesOfAnyShapeAskOnlyTilesTheyMeet) {
  probe_->enable(true, false);
  manager_->requestTrafficForDisplay(0, 0, kMercatorWorldSize, kMercatorWorldSize, 10.0f);
  EXPECT_EQ(pairsOf(probe_->requestedTiles()), monacoPairs({0}));
  const TileBox box = MonacoMapCopy::box();
  manager_->requestTrafficForDisplay(box.x1, box.y1, box.x0, box.y0, 10.0f);
  for (const TrafficPair& pair : pairsOf(probe_->requestedTiles())) {
    EXPECT_EQ(pair.first, 0);
  }
  manager_->requestTrafficForDisplay(0, 0, 10, 10, 10.0f);
  EXPECT_TRUE(probe_->requestedTiles().empty());
  EXPECT_TRUE(probe_->downloadQueue().empty());
}

TEST_F(TrafficRequestsTest, OnlyNewlyRequestedTilesThatAreNotFreshAreQueued) {
  probe_->enable(true, false);
  TrafficTileEntry fresh = trafficEntry(0, 1);
  fresh.downloadTime = kNow - 200;
  TrafficTileEntry expired = trafficEntry(0, 2);
  expired.downloadTime = kNow - 301;
  expired.timestamp = 77;
  probe_->setKnownTiles({fresh, expired});
  probe_->setCurrentDownload(trafficEntry(0, 3));

  requestMonaco(10.0f);
  const std::vector<TrafficTileEntry> queue = probe_->downloadQueue();
  EXPECT_EQ(pairsOf(queue), (std::vector<TrafficPair>{{0, 2}, {0, 4}, {0, 5}}));
  // The expired tile is asked with the time stamp of the data held.
  EXPECT_EQ(queue[0].timestamp, 77);
  EXPECT_EQ(queue[1].timestamp, 0);

  probe_->setCurrentDownload(TrafficTileEntry{});
  requestMonaco(10.0f);
  EXPECT_EQ(pairsOf(probe_->downloadQueue()), pairsOf(queue));
}

TEST_F(TrafficRequestsTest, NavigationRequestsAskEveryKindAroundThePosition) {
  // Navigation asks whatever kinds are on.
  manager_->requestTrafficForNavigation(7.42, 43.73);
  const std::vector<TrafficPair> all = monacoPairs({0, 1, 2});
  EXPECT_EQ(pairsOf(probe_->requestedTiles()), all);

  for (const auto& [longitude, latitude] :
       {std::pair{kNaN, 43.73}, std::pair{7.42, kNaN}, std::pair{kInfinity, 43.73}}) {
    manager_->requestTrafficForNavigation(longitude, latitude);
    EXPECT_EQ(pairsOf(probe_->requestedTiles()), all);
  }
  for (const auto& [longitude, latitude] : {std::pair{7.42, 90.0}, std::pair{540.0, 43.73}}) {
    manager_->requestTrafficForNavigation(7.42, 43.73);
    manager_->requestTrafficForNavigation(longitude, latitude);
    EXPECT_TRUE(probe_->requestedTiles().empty());
  }

  // Display and navigation requests are merged; each clear takes back its own.
  probe_->enable(true, false);
  manager_->requestTrafficForNavigation(7.42, 43.73);
  requestMonaco(10.0f);
  EXPECT_EQ(pairsOf(probe_->requestedTiles()), all);
  manager_->clearTrafficRequestNavigation();
  EXPECT_EQ(pairsOf(probe_->requestedTiles()), monacoPairs({0}));
  manager_->clearTrafficRequestDisplay();
  EXPECT_TRUE(probe_->requestedTiles().empty());

  // The outside provider's state asks nothing.
  probe_->enterProviderState();
  manager_->requestTrafficForNavigation(7.42, 43.73);
  requestMonaco(12.0f);
  EXPECT_TRUE(probe_->requestedTiles().empty());
}

TEST_F(TrafficRequestsTest, TheProducerQueuesTilesDueByTheirLastDownload) {
  probe_->enable(true, false);
  requestMonaco(10.0f);
  probe_->clearDownloadQueue();
  // Tile 1 was downloaded 300 s ago, tile 2 301 s ago; tile 3 failed 59 s ago and tile 4
  // 61 s ago (a failure dates the download 240 s back); tile 5 has no known entry.
  std::vector<TrafficTileEntry> known;
  for (const auto& [tile, downloadTime] :
       {std::pair{1, kNow - 300}, std::pair{2, kNow - 301}, std::pair{3, kNow - 59 - 240},
        std::pair{4, kNow - 61 - 240}}) {
    TrafficTileEntry entry = trafficEntry(0, tile);
    entry.downloadTime = downloadTime;
    known.push_back(entry);
  }
  probe_->setKnownTiles(known);

  probe_->producerPass();
  EXPECT_EQ(pairsOf(probe_->downloadQueue()), (std::vector<TrafficPair>{{0, 2}, {0, 4}, {0, 5}}));

  // A requested tile without a known entry waits while its kind is off, and while an outside
  // provider's traffic replaces the service's.
  for (bool provider : {false, true}) {
    probe_->clearDownloadQueue();
    probe_->enable(provider, !provider);
    if (provider) {
      probe_->enterProviderState();
    }
    probe_->producerPass();
    EXPECT_EQ(pairsOf(probe_->downloadQueue()), (std::vector<TrafficPair>{{0, 2}, {0, 4}}));
  }
}

int refreshedCalls = 0;
void countRefreshed() {
  ++refreshedCalls;
}

TEST_F(TrafficRequestsTest, AFailedDownloadIsDueAgainAMinuteLaterAndRefreshesNothing) {
  VXCallbackRegistry::instance().set(kTrafficInfoRefreshedSlot, &countRefreshed);
  probe_->enable(true, true);
  TrafficTileEntry earlier = trafficEntry(0, 2);
  earlier.downloadTime = kNow - 1000;
  earlier.refreshTime = kNow - 1000;
  earlier.timestamp = 5;
  probe_->setKnownTiles({earlier});

  // No traffic service is configured, so no address exists and every download fails.
  for (const TrafficTileEntry& request :
       {trafficEntry(0, 1), trafficEntry(0, 2), trafficEntry(1, 1), trafficEntry(2, 1)}) {
    std::vector<uint32_t> changed;
    EXPECT_NE(manager_->downloadTile(request, changed), 0);
    EXPECT_TRUE(changed.empty());
  }
  std::vector<uint32_t> changed;
  EXPECT_EQ(manager_->downloadTile(trafficEntry(7, 1), changed), 4);

  const std::vector<TrafficTileEntry> known = probe_->knownTiles();
  EXPECT_EQ(pairsOf(known), (std::vector<TrafficPair>{{0, 2}, {0, 1}, {1, 1}, {2, 1}}));
  for (const TrafficTileEntry& entry : known) {
    EXPECT_EQ(entry.downloadTime, kNow - 240);
  }
  // The data held before stays as fresh as it was.
  EXPECT_EQ(known[0].refreshTime, kNow - 1000);
  EXPECT_EQ(known[0].timestamp, 5);
  EXPECT_EQ(refreshedCalls, 0);

  requestMonaco(12.0f);
  probe_->clearDownloadQueue();
  clock_ = kNow + 59;
  probe_->producerPass();
  const std::vector<TrafficTileEntry> early = probe_->downloadQueue();
  EXPECT_TRUE(std::none_of(early.begin(), early.end(),
                           [](const TrafficTileEntry& entry) { return entry.tileId == 1; }));
  probe_->clearDownloadQueue();
  clock_ = kNow + 61;
  probe_->producerPass();
  const std::vector<TrafficPair> queued = pairsOf(probe_->downloadQueue());
  for (const TrafficPair& pair : {TrafficPair{0, 1}, TrafficPair{1, 1}, TrafficPair{2, 1}}) {
    EXPECT_NE(std::find(queued.begin(), queued.end(), pair), queued.end());
  }
}

}  // namespace
