// The compiled Monaco map version read through the engine's map access: trees, tiles,
// attributes and texts come from a data folder holding a copy of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// Copies the compiled Monaco version into a scratch data folder and opens it through MapAccess.
// Fixed facts of the compiled data are then checked through the engine's read paths: a city POI
// and its name, whether a point lies in the sea polygon, and the nearest named road with its text,
// matching data and chain of parent places. findPOIs walks every POI tile. insideSea runs an
// even-odd test over one feature's rings.
constexpr uint32_t kVersion = 20150413;
// Passed to getRoadTile as its last argument, where the other tests pass 0.
constexpr uint32_t kAllRoadSections = 0x19F;
constexpr uint8_t kRenderer = 1;
constexpr TileBox kWorld{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                         std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};

std::pair<int32_t, int32_t> mercator(double lon, double lat) {
  const vec2<double> p = gpsToMercator(lon, lat);
  // Rounds to the nearest integer, so a point maps to the same Mercator unit each time.
  return {static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))};
}

class MonacoEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dataDir = std::getenv("YPK_DATA_DIR");
    ASSERT_NE(dataDir, nullptr);
    const fs::path compiled = fs::path(dataDir) / "maps" / "v1" / std::to_string(kVersion);
    ASSERT_TRUE(fs::is_directory(compiled)) << "run the monaco_maps target first";
    // A copy: the engine writes into its data folder (version folders, textures).
    const fs::path copy = fs::path(scratch.path()) / "v1" / std::to_string(kVersion);
    fs::create_directories(copy);
    fs::copy(compiled, copy, fs::copy_options::recursive);
    VXInitParameters parameters;
    parameters.dataPaths[0] = scratch.path();
    // The folder holds one version, so construction makes it current, and slot 0 loads it.
    access = std::make_unique<MapAccess>(parameters, 102400, registry);
    ASSERT_EQ(access->currentVersion(), kVersion);
  }

  // Every POI of the slot's tiles that the predicate accepts, with its tile.
  template <typename Accept>
  std::vector<std::pair<std::shared_ptr<POITile>, const POIRecord*>> findPOIs(Accept accept) {
    std::vector<uint32_t> ids;
    access->getPoisTree(0).query(kWorld, 1, 31, ids);
    std::vector<std::pair<std::shared_ptr<POITile>, const POIRecord*>> found;
    for (const uint32_t id : ids) {
      std::shared_ptr<POITile> tile = access->getPOITile(0, id, kRenderer, 0);
      EXPECT_NE(tile, nullptr) << id;
      if (!tile) {
        continue;
      }
      for (const POIRecord& poi : tile->pois) {
        if (accept(poi)) {
          found.emplace_back(tile, &poi);
        }
      }
    }
    return found;
  }

  ScratchFolder scratch;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
};

TEST_F(MonacoEngineTest, TheCityOfMonacoIsACityPOIWithItsNumbers) {
  const auto cities = findPOIs(
      [](const POIRecord& poi) { return poi.category == 69 && poi.name.rfind("Monaco/", 0) == 0; });
  ASSERT_EQ(cities.size(), 1u);
  const POIRecord& city = *cities.front().second;
  EXPECT_EQ(city.hashNumber, 36371u);
  EXPECT_EQ(city.dollarNumber, 2u);
  EXPECT_EQ(city.rank, 100021760);
  EXPECT_EQ(city.name.rfind("Monaco/Monaco/", 0), 0u) << city.name;
  EXPECT_NE(city.name.find("/Монако/"), std::string::npos);
  EXPECT_EQ(city.name.substr(city.name.size() - 8), "#36371$2");
  // The name packs its fields between slashes; this data has exactly ten of them.
  EXPECT_EQ(std::count(city.name.begin(), city.name.end(), '/'), 10);
}

// Even-odd over the rings of the slot's 1012 polygons.
bool insideSea(MapAccess& access, int32_t x, int32_t y) {
  std::vector<uint32_t> ids;
  // A degenerate box at the point, over levels 1 to 31, returns only the shape tiles that cover
  // it.
  access.getShapesTree(0).query(TileBox{x, y, x, y}, 1, 31, ids);
  for (const uint32_t id : ids) {
    const std::shared_ptr<ShapeTile> tile = access.getShapeTile(0, id, kRenderer);
    EXPECT_NE(tile, nullptr) << id;
    if (!tile) {
      continue;
    }
    const auto range = tile->featureIndex.find(1012);
    if (range == tile->featureIndex.end()) {
      continue;
    }
    // A feature's polygons are a run of polygonCount entries that starts at firstPolygon.
    for (int32_t p = range->second.firstPolygon;
         p < range->second.firstPolygon + range->second.polygonCount; ++p) {
      // inside is reset for each polygon but not for each ring. A point inside a hole crosses the
      // outer ring and the hole ring, so it toggles back to outside.
      bool inside = false;
      int32_t start = tile->polygons[static_cast<size_t>(p)].firstPoint;
      for (const int16_t size : tile->polygons[static_cast<size_t>(p)].ringSizes) {
        // j starts at the last point and then trails i by one, so each edge joins a point to the
        // one before it, and the last edge closes the ring.
        for (int32_t i = 0, j = size - 1; i < size; j = i++) {
          const MercatorPosition a = tile->points[static_cast<size_t>(start + i)];
          const MercatorPosition b = tile->points[static_cast<size_t>(start + j)];
          // Points are stored relative to the tile box's origin, so x0 and y0 are added to get
          // absolute Mercator values.
          const double ax = a.x + tile->box.x0, ay = a.y + tile->box.y0;
          const double bx = b.x + tile->box.x0, by = b.y + tile->box.y0;
          // An edge counts when it straddles the point's y and the ray to the right crosses it.
          // The straddle test excludes horizontal edges, so by - ay is never zero in the division.
          if ((ay > y) != (by > y) && x < ax + (y - ay) * (bx - ax) / (by - ay)) {
            inside = !inside;
          }
        }
        // A polygon's rings are stored one after another from firstPoint, so each ring starts
        // where the previous one ended.
        start += size;
      }
      if (inside) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(MonacoEngineTest, TheSeaPolygonHoldsTheHarbourButNotTheCity) {
  const auto [seaX, seaY] = mercator(7.4400, 43.7250);
  EXPECT_TRUE(insideSea(*access, seaX, seaY));
  const auto cities = findPOIs(
      [](const POIRecord& poi) { return poi.category == 69 && poi.name.rfind("Monaco/", 0) == 0; });
  ASSERT_EQ(cities.size(), 1u);
  EXPECT_FALSE(insideSea(*access, cities.front().second->x, cities.front().second->y));
}

TEST_F(MonacoEngineTest, TheNearestNamedRoadIsBoulevardAlbertPremierWithItsPlaces) {
  const RoadAttributeTable table = access->getAttributes(0);
  ASSERT_GT(table.count, 0u);
  const auto [x, y] = mercator(7.42202, 43.73305);
  std::vector<uint32_t> ids;
  // Searches a 1000 × 1000 Mercator box centred on the point, at tree levels 1 to 5.
  access->getRoadsTree(0).query({x - 500, y - 500, x + 500, y + 500}, 1, 5, ids);
  ASSERT_FALSE(ids.empty());
  float best = std::numeric_limits<float>::max();
  std::shared_ptr<RoadTile> nearestTile;
  uint32_t nearestSegment = 0;
  for (const uint32_t id : ids) {
    const std::shared_ptr<RoadTile> tile = access->getRoadTile(0, id, kRenderer, kAllRoadSections);
    ASSERT_NE(tile, nullptr) << id;
    EXPECT_FALSE(tile->attributeRuns.empty()) << "bound to the slot's attributes";
    uint32_t segment = 0;
    float distance = 0;
    // The nearest segment across all tiles wins. A tile with no segment found leaves best
    // unchanged.
    if (tile->findNearestSegment(x, y, segment, distance, table) && distance < best) {
      best = distance;
      nearestTile = tile;
      nearestSegment = segment;
    }
  }
  ASSERT_NE(nearestTile, nullptr);
  const RoadSegment& nearest = nearestTile->segments[nearestSegment];
  ASSERT_TRUE(table.contains(nearest.attributeIndex));
  EXPECT_EQ(table.type(nearest.attributeIndex), 13);
  EXPECT_EQ(table.flags(nearest.attributeIndex), 0x0541);
  EXPECT_EQ(table.speedByte(nearest.attributeIndex), 0);
  EXPECT_EQ(nearest.country, 137);
  EXPECT_FALSE(isDrivingOnLeft(nearest));

  // Value A is the street's text id: bucket in bits 20-31, number in bits 0-19.
  std::string name;
  // For example, a valueA of 3 << 20 | 42 reads bucket 3, number 42.
  ASSERT_TRUE(access->tileCache().getText(kVersion, static_cast<int32_t>(nearest.valueA >> 20),
                                          static_cast<int32_t>(nearest.valueA & 0xFFFFF), name));
  EXPECT_EQ(name, "Boulevard Albert 1er");
  char buffer[64];
  bool started = true;
  ASSERT_TRUE(
      access->readTextBucket(0, nearest.valueA, kRenderer, buffer, sizeof(buffer), started));
  EXPECT_FALSE(started);
  EXPECT_STREQ(buffer, "Boulevard Albert 1er");
  std::string ready;
  EXPECT_TRUE(access->isTextBucketReady(0, nearest.valueA, kRenderer, ready));
  EXPECT_EQ(ready, "Boulevard Albert 1er");

  std::vector<SegmentForMatching> candidates;
  ASSERT_TRUE(
      nearestTile->collectSegmentsForMatching(table, nearestTile->tileId, x, y, 30.0f, candidates));
  const auto match = std::find_if(candidates.begin(), candidates.end(), [&](const auto& c) {
    return c.segmentIndex == static_cast<int32_t>(nearestSegment);
  });
  ASSERT_NE(match, candidates.end());
  EXPECT_TRUE(match->oneWay);
  ASSERT_FALSE(match->pieceHeadings.empty());
  EXPECT_EQ(match->pieceHeadings.back(), -1.0);

  // Parent links lead from the road through the places that hold it.
  uint32_t elementIndex = 0;
  const RoadElement* element = nearestTile->getElementOfSegment(nearestSegment, elementIndex);
  ASSERT_NE(element, nullptr);
  std::vector<std::pair<std::string, uint16_t>> chain;
  uint32_t link = element->subgroupWord;
  // The cap of 10 ends the walk if links ever form a loop; the expected chain has three places.
  for (; link != 0 && chain.size() < 10;) {
    // Decoded links hold the tile in bits 0-17 and the file position in bits 18-29.
    const std::shared_ptr<POITile> places = access->getPOITile(0, link & 0x3FFFF, kRenderer, 0);
    ASSERT_NE(places, nullptr);
    const uint32_t position = (link >> 18) & 0xFFF;
    ASSERT_LT(position, places->indexMap.size());
    // indexMap turns a file position into an index in pois.
    const POIRecord& place = places->pois[places->indexMap[position]];
    // Keeps the name up to its first '/' or '#', the same name separators the city name uses.
    chain.emplace_back(place.name.substr(0, place.name.find_first_of("/#")), place.category);
    link = place.groupWord;
  }
  const std::vector<std::pair<std::string, uint16_t>> expected = {
      {"La Condamine", 197}, {"Monaco", 69}, {"Monaco", 82}};
  EXPECT_EQ(chain, expected);
  // The walk ends on a zero link, which shows the chain closed on its own and did not stop at the
  // cap.
  EXPECT_EQ(link, 0u);
}

}  // namespace
