// The Monaco map version compiled at build time, read back through the engine's decoders.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/KeyedBlobCache.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/data/formats/RoadAttributeTable.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/data/formats/StoredTileFile.h"
#include "shared/vxcc/data/access/TileIndexTree.h"

namespace {

namespace fs = std::filesystem;

// Reads the Monaco map version that the build's mapc run wrote under the data folder's maps
// directory, and checks it with the engine's own decoders and index trees. SetUpTestSuite loads
// the manifest once. Helpers build cache paths, filter manifest tiles by kind and decode road
// tiles. The tests cross-check the files against each other and against the manifest: folder
// layout, gap-free tile ids, decoded totals, index-tree queries against brute force, and a few
// known places. kAllRoadSections is the section mask given to every road decode. kWorld spans the
// whole int32 range, so it meets every box.
constexpr uint32_t kAllRoadSections = 0x19F;
constexpr TileBox kWorld{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                         std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MonacoMapTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder comes from YPK_DATA_DIR. Without it, the suite's setup fails.
    const char* dataDir = std::getenv("YPK_DATA_DIR");
    ASSERT_NE(dataDir, nullptr);
    root_ = fs::path(dataDir) / "maps";
    std::ifstream in(root_ / "mapc-manifest.json");
    // The manifest must already exist, because these tests compile nothing themselves.
    ASSERT_TRUE(in) << "run the monaco_maps target first";
    Json::CharReaderBuilder builder;
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(builder, in, &manifest_, &errors)) << errors;
  }

  static fs::path versionFolder() { return root_ / "v1" / "20150413"; }
  static fs::path cachePath(uint32_t id, const char* extension) {
    return versionFolder() / "cache" / (std::to_string(id) + extension);
  }
  // Returns pointers into manifest_, which stay valid while manifest_ is unchanged.
  static std::vector<const Json::Value*> tilesOf(const std::string& kind) {
    std::vector<const Json::Value*> tiles;
    for (const Json::Value& tile : manifest_["tiles"]) {
      if (tile["kind"].asString() == kind) {
        tiles.push_back(&tile);
      }
    }
    return tiles;
  }
  // A manifest box is an array of four ints in TileBox's x0, y0, x1, y1 order.
  static TileBox boxOf(const Json::Value& tile) {
    const Json::Value& box = tile["box"];
    return {box[0].asInt(), box[1].asInt(), box[2].asInt(), box[3].asInt()};
  }
  static bool decodeRoad(uint32_t id, RoadTile& tile) {
    // The decode runs only when readStoredTileFile has filled the stream.
    MemoryStream body(0);
    return readStoredTileFile(cachePath(id, ".rng").string(), body) &&
           tile.decode(body, static_cast<int32_t>(id), kAllRoadSections);
  }

  static fs::path root_;
  static Json::Value manifest_;
};

fs::path MonacoMapTest::root_;
Json::Value MonacoMapTest::manifest_;

TEST_F(MonacoMapTest, WritesTheVersionFolderAndNothingElse) {
  std::set<std::string> top;
  for (const auto& entry : fs::directory_iterator(root_)) {
    top.insert(entry.path().filename().string());
  }
  EXPECT_EQ(top, (std::set<std::string>{"mapc-manifest.json", "v1"}));
  std::set<std::string> versions;
  for (const auto& entry : fs::directory_iterator(root_ / "v1")) {
    versions.insert(entry.path().filename().string());
  }
  // Elevation tiles and world texture tiles are the data folder's, beside the versions.
  EXPECT_EQ(versions, (std::set<std::string>{"20150413", "textures", "world"}));
  for (const char* name :
       {"roads", "shapes", "pois", "attributes", "bikeAttributes", "elevations", "version.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(versionFolder() / "meta" / name)) << name;
  }
  // version.txt holds the version folder's name followed by a newline.
  EXPECT_EQ(readAll(versionFolder() / "meta" / "version.txt"), "20150413\n");
  const std::string attributes = readAll(versionFolder() / "meta" / "attributes");
  EXPECT_GT(attributes.size(), 0u);
  // The size of attributes must be a multiple of 8.
  EXPECT_EQ(attributes.size() % 8, 0u);
  const std::string bike = readAll(versionFolder() / "meta" / "bikeAttributes");
  ASSERT_GE(bike.size(), 8u);
  // bikeAttributes starts with eight zero bytes.
  EXPECT_EQ(bike.substr(0, 8), std::string(8, '\0'));

  std::set<std::string> extensions;
  // Every cache file except the .tstext ones must begin with these six bytes.
  const std::string lzmaHead("\x01\x5D\x00\x00\x00\x01", 6);
  for (const auto& entry : fs::directory_iterator(versionFolder() / "cache")) {
    const std::string extension = entry.path().extension().string();
    extensions.insert(extension);
    if (extension != ".tstext") {
      EXPECT_EQ(readAll(entry.path()).substr(0, 6), lzmaHead) << entry.path();
    }
  }
  // Exactly four extensions appear: road, shape and POI tiles, plus the text blobs read for road
  // names.
  EXPECT_EQ(extensions, (std::set<std::string>{".rng", ".sng", ".spt", ".tstext"}));
}

TEST_F(MonacoMapTest, TileIdsRunWithoutGapsAndKeepTheSegmentLimit) {
  for (const char* kind : {"road", "shape", "poi"}) {
    std::vector<uint32_t> ids;
    for (const Json::Value* tile : tilesOf(kind)) {
      // get with a default of 0 makes an entry without an id fail the sequence check instead of
      // throwing.
      ids.push_back(tile->get("id", 0).asUInt());
      if (std::string(kind) == "road") {
        // No road tile exceeds 4096 segments.
        EXPECT_LE((*tile)["segments"].asUInt(), 4096u);
      }
    }
    std::sort(ids.begin(), ids.end());
    ASSERT_FALSE(ids.empty()) << kind;
    // After sorting, each kind's ids must run exactly from 1 to n.
    for (size_t i = 0; i < ids.size(); ++i) {
      EXPECT_EQ(ids[i], i + 1) << kind;
    }
  }
  TileIndexTree roads;
  ASSERT_TRUE(roads.loadFromFile((versionFolder() / "meta" / "roads").string()));
  std::vector<uint32_t> ids;
  // A whole-world query over levels 1 to 31 must return as many ids as there are road tiles, and
  // the largest must equal that count.
  roads.query(kWorld, 1, 31, ids);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids.size(), tilesOf("road").size());
  EXPECT_EQ(ids.back(), ids.size());
}

TEST_F(MonacoMapTest, DecodersCountTheManifestTotals) {
  uint64_t elements = 0, segments = 0, roadPoints = 0, recordsA = 0, recordsB = 0, links = 0;
  for (const Json::Value* entry : tilesOf("road")) {
    RoadTile tile;
    ASSERT_TRUE(decodeRoad((*entry)["id"].asUInt(), tile));
    elements += tile.elements.size();
    segments += tile.segments.size();
    roadPoints += tile.points.size();
    recordsA += tile.pointRecordsA.size();
    recordsB += tile.pointRecordsB.size();
    links += tile.linkRecords.size();
    // Each decoded road tile carries the same box as its manifest entry.
    EXPECT_EQ(tile.box, boxOf(*entry));
  }
  uint64_t lines = 0, polygons = 0, shapePoints = 0;
  for (const Json::Value* entry : tilesOf("shape")) {
    const uint32_t id = (*entry)["id"].asUInt();
    MemoryStream body(0);
    ShapeTile tile;
    ASSERT_TRUE(readStoredTileFile(cachePath(id, ".sng").string(), body));
    ASSERT_TRUE(tile.decode(body, id));
    lines += tile.lines.size();
    polygons += tile.polygons.size();
    shapePoints += tile.points.size();
  }
  uint64_t pois = 0;
  for (const Json::Value* entry : tilesOf("poi")) {
    const uint32_t id = (*entry)["id"].asUInt();
    MemoryStream body(0);
    POITile tile;
    ASSERT_TRUE(readStoredTileFile(cachePath(id, ".spt").string(), body));
    ASSERT_TRUE(tile.decode(body, static_cast<int32_t>(id), 0));
    pois += tile.pois.size();
  }
  const Json::Value& totals = manifest_["totals"];
  EXPECT_EQ(elements, totals["elements"].asUInt64());
  EXPECT_EQ(segments, totals["segments"].asUInt64());
  // The manifest counts road and shape points in one total.
  EXPECT_EQ(roadPoints + shapePoints, totals["points"].asUInt64());
  EXPECT_EQ(recordsA, totals["recordsA"].asUInt64());
  EXPECT_EQ(recordsB, totals["recordsB"].asUInt64());
  EXPECT_EQ(links, totals["linkRecords"].asUInt64());
  EXPECT_EQ(lines, totals["lines"].asUInt64());
  EXPECT_EQ(polygons, totals["polygons"].asUInt64());
  EXPECT_EQ(pois, totals["pois"].asUInt64());
}

TEST_F(MonacoMapTest, TreeQueriesMatchABruteForceFilterOverDecodedBoxes) {
  // A fixed seed makes each run draw the same queries.
  std::mt19937 random(20150413);
  for (const auto& [file, kind] :
       {std::pair{"roads", "road"}, {"shapes", "shape"}, {"pois", "poi"}}) {
    SCOPED_TRACE(file);
    TileIndexTree tree;
    ASSERT_TRUE(tree.loadFromFile((versionFolder() / "meta" / file).string()));
    std::vector<uint32_t> ids;
    std::vector<TileBox> boxes;
    std::vector<uint8_t> levels;
    // Lists every item with its stored box and its level byte.
    tree.queryWithBoxes(kWorld, 31, ids, boxes, levels);
    ASSERT_EQ(ids.size(), tilesOf(kind).size());
    for (const Json::Value* entry : tilesOf(kind)) {
      const auto at = std::find(ids.begin(), ids.end(), (*entry)["id"].asUInt());
      ASSERT_NE(at, ids.end());
      const size_t i = static_cast<size_t>(at - ids.begin());
      // The tree's box may be larger than the tile's box, but it must contain it.
      EXPECT_TRUE(boxes[i].contains(boxOf(*entry)));
      // The low five bits of the level byte hold the level.
      EXPECT_EQ(levels[i] & 0x1F, (*entry)["level"].asInt());
    }
    // all becomes the union of every box. Queries are drawn from it widened by 2000 units on each
    // side, so they also reach past the data.
    TileBox all = boxes.front();
    for (const TileBox& box : boxes) {
      all = {std::min(all.x0, box.x0), std::min(all.y0, box.y0), std::max(all.x1, box.x1),
             std::max(all.y1, box.y1)};
    }
    for (int round = 0; round < 500; ++round) {
      std::uniform_int_distribution<int32_t> x(all.x0 - 2000, all.x1 + 2000);
      std::uniform_int_distribution<int32_t> y(all.y0 - 2000, all.y1 + 2000);
      std::uniform_int_distribution<int32_t> level(1, 18);
      // Two ordered draws per axis give a valid box of random size.
      const int32_t ax = x(random), bx = x(random), ay = y(random), by = y(random);
      const TileBox query{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
      // Swapping keeps low <= high, and equal draws query a single level.
      int32_t low = level(random), high = level(random);
      if (low > high) {
        std::swap(low, high);
      }
      std::vector<uint32_t> expected;
      for (size_t i = 0; i < ids.size(); ++i) {
        const int32_t itemLevel = levels[i] & 0x1F;
        // Brute force counts an item when its level is in [low, high] and its box meets the query.
        // The ids keep the whole-world listing's order, so the tree must return the same order.
        if (itemLevel >= low && itemLevel <= high && boxes[i].meets(query)) {
          expected.push_back(ids[i]);
        }
      }
      std::vector<uint32_t> got;
      tree.query(query, low, high, got);
      // ASSERT stops at the first mismatching round, so one error does not flood the log.
      ASSERT_EQ(got, expected) << "round " << round;
    }
  }
}

// The POIs of category 69 whose local name is "Monaco".
std::vector<POIRecord> monacoCities(const std::vector<const Json::Value*>& tiles,
                                    const std::function<fs::path(uint32_t)>& pathOf) {
  std::vector<POIRecord> found;
  for (const Json::Value* entry : tiles) {
    const uint32_t id = (*entry)["id"].asUInt();
    MemoryStream body(0);
    POITile tile;
    // An unreadable tile is reported, but the scan goes on with the rest.
    if (!readStoredTileFile(pathOf(id).string(), body) ||
        !tile.decode(body, static_cast<int32_t>(id), 0)) {
      ADD_FAILURE() << "POI tile " << id;
      continue;
    }
    for (const POIRecord& poi : tile.pois) {
      // rfind at position 0 is a starts-with test.
      if (poi.category == 69 && poi.name.rfind("Monaco/", 0) == 0) {
        found.push_back(poi);
      }
    }
  }
  return found;
}

TEST_F(MonacoMapTest, TheCityOfMonacoIsACityPOIWithItsNumbers) {
  const std::vector<POIRecord> cities =
      monacoCities(tilesOf("poi"), [](uint32_t id) { return cachePath(id, ".spt"); });
  ASSERT_EQ(cities.size(), 1u);
  const POIRecord& poi = cities.front();
  EXPECT_EQ(poi.hashNumber, 36371u);
  EXPECT_EQ(poi.dollarNumber, 2u);
  EXPECT_EQ(poi.rank, 100021760);
  // The name starts with the local name twice.
  EXPECT_TRUE(poi.name.rfind("Monaco/Monaco/", 0) == 0) << poi.name;
  EXPECT_NE(poi.name.find("/Монако/"), std::string::npos);
  // The last eight characters carry hashNumber after # and dollarNumber after $.
  EXPECT_EQ(poi.name.substr(poi.name.size() - 8), "#36371$2");
  // Ten slashes separate the name's fields.
  EXPECT_EQ(std::count(poi.name.begin(), poi.name.end(), '/'), 10);
}

// Even-odd over all rings of the 1012 polygons of every shape tile.
bool insideSea(const std::vector<ShapeTile>& tiles, int32_t x, int32_t y) {
  for (const ShapeTile& tile : tiles) {
    // featureIndex maps a feature to its run of polygons. Tiles without feature 1012 are skipped.
    const auto range = tile.featureIndex.find(1012);
    if (range == tile.featureIndex.end()) {
      continue;
    }
    for (int32_t p = range->second.firstPolygon;
         p < range->second.firstPolygon + range->second.polygonCount; ++p) {
      bool inside = false;
      // A polygon's rings lie one after another from firstPoint, and start advances by each ring's
      // size.
      int32_t start = tile.polygons[static_cast<size_t>(p)].firstPoint;
      for (const int16_t size : tile.polygons[static_cast<size_t>(p)].ringSizes) {
        // j trails i by one around the ring, so the closing edge from the last point back to the
        // first is included.
        for (int32_t i = 0, j = size - 1; i < size; j = i++) {
          const MercatorPosition a = tile.points[static_cast<size_t>(start + i)];
          const MercatorPosition b = tile.points[static_cast<size_t>(start + j)];
          // Stored points are offsets from the tile box's corner.
          const double ax = a.x + tile.box.x0, ay = a.y + tile.box.y0;
          const double bx = b.x + tile.box.x0, by = b.y + tile.box.y0;
          // An edge counts when it straddles y and its crossing lies right of x. The straddle test
          // guarantees by - ay is never zero.
          if ((ay > y) != (by > y) && x < ax + (y - ay) * (bx - ax) / (by - ay)) {
            inside = !inside;
          }
        }
        start += size;
      }
      // inside toggles across all rings of one polygon, so a hole's ring flips it back.
      if (inside) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(MonacoMapTest, TheSeaIsClosedAlongTheExtractBox) {
  std::vector<ShapeTile> tiles;
  for (const Json::Value* entry : tilesOf("shape")) {
    const uint32_t id = (*entry)["id"].asUInt();
    MemoryStream body(0);
    ASSERT_TRUE(readStoredTileFile(cachePath(id, ".sng").string(), body));
    ASSERT_TRUE(tiles.emplace_back().decode(body, id));
  }
  const auto mercator = [](double lon, double lat) {
    const vec2<double> p = gpsToMercator(lon, lat);
    return std::pair{static_cast<int32_t>(std::lround(p.x)),
                     static_cast<int32_t>(std::lround(p.y))};
  };
  // The point at 7.44, 43.725 must fall in the sea, and the city POI below must not.
  const auto [seaX, seaY] = mercator(7.4400, 43.7250);
  EXPECT_TRUE(insideSea(tiles, seaX, seaY));
  const std::vector<POIRecord> cities =
      monacoCities(tilesOf("poi"), [](uint32_t id) { return cachePath(id, ".spt"); });
  ASSERT_EQ(cities.size(), 1u);
  EXPECT_FALSE(insideSea(tiles, cities.front().x, cities.front().y));
}

TEST_F(MonacoMapTest, TheNearestNamedRoadIsBoulevardAlbertPremier) {
  const std::string attributeBytes = readAll(versionFolder() / "meta" / "attributes");
  RoadAttributeTable table{reinterpret_cast<const uint8_t*>(attributeBytes.data()),
                           attributeBytes.size() / RoadAttributeTable::kRecordBytes};
  const vec2<double> where = gpsToMercator(7.42202, 43.73305);
  const int32_t x = static_cast<int32_t>(std::lround(where.x));
  const int32_t y = static_cast<int32_t>(std::lround(where.y));
  TileIndexTree roads;
  ASSERT_TRUE(roads.loadFromFile((versionFolder() / "meta" / "roads").string()));
  std::vector<uint32_t> ids;
  // Levels 1 to 5 within 500 units of the point.
  roads.query({x - 500, y - 500, x + 500, y + 500}, 1, 5, ids);
  ASSERT_FALSE(ids.empty());
  float best = std::numeric_limits<float>::max();
  RoadSegment nearest;
  uint32_t nearestTile = 0;
  for (const uint32_t id : ids) {
    RoadTile tile;
    ASSERT_TRUE(decodeRoad(id, tile));
    uint32_t segment = 0;
    float distance = 0;
    // Keeps the closest segment over all tiles. With the strict comparison, a tie keeps the
    // earlier one.
    if (tile.findNearestSegment(x, y, segment, distance, table) && distance < best) {
      best = distance;
      nearest = tile.segments[segment];
      nearestTile = id;
    }
  }
  ASSERT_NE(nearestTile, 0u);
  ASSERT_TRUE(table.contains(nearest.attributeIndex));
  EXPECT_EQ(table.type(nearest.attributeIndex), 13);
  EXPECT_EQ(table.flags(nearest.attributeIndex), 0x0541);
  EXPECT_EQ(table.speedByte(nearest.attributeIndex), 0);
  EXPECT_EQ(nearest.country, 137);
  EXPECT_FALSE(isDrivingOnLeft(nearest));

  KeyedBlobCache texts;
  const std::string blob = readAll(cachePath(nearestTile, ".tstext"));
  MemoryStream stream(blob.size() + 1);
  ASSERT_TRUE(stream.consume(reinterpret_cast<const uint8_t*>(blob.data()), blob.size()));
  ASSERT_TRUE(texts.insert(stream, static_cast<int32_t>(nearestTile)));
  std::string name;
  // The low 20 bits of valueA are the key of the road's name in the tile's text blob.
  ASSERT_TRUE(texts.getField(static_cast<int32_t>(nearest.valueA & 0xFFFFF), name,
                             static_cast<int32_t>(nearestTile)));
  EXPECT_EQ(name, "Boulevard Albert 1er");

  // Parent links lead from the road through the places that hold it.
  RoadTile tile;
  ASSERT_TRUE(decodeRoad(nearestTile, tile));
  uint32_t nearestSegment = 0;
  float distance = 0;
  ASSERT_TRUE(tile.findNearestSegment(x, y, nearestSegment, distance, table));
  uint32_t elementIndex = 0;
  const RoadElement* element = tile.getElementOfSegment(nearestSegment, elementIndex);
  ASSERT_NE(element, nullptr);
  std::vector<std::pair<std::string, uint16_t>> chain;
  // Follows groupWord links until a zero link, with at most 10 hops so a cycle cannot hang the
  // test.
  for (uint32_t link = element->subgroupWord; link != 0 && chain.size() < 10;) {
    // Decoded links hold the tile in bits 0-17 and the file position in bits 18-29.
    const uint32_t poiTile = link & 0x3FFFF;
    const uint32_t position = (link >> 18) & 0xFFF;
    MemoryStream body(0);
    POITile pois;
    ASSERT_TRUE(readStoredTileFile(cachePath(poiTile, ".spt").string(), body));
    ASSERT_TRUE(pois.decode(body, static_cast<int32_t>(poiTile), 0));
    // position indexes indexMap, which maps file positions to entries in pois.
    ASSERT_LT(position, pois.indexMap.size());
    const POIRecord& poi = pois.pois[pois.indexMap[position]];
    // Keeps the name up to the first "/" or "#", together with the category.
    chain.emplace_back(poi.name.substr(0, poi.name.find_first_of("/#")), poi.category);
    link = poi.groupWord;
  }
  // From the road outward: La Condamine, then two Monaco entries with different categories.
  const std::vector<std::pair<std::string, uint16_t>> expected = {
      {"La Condamine", 197}, {"Monaco", 69}, {"Monaco", 82}};
  EXPECT_EQ(chain, expected);
}

}  // namespace
