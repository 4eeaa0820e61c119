// The elevation grid from hand-made features: spot heights, the sea and the weighting
// between them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "tools/mapc/compile/ElevationGrid.h"
#include "tools/mapc/compile/WorkerThreads.h"

namespace {

using mapc::ElevationGrid;
using mapc::MapFeatures;
using mapc::OsmLocation;

// Tests mapc's ElevationGrid directly on in-memory MapFeatures, without running the compiler. Each
// test builds nodes, coast ways and areas, constructs a grid, and reads heights per 64-unit sample
// through heightAt or per tile through tileSteps. The dropped map given to the constructor
// collects counts of rejected ele values. parseSpotHeight and elevationTilesOver are checked on
// their own. The helper at turns degrees into the 1e-7-degree integers OsmLocation holds, rounding
// to the nearest integer.
OsmLocation at(double lon, double lat) {
  return {static_cast<int32_t>(std::lround(lon * 1e7)),
          static_cast<int32_t>(std::lround(lat * 1e7))};
}

void addSpot(MapFeatures& features, int64_t id, OsmLocation location, const char* ele) {
  mapc::MapNode node{id, location, {}};
  // The name is "P" followed by the id, so tests can tell spot heights apart by name.
  node.tags.entries = {{"natural", "peak"}, {"ele", ele}, {"name", "P" + std::to_string(id)}};
  features.nodes.push_back(node);
}

TEST(ElevationGridTest, SpotHeightValues) {
  // Accepted values are a plain or decimal number, optionally followed by "m" with or without a
  // space, from -500 to 9000 inclusive. Feet, ranges, a leading space, hex, exponents and
  // non-finite values are all refused.
  const struct {
    const char* ele;
    bool valid;
    double metres;
  } cases[] = {
      {"688", true, 688},    {"134.85", true, 134.85}, {"550 m", true, 550}, {"550m", true, 550},
      {"-500", true, -500},  {"9000", true, 9000},     {"-501", false, 0},   {"9000.5", false, 0},
      {"", false, 0},        {"m", false, 0},          {"688 ft", false, 0}, {"~700", false, 0},
      {"700;710", false, 0}, {"nan", false, 0},        {"inf", false, 0},    {"0x10", false, 0},
      {" 12", false, 0},     {"1e9", false, 0},
  };
  for (const auto& c : cases) {
    // Starting from -1 makes a valid case that left metres untouched show up as a failure.
    double metres = -1;
    EXPECT_EQ(mapc::parseSpotHeight(c.ele, metres), c.valid) << c.ele;
    if (c.valid) {
      EXPECT_DOUBLE_EQ(metres, c.metres) << c.ele;
    }
  }
}

TEST(ElevationGridTest, NearestSamplesTakeTheirSpotHeightsAndTheRestIsWeighted) {
  MapFeatures features;
  const vec2<double> peak = gpsToMercator(7.40, 43.74);
  addSpot(features, 1, at(7.40, 43.74), "600");
  // Two heights a metre apart share one sample: their mean.
  addSpot(features, 2, at(7.45, 43.75), "100");
  // "110 m" parses to 110, so the shared sample holds the mean (100 + 110) / 2 = 105.
  addSpot(features, 3, at(7.45001, 43.75), "110 m");
  // "high" is no height, so node 4 is dropped and counted.
  addSpot(features, 4, at(7.42, 43.73), "high");
  mapc::MapNode plain{5, at(7.43, 43.73), {}};
  plain.tags.entries = {{"ele", "12"}};  // a height without a name counts too
  features.nodes.push_back(plain);
  std::map<std::string, uint64_t> dropped;
  const ElevationGrid grid(features, {}, dropped);
  EXPECT_EQ(dropped["ele values that are no height in metres"], 1u);
  // Four heights remain out of five nodes, in node order. Node 5's entry is last and has an empty
  // name.
  ASSERT_EQ(grid.spotHeights().size(), 4u);
  EXPECT_EQ(grid.spotHeights()[0].name, "P1");
  EXPECT_EQ(grid.spotHeights()[3].name, "");

  const mapc::SpotHeight& first = grid.spotHeights()[0];
  // A spot height's sample is its Mercator position rounded to the nearest multiple of 64.
  EXPECT_EQ(first.sample.x, std::lround(peak.x / 64) * 64);
  EXPECT_EQ(first.sample.y, std::lround(peak.y / 64) * 64);
  EXPECT_DOUBLE_EQ(grid.heightAt(first.sample.x / 64, first.sample.y / 64), 600);
  const mapc::SpotHeight& second = grid.spotHeights()[1];
  ASSERT_EQ(second.sample, grid.spotHeights()[2].sample);
  EXPECT_DOUBLE_EQ(grid.heightAt(second.sample.x / 64, second.sample.y / 64), 105);

  // A sample elsewhere: sum(h / d^2) / sum(1 / d^2) over the four spot heights.
  const int64_t column = first.sample.x / 64 + 7;
  const int64_t row = first.sample.y / 64 - 3;
  double weighted = 0;
  double weights = 0;
  // Node 4 is skipped because its height was dropped. Nodes 2 and 3 enter separately at their raw
  // positions, not as their mean or their shared sample.
  for (const mapc::MapNode& node : features.nodes) {
    if (node.id == 4) {
      continue;
    }
    const vec2<double> p = gpsToMercator(node.location.lon * 1e-7, node.location.lat * 1e-7);
    const double squared = std::pow(p.x - column * 64.0, 2) + std::pow(p.y - row * 64.0, 2);
    weighted += std::stod(node.tags.get("ele")) / squared;
    weights += 1 / squared;
  }
  EXPECT_NEAR(grid.heightAt(column, row), weighted / weights, 1e-9);

  // Steps round to 4 m.
  const int32_t tileX = first.sample.x / 32768;
  const int32_t tileY = first.sample.y / 32768;
  const std::vector<int16_t> steps = grid.tileSteps(tileX, tileY, mapc::WorkerThreads(2));
  const auto r = static_cast<size_t>(first.sample.y / 64 - tileY * 512);
  const auto c = static_cast<size_t>(first.sample.x / 64 - tileX * 512);
  // Rows hold 513 entries, one more than the tile's 512 columns, so the index is r * 513 + c. The
  // 600 m height is stored as 600 / 4 = 150 steps.
  EXPECT_EQ(steps[r * 513 + c], 150);
  // Adding 7 columns and -3 rows of 513 entries reaches the weighted sample checked above.
  EXPECT_EQ(steps[r * 513 + c + 7 - 3 * 513],
            static_cast<int16_t>(std::lround(weighted / weights / 4)));
}

TEST(ElevationGridTest, WaterIsAtSeaLevelAndReliefFadesAwayFromSpotHeights) {
  MapFeatures features;
  // With a box set, the sea found inside it counts as water.
  features.hasBox = true;
  features.boxMin = at(7.40, 43.70);
  features.boxMax = at(7.46, 43.76);
  addSpot(features, 1, at(7.43, 43.74), "300");
  // The coast runs east past both sides of the box, land to the north.
  mapc::MapWay coast{10, {}, {1, 2}, {at(7.38, 43.72), at(7.48, 43.72)}};
  coast.tags.entries = {{"natural", "coastline"}};
  features.ways.push_back(coast);
  // A lake a few hundred metres from the spot height.
  const mapc::MapArea lake{
      20,
      true,
      {},
      {{at(7.432, 43.741), at(7.436, 43.741), at(7.436, 43.744), at(7.432, 43.744)}},
      {true}};
  std::map<std::string, uint64_t> dropped;
  const ElevationGrid grid(features, {&lake}, dropped);
  const auto metres = [&grid](double lon, double lat) {
    const vec2<double> p = gpsToMercator(lon, lat);
    return grid.heightAt(std::llround(p.x / 64), std::llround(p.y / 64));
  };
  EXPECT_EQ(metres(7.434, 43.7425), 0) << "lake";
  EXPECT_EQ(metres(7.43, 43.71), 0) << "sea";
  EXPECT_EQ(metres(7.405, 43.7195), 0) << "sea near the box's corner";
  // Land: the weighting near the spot height, fading 1 to 2 km away (0.009 degrees of
  // latitude are 1 km), nothing beyond.
  EXPECT_GT(metres(7.43, 43.748), 100);
  const double fading = metres(7.43, 43.7535);
  EXPECT_GT(fading, 0);
  EXPECT_LT(fading, metres(7.43, 43.748));
  EXPECT_EQ(metres(7.43, 43.759), 0);
  // 7.458 lies about 2.2 km east of 7.43 at this latitude.
  EXPECT_EQ(metres(7.458, 43.74), 0);
  // Outside the box, over land or sea, the same.
  EXPECT_EQ(metres(7.43, 43.69), 0);
  EXPECT_EQ(metres(7.50, 43.80), 0);
}

TEST(ElevationGridTest, BeyondTheBoxTheWorldsSeaIsAtSeaLevel) {
  // A hill by the box's east edge, the coast along 43.72 running out of the box: the
  // extract's sea stops at the box, the world's sea goes on.
  MapFeatures features;
  features.hasBox = true;
  features.boxMin = at(7.40, 43.70);
  features.boxMax = at(7.46, 43.76);
  addSpot(features, 1, at(7.457, 43.725), "200");
  mapc::MapWay coast{10, {}, {1, 2}, {at(7.38, 43.72), at(7.48, 43.72)}};
  coast.tags.entries = {{"natural", "coastline"}};
  features.ways.push_back(coast);
  // The world's sea is given as a predicate on longitude and latitude: everything south of 43.72.
  const auto worldSea = [](double, double latitude) { return latitude < 43.72; };
  std::map<std::string, uint64_t> dropped;
  // Both grids add their drops to the same map.
  const ElevationGrid extractOnly(features, {}, dropped);
  const ElevationGrid withWorld(features, {}, dropped, worldSea);
  const auto metres = [](const ElevationGrid& grid, double lon, double lat) {
    const vec2<double> p = gpsToMercator(lon, lat);
    return grid.heightAt(std::llround(p.x / 64), std::llround(p.y / 64));
  };
  // 7.465 is east of the box's 7.46 edge, so without the predicate its sea is not water.
  EXPECT_GT(metres(extractOnly, 7.465, 43.715), 0) << "the weighting reaches over the sea";
  EXPECT_EQ(metres(withWorld, 7.465, 43.715), 0);
  EXPECT_GT(metres(withWorld, 7.465, 43.728), 20) << "land beyond the box keeps its relief";
  // North of the coast the predicate reports land, and the height equals the grid built without
  // it.
  EXPECT_EQ(metres(withWorld, 7.465, 43.728), metres(extractOnly, 7.465, 43.728));
  // Inside the box the extract's own sea holds, whatever the world's shoreline says.
  EXPECT_EQ(metres(withWorld, 7.45, 43.715), 0);
  EXPECT_EQ(metres(withWorld, 7.457, 43.725), 200);
}

TEST(ElevationGridTest, WithoutSpotHeightsThereIsNothingToWrite) {
  MapFeatures features;
  // The only node has a height that cannot be parsed, so no spot height remains.
  features.nodes.push_back({1, at(7.4, 43.7), {}});
  features.nodes.back().tags.entries = {{"ele", "unknown"}};
  std::map<std::string, uint64_t> dropped;
  EXPECT_TRUE(ElevationGrid(features, {}, dropped).empty());
}

TEST(ElevationGridTest, TilesOverABoxColumnByColumn) {
  using Tiles = std::vector<std::pair<int32_t, int32_t>>;
  const vec2<double> west = gpsToMercator(7.349, 43.77);
  const vec2<double> east = gpsToMercator(7.491, 43.71);
  const TileBox monaco{static_cast<int32_t>(west.x), static_cast<int32_t>(west.y),
                       static_cast<int32_t>(east.x), static_cast<int32_t>(east.y)};
  // Monaco's box straddles the boundary between columns 532 and 533 within row 373. Tiles are
  // listed column by column.
  EXPECT_EQ(mapc::elevationTilesOver(monaco), (Tiles{{532, 373}, {533, 373}}));
  // A far corner exactly at 65536, which is 2 * 32768, includes tile 2, so box edges are
  // inclusive.
  EXPECT_EQ(mapc::elevationTilesOver({32768, 32768, 65536, 32769}), (Tiles{{1, 1}, {2, 1}}));
  // The world's edges hold.
  EXPECT_EQ(mapc::elevationTilesOver({-5, -5, 0, 0}), (Tiles{{0, 0}}));
  // Coordinates at or past the world size clamp to the last column, 1023.
  EXPECT_EQ(mapc::elevationTilesOver({kMercatorWorldSize, 0, kMercatorWorldSize + 9, 0}),
            (Tiles{{1023, 0}}));
}

}  // namespace
