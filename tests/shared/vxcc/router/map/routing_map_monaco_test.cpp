// The routing map over the compiled Monaco with every level read up front, as the track
// matcher creates it. The routing map is one per process: this executable's map is Monaco's.

#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"
#include "tests/tools/mapc/MonacoManifest.h"

namespace {

// One Monaco, built on the first call to monaco(), opens the compiled maps under YPK_DATA_DIR,
// creates the routing map with level 5 and calls loadFunctionalClasses. It then decodes every tile
// of the roads tree at router level kRouter with both point record tables. The tests compare the
// map's static tables with those decodes and with the compile's manifest: segment and node totals,
// the logged counts, node lists, routing records and node marks, roundabout headings, country
// bytes and slope classes. Each test first asserts that loading succeeded. kWorld is the box
// queried for the tile ids.
constexpr TileBox kWorld{0, 0, 34000000, 34000000};
// Passed to both getRoadTile and getElevationRaw.
constexpr uint8_t kRouter = 4;

// tiles[i] is the decode of tileIds[i]. loaded keeps loadFunctionalClasses's result so each test
// can assert it instead of the constructor failing.
struct Monaco {
  Monaco() {
    const char* dataDir = std::getenv("YPK_DATA_DIR");
    VXInitParameters parameters;
    // Here the data path is the maps folder itself, joined as a string with '/'.
    parameters.dataPaths[0] = std::string(dataDir == nullptr ? "" : dataDir) + "/maps";
    access = std::make_unique<MapAccess>(parameters, 102400, registry);
    map = CRoutingMap::createInstance(access.get(), 5, VxRouterInitParameters{});
    loaded = map->loadFunctionalClasses();
    std::vector<TileBox> boxes;
    std::vector<uint8_t> levels;
    access->getRoadsTree(0).queryWithBoxes(kWorld, 5, tileIds, boxes, levels);
    // A null decode is left in place and caught by the first test.
    for (uint32_t id : tileIds) {
      tiles.push_back(access->getRoadTile(
          0, id, kRouter,
          RoadTileDecodeOptions::kPointRecordsA | RoadTileDecodeOptions::kPointRecordsB));
    }
  }

  // Declared first, so the log is destroyed last, after the map.
  RouterLogFolder log;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
  std::shared_ptr<CRoutingMap> map;
  bool loaded = false;
  std::vector<uint32_t> tileIds;
  std::vector<std::shared_ptr<RoadTile>> tiles;
};

// Built once per process on first call and kept until exit, matching the single routing map per
// process.
Monaco& monaco() {
  static Monaco instance;
  return instance;
}

RoutingGraphTables& tables() {
  return CRoutingMap::tables();
}

// Sums the decoded segments and collects distinct node keys from segment ends and from the first
// code of every point record. The tables' totals must match, and the log must contain a summary
// built from the same numbers.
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
  // The expected line is "MAP SEGMENTS: <n> MAP NODES <m> small <a> big <b>", with the medium and
  // big counts taken from the node table itself.
  const std::string counts = "MAP SEGMENTS: " + std::to_string(segments) + " MAP NODES " +
                             std::to_string(keys.size()) + " small " +
                             std::to_string(tables().nodes.mediumCount()) + " big " +
                             std::to_string(tables().nodes.bigCount());
  EXPECT_NE(log.find(counts), std::string::npos) << log;
  // Once all levels are in, tiles are already loaded.
  EXPECT_TRUE(monaco().map->loadTile(monaco().tileIds[0], {}));
  // The repeated load must not add segments.
  EXPECT_EQ(tables().totalSegments, segments);
}

// The directed ids at a segment's start node must include its start side, and those at its end
// node its end side.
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

// The tiles holding a segment between two nodes, by the pair of node keys in either order.
std::map<std::pair<uint64_t, uint64_t>, std::set<uint32_t>> tilesOfNodePairs() {
  // std::minmax makes a segment from a to b and one from b to a share an entry; the set gathers
  // every tile holding such a segment.
  std::map<std::pair<uint64_t, uint64_t>, std::set<uint32_t>> tiles;
  for (const uint32_t tileId : monaco().tileIds) {
    for (const RoutingSegment& segment : tables().tileSegments[tileId]) {
      const uint64_t start = tables().nodes.key(segment.startNode());
      const uint64_t end = tables().nodes.key(segment.endNode());
      tiles[std::minmax(start, end)].insert(tileId);
    }
  }
  return tiles;
}

// A record matches when its first code is the via key and its first two bytes are the kind and
// class.
bool sameRecord(const RoadPointRecord& record, uint64_t via, uint8_t kind, uint8_t classByte) {
  return record.codes[0] == via && record.bytes[0] == kind && record.bytes[1] == classByte;
}

// Every record the compile lists is in each of its tiles, marks its via node with its kind
// and, for a turn restriction, sits in the tiles of both its from and its to segment, since
// a backward search scans the records of the to segment's tile.
TEST(RoutingMapMonacoTest, EveryRoutingRecordOfTheCompileMarksItsViaNodeInTheTilesOfItsSegments) {
  ASSERT_TRUE(monaco().loaded);
  Json::Value manifest;
  ASSERT_TRUE(monaco_manifest::read(manifest));
  const Json::Value& records = manifest["routing"]["records"];
  // Maps each node key back to its index so the via key can be looked up.
  std::unordered_map<uint64_t, uint32_t> nodeOfKey;
  for (uint32_t n = 0; n < tables().nodes.size(); ++n)
    nodeOfKey.emplace(tables().nodes.key(n), n);
  const auto segmentTiles = tilesOfNodePairs();

  std::map<RoutingNodeMark, int> marked;
  int turnRestrictions = 0;
  for (const Json::Value& entry : records) {
    const bool tableB = entry["table"].asString() == "B";
    const auto kind = static_cast<uint8_t>(entry["kind"].asUInt());
    const auto classByte = static_cast<uint8_t>(entry["class"].asUInt());
    const Json::Value& via = entry["via"];
    // The position code is shifted left two bits and takes the manifest's key in the low two, e.g.
    // key 5 adds 5 & 3 = 1.
    const uint64_t viaKey =
        positionCode(via["x"].asInt(), via["y"].asInt()) << 2 | (via["key"].asUInt() & 3);
    const std::string what = entry.toStyledString();

    // The record as the routing map took it over from each of its tiles.
    std::set<uint32_t> tiles;
    // held ends as the match in the last listed tile; its codes 1 and 2 serve below as the far
    // nodes of the two segments.
    const RoadPointRecord* held = nullptr;
    for (const Json::Value& tile : entry["tiles"]) {
      const uint32_t tileId = tile.asUInt();
      tiles.insert(tileId);
      ASSERT_LE(tileId, tables().tileCount) << what;
      // Table B records are looked up in bicycleBarriers, the others in restrictions.
      const auto& table = tableB ? tables().bicycleBarriers[tileId] : tables().restrictions[tileId];
      const auto found = std::find_if(table.begin(), table.end(), [&](const RoadPointRecord& r) {
        return sameRecord(r, viaKey, kind, classByte);
      });
      ASSERT_NE(found, table.end()) << tileId << what;
      held = &*found;
    }
    ASSERT_NE(held, nullptr) << what;

    // A kind whose low three bits are 3 marks a node cost: kind 11 (0b1011) gives 11 & 7 = 3. Any
    // other kind in table A marks a restriction.
    const RoutingNodeMark mark = tableB            ? RoutingNodeMark::kBicycleBarrier
                                 : (kind & 7) == 3 ? RoutingNodeMark::kNodeCost
                                                   : RoutingNodeMark::kRestriction;
    const auto node = nodeOfKey.find(viaKey);
    ASSERT_NE(node, nodeOfKey.end()) << what;
    EXPECT_NE(tables().nodes.mark(node->second, mark), 0) << what;
    ++marked[mark];

    // Each far node must form a segment with the via node that shares a tile with the record. All
    // the record's tiles must also lie in the union of both segments' tiles.
    if (entry.isMember("relation")) {
      ++turnRestrictions;
      std::set<uint32_t> segmentsThere;
      for (const uint64_t far : {held->codes[1], held->codes[2]}) {
        const auto found = segmentTiles.find(std::minmax(viaKey, far));
        ASSERT_NE(found, segmentTiles.end()) << what;
        std::set<uint32_t> shared;
        std::set_intersection(found->second.begin(), found->second.end(), tiles.begin(),
                              tiles.end(), std::inserter(shared, shared.end()));
        EXPECT_FALSE(shared.empty()) << what;
        segmentsThere.insert(found->second.begin(), found->second.end());
      }
      EXPECT_TRUE(
          std::includes(segmentsThere.begin(), segmentsThere.end(), tiles.begin(), tiles.end()))
          << what;
    }
  }
  // Monaco has turn restrictions, traffic signals and barriers: every mark is tried.
  EXPECT_GT(turnRestrictions, 0);
  EXPECT_GT(marked[RoutingNodeMark::kRestriction], 0);
  EXPECT_GT(marked[RoutingNodeMark::kNodeCost], 0);
  EXPECT_GT(marked[RoutingNodeMark::kBicycleBarrier], 0);
}

// The compile marks junction=roundabout with attribute flag bit 1, the bit whose roads the
// routing map keeps without headings.
TEST(RoutingMapMonacoTest, RoundaboutsHaveNoHeadings) {
  ASSERT_TRUE(monaco().loaded);
  // Each segment's road type indexes this table; a type without flag 0x2 is skipped.
  const RoadAttributeTable attributes = monaco().access->getAttributes(0);
  int roundabouts = 0;
  for (const uint32_t tileId : monaco().tileIds) {
    for (const RoutingSegment& segment : tables().tileSegments[tileId]) {
      if ((attributes.flags(segment.roadType()) & 0x2) == 0)
        continue;
      ++roundabouts;
      EXPECT_EQ(segment.startHeading(), RoutingSegment::kNoHeading) << tileId;
      EXPECT_EQ(segment.endHeading(), RoutingSegment::kNoHeading) << tileId;
    }
  }
  EXPECT_GT(roundabouts, 0);
}

TEST(RoutingMapMonacoTest, MonacoAndFranceKeepRightAndHaveNoMeasuredSpeeds) {
  ASSERT_TRUE(monaco().loaded);
  // Without the map's switches only the six countries with measured speeds have them.
  std::set<std::string> measured;
  // countryCodes and osmPlusSpeedCountries share an index, so each flagged index names a code.
  for (std::size_t n = 0; n < tables().osmPlusSpeedCountries.size(); ++n) {
    if (tables().osmPlusSpeedCountries[n])
      measured.insert(tables().countryCodes[n]);
  }
  EXPECT_EQ(measured, (std::set<std::string>{"AT", "CH", "DE", "DK", "GB", "NL"}));
  // The seen set must equal this one, so every segment carries one of these two numbers and both
  // occur.
  const std::set<uint8_t> expected = {static_cast<uint8_t>(CountryCodeTable::numberOf("MC")),
                                      static_cast<uint8_t>(CountryCodeTable::numberOf("FR"))};
  std::set<uint8_t> seen;
  for (const uint32_t tileId : monaco().tileIds) {
    for (const RoutingSegment& segment : tables().tileSegments[tileId]) {
      // No segment may be marked left-hand traffic.
      EXPECT_FALSE(segment.leftHandTraffic());
      seen.insert(segment.countryByte());
    }
  }
  EXPECT_EQ(seen, expected);
}

// computeTileSlopes runs on each tile before its segments are read. The expected class is the
// percent slope clamped to ±15, plus 15, so it lies in 0..30 with 15 meaning flat.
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
        // The node key drops its low two bits before deinterleaving into x and y.
        BitDeinterleaveTables::deinterleave(tables().nodes.key(nodes[end]) >> 2, x[end], y[end]);
        height[end] = elevation.getElevationRaw(x[end], y[end], ElevationManager::kQueryLevel,
                                                kRouter, false);
      }
      // Metres per unit come from the end node's y and scale the segment length. For example, a 10
      // m rise over 200 m gives 5 percent and class 20, while 40 m over 100 m clamps to 15 and
      // gives class 30.
      const double perUnit =
          std::cos(std::atan(std::sinh((16777216.0 - y[1]) * 1.8725352e-7))) * 4.004e7 / 33554432.0;
      const double percent = (height[1] - height[0]) * 100.0 / (perUnit * segment.length());
      const uint32_t slopeClass = segment.slopeClass();
      ASSERT_LE(slopeClass, 30u);
      // A difference of at most 5 m must give class 15 whatever the length.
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
