// The routing summary the demo prints of the compiled Monaco, against the routing map read in
// this process and the compile's own records. The routing map is one per process: this
// executable's is Monaco's.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/app/RunYonderpicks.h"
#include "tests/tools/mapc/MonacoManifest.h"

namespace {

using YonderpicksRoutingSummary = YonderpicksRunTest;

// The number printed after `label`; -1 when the label is missing.
int64_t countAfter(const std::string& text, const std::string& label) {
  // Reads the integer right after the label; stoll skips leading spaces and stops at the first
  // non-digit, so "Segments: 42\n" gives 42 for "Segments: ".
  const auto at = text.find(label);
  return at == std::string::npos ? -1 : std::stoll(text.substr(at + label.size()));
}

TEST_F(YonderpicksRoutingSummary, CountsWhatTheRouterReadsOfMonaco) {
  Json::Value manifest;
  ASSERT_TRUE(monaco_manifest::read(manifest));
  // The same maps folder the demo reads, so both counts describe one compiled Monaco.
  const std::filesystem::path maps = monaco_manifest::dataFolder() / "maps";
  const std::filesystem::path version = monaco_manifest::versionFolder(manifest);
  const auto finished = runYonderpicks({"--routing-summary", version.string()}, folder_);
  ASSERT_EQ(finished.status, 0) << finished.out << finished.err;
  const std::string& out = finished.out;

  // The graph as the routing map reads it with every level, and as the road tiles hold it.
  VXInitParameters parameters;
  parameters.dataPaths[0] = maps.string();
  MapVersionRegistry registry;
  MapAccess access(parameters, 0, registry);
  // The map loads with every level, matching the levels the summary counts; its tables() are
  // static and shared by the process.
  const auto map = CRoutingMap::createInstance(&access, 5, VxRouterInitParameters{});
  ASSERT_TRUE(map->loadFunctionalClasses());
  const RoutingGraphTables& tables = CRoutingMap::tables();
  std::vector<uint32_t> tileIds;
  std::vector<TileBox> boxes;
  std::vector<uint8_t> levels;
  // tileIds, boxes and levels come back side by side, one entry per road tile at any level up to
  // 5.
  access.getRoadsTree(0).queryWithBoxes({0, 0, 34000000, 34000000}, 5, tileIds, boxes, levels);
  std::map<uint8_t, int64_t> tilesPerLevel;
  uint64_t segments = 0;
  std::set<uint64_t> nodeKeys;
  // Nodes are counted as distinct codes: segment ends plus the first code of each point record in
  // both point tables, so a node shared by tiles counts once.
  for (std::size_t i = 0; i < tileIds.size(); ++i) {
    ++tilesPerLevel[levels[i]];
    const auto tile = access.getRoadTile(
        0, tileIds[i], 4,
        RoadTileDecodeOptions::kPointRecordsA | RoadTileDecodeOptions::kPointRecordsB);
    ASSERT_TRUE(tile) << tileIds[i];
    segments += tile->segments.size();
    for (const RoadSegment& segment : tile->segments) {
      nodeKeys.insert(segment.startCode);
      nodeKeys.insert(segment.endCode);
    }
    for (const auto* records : {&tile->pointRecordsA, &tile->pointRecordsB}) {
      for (const RoadPointRecord& record : *records)
        nodeKeys.insert(record.codes[0]);
    }
  }
  // Each level line must carry the number of tiles the query found at that level.
  for (const auto& [level, count] : tilesPerLevel) {
    EXPECT_EQ(countAfter(out, "  level " + std::to_string(level) + ": "), count) << out;
  }
  EXPECT_EQ(countAfter(out, "all levels: "), static_cast<int64_t>(tileIds.size())) << out;
  EXPECT_EQ(countAfter(out, "Segments: "), static_cast<int64_t>(segments)) << out;
  // The routing tables must agree with the raw tile decode on segments and nodes.
  EXPECT_EQ(tables.totalSegments, segments);
  EXPECT_EQ(countAfter(out, "Nodes: "), static_cast<int64_t>(nodeKeys.size())) << out;
  EXPECT_EQ(tables.nodes.size(), nodeKeys.size());
  EXPECT_EQ(countAfter(out, "medium lists: "), static_cast<int64_t>(tables.nodes.mediumCount()));
  EXPECT_EQ(countAfter(out, "big lists: "), static_cast<int64_t>(tables.nodes.bigCount()));

  // Every record the compile wrote, by kind, and the nodes they mark.
  std::map<std::string, int64_t> records;
  using Via = std::tuple<int64_t, int64_t, int64_t>;
  // Via positions go into sets, so several records at one node mark it once.
  std::set<Via> restrictionVias;
  std::set<Via> nodeCostVias;
  std::set<Via> bicycleVias;
  for (const Json::Value& record : manifest["routing"]["records"]) {
    // Only the low three bits give the kind; table A records are tallied by kind digit, every
    // other record under "B".
    const int kind = record["kind"].asInt() & 0x7;
    const bool tableA = record["table"].asString() == "A";
    const Via via{record["via"]["x"].asInt64(), record["via"]["y"].asInt64(),
                  record["via"]["key"].asInt64()};
    ++records[tableA ? std::to_string(kind) : "B"];
    (!tableA ? bicycleVias : kind == 3 ? nodeCostVias : restrictionVias).insert(via);
  }
  // Kinds 2, 1, 0 and 3 are printed as prohibited turns, mandatory turns, car barriers and node
  // costs.
  EXPECT_EQ(countAfter(out, "prohibited turns (no_*): "), records["2"]) << out;
  EXPECT_EQ(countAfter(out, "mandatory turns (only_*): "), records["1"]) << out;
  EXPECT_EQ(countAfter(out, "car barriers: "), records["0"]) << out;
  EXPECT_EQ(countAfter(out, "node costs (traffic signals): "), records["3"]) << out;
  EXPECT_EQ(countAfter(out, "Bicycle barrier records (table B): "), records["B"]) << out;
  EXPECT_GT(records["1"] + records["2"], 0) << "Monaco has turn restrictions";
  // countAfter reads the number after each label, so the count after "Marked nodes: " is the
  // restriction-or-barrier nodes, the one after that phrase the node-cost nodes, and the one after
  // " with a node cost, " the bicycle nodes.
  EXPECT_EQ(countAfter(out, "Marked nodes: "), static_cast<int64_t>(restrictionVias.size()));
  EXPECT_EQ(countAfter(out, " with a turn restriction or car barrier, "),
            static_cast<int64_t>(nodeCostVias.size()))
      << out;
  EXPECT_EQ(countAfter(out, " with a node cost, "), static_cast<int64_t>(bicycleVias.size()))
      << out;

  // Monaco's and France's roads, and the built bundle's routing files all read.
  std::map<std::string, uint64_t> perCountry;
  // Segments are attributed to countries through each segment's country byte indexing
  // countryCodes.
  for (const uint32_t tileId : tileIds) {
    for (const RoutingSegment& segment : tables.tileSegments[tileId])
      ++perCountry[tables.countryCodes[segment.countryByte()]];
  }
  // Monaco's roads plus those of France, its only neighbour, give exactly two countries.
  EXPECT_EQ(perCountry.size(), 2u);
  EXPECT_NE(out.find("Segments per country: FR " + std::to_string(perCountry["FR"]) + " MC " +
                     std::to_string(perCountry["MC"]) + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Speed profiles (v1/osm+): 2 read, the default for every country but MC\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Route-cost parameter files (v1/configFiles): 12 of 12 read\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("(v1/mapSpecificConfig/OSM.txt): all three read"), std::string::npos) << out;
}

}  // namespace
