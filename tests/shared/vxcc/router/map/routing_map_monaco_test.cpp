// The routing map over the compiled Monaco with every level read up front, as the track
// matcher creates it. The routing map is one per process: this executable's map is Monaco's.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"

namespace {

constexpr TileBox kWorld{0, 0, 34000000, 34000000};
constexpr uint8_t kRouter = 4;

struct Monaco {
  Monaco() {
    const char* dataDir = std::getenv("YPK_DATA_DIR");
    VXInitParameters parameters;
    parameters.dataPaths[0] = std::string(dataDir == nullptr ? "" : dataDir) + "/maps";
    access = std::make_unique<MapAccess>(parameters, 102400, registry);
    map = CRoutingMap::createInstance(access.get(), 5, VxRouterInitParameters{});
    loaded = map->loadFunctionalClasses();
    std::vector<TileBox> boxes;
    std::vector<uint8_t> levels;
    access->getRoadsTree(0).queryWithBoxes(kWorld, 5, tileIds, boxes, levels);
    for (uint32_t id : tileIds) {
      tiles.push_back(access->getRoadTile(
          0, id, kRouter,
          RoadTileDecodeOptions::kPointRecordsA | RoadTileDecodeOptions::kPointRecordsB));
    }
  }

  RouterLogFolder log;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
  std::shared_ptr<CRoutingMap> map;
  bool loaded = false;
  std::vector<uint32_t> tileIds;
  std::vector<std::shared_ptr<RoadTile>> tiles;
};

Monaco& monaco() {
  static Monaco instance;
  return instance;
}

RoutingGraphTables& tables() {
  return CRoutingMap::tables();
}

TEST(RoutingMapMonacoTest, EveryLevelIsReadWithEverySegmentAndNode) {
  ASSERT_TRUE(monaco().loaded);
  ASSERT_FALSE(monaco().tileIds.empty());
  uint64_t segments = 0;
  std::set<uint64_t> keys;
  for (std::size_t i = 0; i < monaco().tileIds.size(); ++i) {
    ASSERT_TRUE(monaco().tiles[i]) << monaco().tileIds[i];
    EXPECT_TRUE(tables().isLoaded(monaco().tileIds[i]));
    segments += monaco().tiles[i]->segments.size();
    for (const RoadSegment& segment : monaco().tiles[i]->segments) {
      keys.insert(segment.startCode);
      keys.insert(segment.endCode);
    }
    // Restriction and barrier nodes that no segment meets are nodes too.
    for (const RoadPointRecord& record : monaco().tiles[i]->pointRecordsA)
      keys.insert(record.codes[0]);
    for (const RoadPointRecord& record : monaco().tiles[i]->pointRecordsB)
      keys.insert(record.codes[0]);
  }
  EXPECT_EQ(tables().totalSegments, segments);
  EXPECT_EQ(tables().nodes.size(), keys.size());

  const std::string log = monaco().log.text();
  EXPECT_NE(log.find("All FCs were read"), std::string::npos) << log;
  const std::string counts = "MAP SEGMENTS: " + std::to_string(segments) + " MAP NODES " +
                             std::to_string(keys.size()) + " small " +
                             std::to_string(tables().nodes.mediumCount()) + " big " +
                             std::to_string(tables().nodes.bigCount());
  EXPECT_NE(log.find(counts), std::string::npos) << log;
  // Once all levels are in, tiles are already loaded.
  EXPECT_TRUE(monaco().map->loadTile(monaco().tileIds[0], {}));
  EXPECT_EQ(tables().totalSegments, segments);
}

TEST(RoutingMapMonacoTest, EveryNodeListsTheSegmentsMeetingThere) {
  ASSERT_TRUE(monaco().loaded);
  for (const uint32_t tileId : monaco().tileIds) {
    const std::vector<RoutingSegment>& segments = tables().tileSegments[tileId];
    for (uint32_t index = 0; index < segments.size(); ++index) {
      const uint32_t id = RoutingSegmentId::segmentId(tileId, index);
      const auto atStart = tables().nodes.directedIds(segments[index].startNode());
      const auto atEnd = tables().nodes.directedIds(segments[index].endNode());
      EXPECT_NE(std::find(atStart.begin(), atStart.end(), RoutingSegmentId::startSide(id)),
                atStart.end());
      EXPECT_NE(std::find(atEnd.begin(), atEnd.end(), RoutingSegmentId::endSide(id)), atEnd.end());
    }
  }
}

TEST(RoutingMapMonacoTest, MonacoAndFranceKeepRightAndHaveNoMeasuredSpeeds) {
  ASSERT_TRUE(monaco().loaded);
  // Without the map's switches only the six countries with measured speeds have them.
  std::set<std::string> measured;
  for (std::size_t n = 0; n < tables().osmPlusSpeedCountries.size(); ++n) {
    if (tables().osmPlusSpeedCountries[n])
      measured.insert(tables().countryCodes[n]);
  }
  EXPECT_EQ(measured, (std::set<std::string>{"AT", "CH", "DE", "DK", "GB", "NL"}));
  const std::set<uint8_t> expected = {static_cast<uint8_t>(CountryCodeTable::numberOf("MC")),
                                      static_cast<uint8_t>(CountryCodeTable::numberOf("FR"))};
  std::set<uint8_t> seen;
  for (const uint32_t tileId : monaco().tileIds) {
    for (const RoutingSegment& segment : tables().tileSegments[tileId]) {
      EXPECT_FALSE(segment.leftHandTraffic());
      seen.insert(segment.countryByte());
    }
  }
  EXPECT_EQ(seen, expected);
}

TEST(RoutingMapMonacoTest, SlopeClassesFollowTheHeightsAtTheEndNodes) {
  ASSERT_TRUE(monaco().loaded);
  ElevationManager& elevation = monaco().access->elevationManager();
  int steep = 0;
  for (const uint32_t tileId : monaco().tileIds) {
    monaco().map->computeTileSlopes(tileId, false);
    EXPECT_TRUE(tables().slopesComplete[tileId]) << tileId;
    for (const RoutingSegment& segment : tables().tileSegments[tileId]) {
      int32_t x[2];
      int32_t y[2];
      float height[2];
      const uint32_t nodes[2] = {segment.startNode(), segment.endNode()};
      for (int end = 0; end < 2; ++end) {
        BitDeinterleaveTables::deinterleave(tables().nodes.key(nodes[end]) >> 2, x[end], y[end]);
        height[end] = elevation.getElevationRaw(x[end], y[end], ElevationManager::kQueryLevel,
                                                kRouter, false);
      }
      const double perUnit =
          std::cos(std::atan(std::sinh((16777216.0 - y[1]) * 1.8725352e-7))) * 4.004e7 / 33554432.0;
      const double percent = (height[1] - height[0]) * 100.0 / (perUnit * segment.length());
      const uint32_t slopeClass = segment.slopeClass();
      ASSERT_LE(slopeClass, 30u);
      if (std::fabs(height[1] - height[0]) <= 5.0f) {
        EXPECT_EQ(slopeClass, 15u);
      } else {
        // The metres per unit are taken at a latitude at most 10,000 units away.
        EXPECT_NEAR(static_cast<double>(slopeClass), std::clamp(percent, -15.0, 15.0) + 15.0, 1.0);
        steep += slopeClass != 15;
      }
    }
  }
  // Monaco is steep: a test whose heights were all missing or flat would prove nothing.
  EXPECT_GT(steep, 0);
}

}  // namespace
