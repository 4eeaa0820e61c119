/*
 * Unit tests for MapPackage and checkPackageFile over packages built in memory by the fixture. The
 * layout is a 48-byte header of four 32-bit counts and four 64-bit offsets, then text entries and
 * runs of tiles. Keys hold the tile id above two kind bits (0 POI, 1 road, 2 shape), and kind 3 is
 * expected never to be present. The tests cover lookups that stay inside runs, raw and compressed
 * bodies decoding alike, text fields with shared prefixes, and refusal of files whose structure or
 * counts do not fit. Each test writes its bytes into the fixture's scratch folder and opens them
 * from there.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/data/packages/MapPackage.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/packages/PackageFixture.h"

namespace {

constexpr uint32_t kVersion = 20150413;

// Road 100 gives key 401.
uint32_t roadKey(uint32_t id) {
  return id << 2 | 1;
}
uint32_t shapeKey(uint32_t id) {
  return id << 2 | 2;
}
uint32_t poiKey(uint32_t id) {
  return id << 2;
}

// Roads 100..101 (flag 0, then flag 1 of the same tile) and 200; shapes 7..8; texts 5.
PackageContent sampleContent() {
  PackageContent content;
  content.texts = {{5, textBucketBody()}};
  // Each run starts at the given id and covers one tile per body, so tiles 100 and 101, then 200.
  content.roads = {
      {100, {mapc::storedTileBytes(roadBody(0), false), mapc::storedTileBytes(roadBody(0), true)}},
      {200, {mapc::storedTileBytes(roadBody(50), true)}}};
  content.shapes = {
      {7,
       {mapc::lzmaContainerBytes(emptyShapeBody()), mapc::lzmaContainerBytes(emptyShapeBody())}}};
  return content;
}

// Gives each test its own scratch folder; write overwrites a file of the same name and returns its
// path.
class MapPackageTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ / name;
    writeWholeFile(path, bytes);
    return path;
  }

  ScratchFolder folder_;
};

// Zero counts and every offset at 48 describe a package whose sections are all empty and start
// right after the header.
TEST_F(MapPackageTest, EmptyPackageOfFortyEightBytesPassesAndOpensWithoutTiles) {
  std::string bytes;
  // The four counts come first, then the four offsets: 16 + 32 bytes.
  for (int i = 0; i < 4; ++i) {
    appendU32(bytes, 0);
  }
  for (int i = 0; i < 4; ++i) {
    appendU64(bytes, 48);
  }
  ASSERT_EQ(bytes.size(), 48u);
  const std::string path = write("empty.tsm", bytes);
  EXPECT_TRUE(checkPackageFile(path));
  MapPackage package;
  ASSERT_TRUE(package.open(path));
  // The name is the file name without its extension.
  EXPECT_EQ(package.name(), "empty");
  EXPECT_EQ(package.fileSize(), 48u);
  EXPECT_FALSE(package.hasTile(roadKey(1)));
  EXPECT_FALSE(package.getTile(kVersion, roadKey(1), 0));
}

TEST_F(MapPackageTest, RoadBodiesStoredRawAndCompressedDecodeAlike) {
  // The name stops at the first dot, so "monaco.v2.tsm" is named "monaco".
  const std::string path = write("monaco.v2.tsm", packageBytes(sampleContent()));
  ASSERT_TRUE(checkPackageFile(path));
  MapPackage package;
  ASSERT_TRUE(package.open(path));
  EXPECT_EQ(package.name(), "monaco");

  const DecodedTile raw = package.getTile(kVersion, roadKey(100), 0);
  const DecodedTile compressed = package.getTile(kVersion, roadKey(101), 0);
  const DecodedTile moved = package.getTile(kVersion, roadKey(200), 0);
  ASSERT_TRUE(raw.road && compressed.road && moved.road);
  EXPECT_EQ(raw.road->tileId, 100);
  EXPECT_EQ(compressed.road->tileId, 101);
  ASSERT_EQ(raw.road->points.size(), compressed.road->points.size());
  ASSERT_FALSE(raw.road->points.empty());
  EXPECT_EQ(raw.road->points[0].x, compressed.road->points[0].x);
  EXPECT_EQ(raw.road->segments.size(), 2u);
  // roadBody's argument shifts the first point's x, as this test expects: tile 200 sits 50 to the
  // right of tile 100.
  EXPECT_EQ(moved.road->points[0].x, raw.road->points[0].x + 50);

  // Shape 8 is the second body of the run starting at 7.
  const DecodedTile shape = package.getTile(kVersion, shapeKey(8), 0);
  EXPECT_TRUE(shape.shape);
}

TEST_F(MapPackageTest, LookupsStayInsideRunsAndKinds) {
  MapPackage package;
  ASSERT_TRUE(package.open(write("p.tsm", packageBytes(sampleContent()))));
  struct Case {
    uint32_t key;
    bool present;
  } cases[] = {
      {roadKey(99), false},  {roadKey(100), true},  {roadKey(101), true},
      {roadKey(102), false},  // first + count of the run
      {roadKey(200), true},  {roadKey(201), false}, {shapeKey(7), true},
      {shapeKey(9), false},  {poiKey(100), false},  {100u << 2 | 3, false},  // kind 3
  };
  for (const Case& c : cases) {
    EXPECT_EQ(package.hasTile(c.key), c.present) << (c.key >> 2) << " kind " << (c.key & 3);
    EXPECT_EQ(static_cast<bool>(package.getTile(kVersion, c.key, 0)), c.present)
        << (c.key >> 2) << " kind " << (c.key & 3);
  }
}

// The header claims two roads while the one run holds three. Tile 102 still decodes and the shape
// index after the run still reads, so the run's own count decides where the next index starts.
TEST_F(MapPackageTest, RunPassingItsCountIsReadWholeAndTheNextIndexFollowsIt) {
  PackageContent content = sampleContent();
  content.roadCount = 2;  // the first run already holds 2, the second run is still read
  content.roads = {
      {100,
       {mapc::storedTileBytes(roadBody(0), false), mapc::storedTileBytes(roadBody(10), false),
        mapc::storedTileBytes(roadBody(20), true)}}};
  MapPackage package;
  ASSERT_TRUE(package.open(write("p.tsm", packageBytes(content))));
  const DecodedTile third = package.getTile(kVersion, roadKey(102), 0);
  ASSERT_TRUE(third.road);
  EXPECT_TRUE(package.getTile(kVersion, shapeKey(7), 0).shape);
}

// Fields count from 1, and field 2 reuses the text of field 1 as its prefix. A field past the end
// returns false and leaves text empty.
TEST_F(MapPackageTest, TextFieldsComeFromTheBucketWithSharedPrefixes) {
  MapPackage package;
  ASSERT_TRUE(package.open(write("p.tsm", packageBytes(sampleContent()))));
  std::string text;
  EXPECT_TRUE(package.readText(5, 1, text));
  EXPECT_EQ(text, "Rue Grimaldi");
  EXPECT_TRUE(package.readText(5, 2, text));
  EXPECT_EQ(text, "Rue Grimaldi Nord");
  EXPECT_TRUE(package.readText(5, 3, text));
  EXPECT_EQ(text, "Port");
  EXPECT_FALSE(package.readText(5, 4, text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(package.readText(6, 1, text));
}

TEST_F(MapPackageTest, DamagedTextBucketIsRefusedEveryTime) {
  PackageContent content = sampleContent();
  // A shared prefix on the first text.
  content.texts = {{5, std::string("\x03x\0", 3)}};
  MapPackage package;
  ASSERT_TRUE(package.open(write("p.tsm", packageBytes(content))));
  std::string text;
  EXPECT_FALSE(package.readText(5, 1, text));
  // The second read must fail just as the first did.
  EXPECT_FALSE(package.readText(5, 1, text));
}

// Each body of the road run at 1 is a tile of its own, 1 to 3: garbage, empty and a two-byte stub.
// hasTile goes by the index alone, so the failure only shows in getTile.
TEST_F(MapPackageTest, BadCompressedBodiesGiveNoTile) {
  PackageContent content;
  content.roads = {
      {1, {std::string("\x01garbage-not-lzma", 17), std::string(), std::string("\x01\x5d", 2)}}};
  content.pois = {{1, {std::string("nonsense")}}};
  MapPackage package;
  ASSERT_TRUE(package.open(write("p.tsm", packageBytes(content))));
  for (uint32_t key : {roadKey(1), roadKey(2), roadKey(3), poiKey(1)}) {
    EXPECT_TRUE(package.hasTile(key));
    EXPECT_FALSE(package.getTile(kVersion, key, 0)) << (key >> 2);
  }
}

// Each damage is applied to the sample file; every case must fail the check.
TEST_F(MapPackageTest, StructureCheckRefusesDamagedFiles) {
  const std::string good = packageBytes(sampleContent());
  ASSERT_TRUE(checkPackageFile(write("good.tsm", good)));
  // 48-byte header plus the single text entry.
  const size_t roadIndex = 48 + 8;  // one text entry
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"one byte appended", good + "x"},
      {"one byte cut", good.substr(0, good.size() - 1)},
      {"shorter than the header", good.substr(0, 47)},
  };
  for (size_t at : {kTextOffsetAt, kRoadOffsetAt, kShapeOffsetAt, kPOIOffsetAt}) {
    std::string zeroed = good;
    putU64(zeroed, at, 0);
    cases.push_back({"a data offset zeroed", zeroed});
  }
  std::string decreasing = good;
  // 49 is below the offsets that precede it in the header.
  putU64(decreasing, kShapeOffsetAt, 49);
  cases.push_back({"offsets decreasing", decreasing});
  std::string runPastEnd = good;
  // 0x40000000 tiles of 4 bytes each would need 4 GiB of index.
  putU32(runPastEnd, roadIndex + 4, 0x40000000);
  cases.push_back({"run index past the end", runPastEnd});
  std::string textsPastEnd = good;
  // 0x10000000 entries of 8 bytes each would need 2 GiB.
  putU32(textsPastEnd, kTextCountAt, 0x10000000);
  cases.push_back({"text index past the end", textsPastEnd});
  for (const Case& c : cases) {
    EXPECT_FALSE(checkPackageFile(write("bad.tsm", c.bytes))) << c.what;
  }
  // A missing path and a directory both fail the check.
  EXPECT_FALSE(checkPackageFile(folder_ / "missing.tsm"));
  EXPECT_FALSE(checkPackageFile(folder_.path()));
}

// Counts and offsets from a hostile file never size an allocation or a read: the package
// does not open and stays named, without tiles.
TEST_F(MapPackageTest, OpenRefusesIndexesThatDoNotFitTheFile) {
  const std::string good = packageBytes(sampleContent());
  const size_t roadIndex = 48 + 8;
  std::vector<std::pair<size_t, uint32_t>> counts = {
      {kTextCountAt, 0xFFFFFFFF},  {kRoadCountAt, 0xFFFFFFFF},  {kShapeCountAt, 0xFFFFFFFF},
      {kPOICountAt, 0xFFFFFFFF},   {roadIndex + 4, 0xFFFFFFFF},  // the first run's count
      {roadIndex + 8, 0xFFFFFFF0},                               // a body size
      {48 + 4, 0xFFFFFFF0},                                      // a text bucket size
  };
  // After each refusal the name still comes from the path, while tiles and texts are gone.
  for (const auto& [at, value] : counts) {
    std::string bad = good;
    putU32(bad, at, value);
    MapPackage package;
    EXPECT_FALSE(package.open(write("hostile.tsm", bad))) << at;
    EXPECT_EQ(package.name(), "hostile");
    EXPECT_FALSE(package.hasTile(roadKey(100)));
    std::string text;
    EXPECT_FALSE(package.readText(5, 1, text));
  }
  std::string offsetPastEnd = good;
  putU64(offsetPastEnd, kRoadOffsetAt, good.size() + 1);
  MapPackage package;
  EXPECT_FALSE(package.open(write("hostile.tsm", offsetPastEnd)));
  // The same object is reused after failed opens.
  EXPECT_FALSE(package.open(folder_ / "missing.tsm"));
  EXPECT_FALSE(package.open(folder_.path()));
}

TEST_F(MapPackageTest, ClosedPackageForgetsItsIndexes) {
  MapPackage package;
  ASSERT_TRUE(package.open(write("p.tsm", packageBytes(sampleContent()))));
  package.close();
  EXPECT_FALSE(package.hasTile(roadKey(100)));
  EXPECT_EQ(package.name(), "");
  EXPECT_EQ(package.path(), "");
}

}  // namespace
