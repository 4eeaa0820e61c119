// Live traffic in the routing graph through a recording traffic source: registration, the
// traffic bytes of updates, clean-ups and loads, and the incident copies.

#include <gtest/gtest.h>

#include <memory>
#include <shared_mutex>
#include <vector>

#include "tests/shared/vxcc/router/map/TrafficFixtures.h"

namespace {

using namespace traffic_fixtures;

// Each test packs kTile with kSegments segments whose word 3 starts as kWord, and installs a fresh
// RecordingTrafficSource through setRoutingTrafficSourceGetter. It then drives useLiveTraffic,
// stopUsingLiveTraffic, trafficUpdateCore, trafficCleanUp and later packs, checking word 3 and the
// incident queries. A flow key k writes segment k / 2: odd keys into bits 16–23, even keys into
// bits 24–31. TearDown stops traffic and clears the getter and source, so each test starts with
// none.
constexpr uint32_t kTile = 3;
constexpr uint32_t kSegments = 10;
constexpr uint32_t kWord = 0x1234;

// Static so that getInstalledSource, a plain function the getter can take, reaches the test's
// source.
std::shared_ptr<RecordingTrafficSource>& installedSource() {
  static std::shared_ptr<RecordingTrafficSource> source;
  return source;
}

std::shared_ptr<RoutingTrafficSource> getInstalledSource() {
  return installedSource();
}

class RoutingMapTrafficTest : public ::testing::Test {
 protected:
  void SetUp() override {
    map = &emptyMap(8);
    ASSERT_TRUE(pack(*map, kTile, kSegments, kWord));
    installSource();
  }
  void TearDown() override {
    map->stopUsingLiveTraffic();
    setRoutingTrafficSourceGetter(nullptr);
    installedSource().reset();
  }
  void installSource() {
    installedSource() = std::make_shared<RecordingTrafficSource>();
    setRoutingTrafficSourceGetter(&getInstalledSource);
  }
  RecordingTrafficSource& source() { return *installedSource(); }
  // Returns a copy, so before and after snapshots stay separate.
  std::vector<RoutingSegment> segmentsOf(uint32_t tileId) {
    return CRoutingMap::tables().tileSegments[tileId];
  }

  CRoutingMap* map = nullptr;
};

// A second useLiveTraffic must not register again, and stopping must unregister so a later use
// registers anew.
TEST_F(RoutingMapTrafficTest, LiveTrafficRegistersOnceAndUnregistersWhenStopped) {
  map->useLiveTraffic();
  map->useLiveTraffic();
  EXPECT_EQ(source().registrations, 1);
  EXPECT_EQ(source().observers, std::vector<TrafficObserver*>{map});

  map->stopUsingLiveTraffic();
  EXPECT_TRUE(source().observers.empty());
  map->useLiveTraffic();
  EXPECT_EQ(source().registrations, 2);
}

// With no getter at the first use, a later use after a source appears must still register.
TEST_F(RoutingMapTrafficTest, StartingBeforeTrafficIsOnDoesNotKeepTrafficOffForGood) {
  setRoutingTrafficSourceGetter(nullptr);
  map->useLiveTraffic();
  map->stopUsingLiveTraffic();

  installSource();
  map->useLiveTraffic();
  EXPECT_EQ(source().registrations, 1);
}

TEST_F(RoutingMapTrafficTest, UpdatesWriteEachDirectionsByteAndNothingElse) {
  const std::vector<RoutingSegment> before = segmentsOf(kTile);
  // Keys past the tile's segments, also past 4096 segments, write nowhere.
  source().flows[kTile] = flow({{15, 40}, {14, 55}, {kSegments * 2 + 1, 9}, {8193, 9}});
  map->useLiveTraffic();
  // Adds 100000 tile ids, the multiples of 7 from 0, most of them past any packed tile. kTile (3)
  // is no multiple of 7, so it is appended.
  std::vector<uint32_t> tiles(100000);
  for (uint32_t i = 0; i < tiles.size(); ++i)
    tiles[i] = i * 7;
  tiles.push_back(kTile);

  map->trafficUpdateCore(tiles);

  const std::vector<RoutingSegment> after = segmentsOf(kTile);
  // Keys 15 and 14 both reach segment 7 (15 / 2 = 14 / 2 = 7): 15 sets bits 16–23 to 40, and 14
  // sets bits 24–31 to 55.
  EXPECT_EQ(after[7].words[3], kWord | 40u << 16 | 55u << 24);
  for (uint32_t index = 0; index < kSegments; ++index) {
    // Every word other than 3 must stay as before.
    for (const int word : {0, 1, 2, 4, 5}) {
      EXPECT_EQ(after[index].words[word], before[index].words[word]) << index;
    }
    if (index != 7) {
      EXPECT_EQ(after[index].words[3], kWord) << index;
    }
  }

  // Only the direction of the later entry changes.
  source().flows[kTile] = flow({{15, 1}});
  map->trafficUpdateCore({kTile});
  EXPECT_EQ(trafficWord(kTile, 7), kWord | 1u << 16 | 55u << 24);

  source().flows[kTile] = flow({{14, 80}});
  // The clean-up clears key 14's byte (bits 24–31) and keeps key 15's.
  map->trafficCleanUp({kTile});
  EXPECT_EQ(trafficWord(kTile, 7), kWord | 1u << 16);
}

// Tile 5 is not packed when the update arrives, so nothing is written. Packing it later copies in
// the source's bytes: key 3 gives segment 1 bits 16–23 = 70, and key 2 gives bits 24–31 = 20.
TEST_F(RoutingMapTrafficTest, ATileLoadedLaterTakesItsBytesWhileASourceExists) {
  constexpr uint32_t kLater = 5;
  source().flows[kLater] = flow({{3, 70}, {2, 20}});
  source().flows[6] = flow({{3, 70}});
  map->useLiveTraffic();
  map->trafficUpdateCore({kLater});
  EXPECT_TRUE(segmentsOf(kLater).empty());

  // Live traffic needs not be in use for a load to take the bytes.
  map->stopUsingLiveTraffic();
  ASSERT_TRUE(pack(*map, kLater, 2, kWord));
  EXPECT_EQ(trafficWord(kLater, 1), kWord | 70u << 16 | 20u << 24);
  EXPECT_EQ(trafficWord(kLater, 0), kWord);

  // Once the getter is cleared, tile 6 packs with plain kWord despite its flow.
  setRoutingTrafficSourceGetter(nullptr);
  ASSERT_TRUE(pack(*map, 6, 2, kWord));
  EXPECT_EQ(trafficWord(6, 1), kWord);
}

// An update with no tiles still reads the incidents, and a later empty update clears all three
// answers once the source has emptied them.
TEST_F(RoutingMapTrafficTest, AnEmptyUpdateStillRefreshesTheIncidents) {
  auto info = std::make_shared<TileIncidentRoutingInfo>();
  info->entries.push_back({15, 2.0, 1});
  source().incidents[kTile] = info;
  source().segmentIncidents[kTile][15].push_back({1.5, 9});
  map->useLiveTraffic();

  map->trafficUpdateCore({});
  {
    // Incident queries are read under the shared side of the routing data lock.
    std::shared_lock read(CRoutingMap::routingDataLock());
    EXPECT_TRUE(map->useIncidents());
    EXPECT_TRUE(map->hasSegmentIncidents());
    // The directed id puts the tile above 13 bits: 3 << 13 | 15 = 24591.
    EXPECT_EQ(map->getIncidentValue(kTile << 13 | 15), 2.0);
  }

  source().incidents.clear();
  source().segmentIncidents.clear();
  map->trafficUpdateCore({});
  std::shared_lock read(CRoutingMap::routingDataLock());
  EXPECT_FALSE(map->useIncidents());
  EXPECT_FALSE(map->hasSegmentIncidents());
  EXPECT_EQ(map->getIncidentValue(kTile << 13 | 15), 0.0);
}

TEST_F(RoutingMapTrafficTest, AfterStoppingNothingChangesAndTheIncidentsStay) {
  auto info = std::make_shared<TileIncidentRoutingInfo>();
  info->entries.push_back({15, 2.0, 1});
  source().incidents[kTile] = info;
  source().flows[kTile] = flow({{15, 40}});
  map->useLiveTraffic();
  map->trafficUpdateCore({kTile});
  map->stopUsingLiveTraffic();

  source().flows[kTile] = flow({{15, 90}, {14, 90}});
  source().incidents.clear();
  map->trafficUpdateCore({kTile});
  map->trafficUpdateCore({});
  map->trafficCleanUp({kTile});

  // The word keeps the 40 written before stopping.
  EXPECT_EQ(trafficWord(kTile, 7), kWord | 40u << 16);
  std::shared_lock read(CRoutingMap::routingDataLock());
  EXPECT_TRUE(map->useIncidents());
  EXPECT_EQ(map->getIncidentValue(kTile << 13 | 15), 2.0);
}

TEST_F(RoutingMapTrafficTest, IncidentValueTakesEachIncidentOnceAndAClosureAtOnce) {
  auto info = std::make_shared<TileIncidentRoutingInfo>();
  info->entries = {
      {15, 2.0, 1}, {15, 3.5, 2},  {15, 9.0, 1},  // the later value of incident 1 is not read
      {14, 1.5, 3}, {14, -1.0, 4}, {14, 8.0, 5},  // a closure answers at once
      {12, 2.0, 6}, {12, -1.0, 6},                // the first value of incident 6 holds
      {11, 0.5, 7},
  };
  source().incidents[kTile] = info;
  map->useLiveTraffic();
  {
    std::shared_lock read(CRoutingMap::routingDataLock());
    EXPECT_EQ(map->getIncidentValue(kTile << 13 | 15), 0.0) << "no update taken yet";
  }
  map->trafficUpdateCore({});

  // Index 13 has no entry and tile 4 has no incidents, so both read 0.0.
  const struct {
    uint32_t directedId;
    double value;
  } cases[] = {
      {kTile << 13 | 15, 3.5}, {kTile << 13 | 14, -1.0}, {kTile << 13 | 12, 2.0},
      {kTile << 13 | 11, 0.5}, {kTile << 13 | 13, 0.0},  {4 << 13 | 15, 0.0},
  };
  std::shared_lock read(CRoutingMap::routingDataLock());
  for (const auto& c : cases) {
    EXPECT_EQ(map->getIncidentValue(c.directedId), c.value) << c.directedId;
  }
}

}  // namespace
