// Raw tile files of map access over a copy of the compiled Monaco data: paths by mode,
// argument checks, tile bytes and tile lists.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/data/packages/PackageFixture.h"

namespace {

namespace fs = std::filesystem;

// Passed as the last argument of every MapAccess call in this file; 255 sets all eight bits of the
// uint8_t.
constexpr uint8_t kAllComponents = 255;

// Reads the file through the fixture helper and copies its characters byte for byte, so the result
// can be compared with what getRawTile hands back.
std::vector<uint8_t> bytesOf(const std::string& path) {
  const std::string text = readWholeFile(path);
  return {text.begin(), text.end()};
}

// The length is narrowed to uint32_t for the codec. A failed expansion is only a non-fatal
// expectation, so the caller still gets whatever the stream holds and its own comparison still
// runs.
std::vector<uint8_t> lzmaExpanded(const uint8_t* bytes, std::size_t length) {
  MemoryStream out(1024);
  auto size = static_cast<uint32_t>(length);
  EXPECT_TRUE(lzmaDecompressBuffer(bytes, size, out));
  return {out.start(), out.dataEnd()};
}

// Each test gets a fresh copy of the Monaco data, registry and MapAccess. SetUp insists that the
// current version is kVersion, so the registry's cache path for that version is the copy's cache
// folder.
class RawTilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    access = std::make_unique<MapAccess>(monaco.parameters, 0, registry);
    ASSERT_EQ(access->currentVersion(), MonacoMapCopy::kVersion);
  }

  // The id of some cached file with the extension.
  int32_t cachedId(const char* extension) const {
    // Returns the first match in directory order, which is not sorted, so tests must not depend on
    // which id they get. A matching file whose stem is not a number makes std::stoi throw.
    for (const auto& entry : fs::directory_iterator(monaco.cacheFolder())) {
      if (entry.path().extension() == extension) {
        return std::stoi(entry.path().stem().string());
      }
    }
    // When no file has the extension, the failure is recorded and 0 is returned, so the rest of
    // the test still runs.
    ADD_FAILURE() << "no " << extension << " file";
    return 0;
  }
  // The path starts as "stale", so an empty result proves that getRawTile cleared it rather than
  // leaving it alone. Kinds 1, 2, 4 and 8 give .spt, .rng, .sng and .tstext.
  std::string rawPath(int32_t id, int32_t kind, int32_t mode, std::size_t slot = 0,
                      std::vector<uint8_t>* bytes = nullptr) {
    std::string path = "stale";
    access->getRawTile(id, kind, mode, path, slot, bytes, kAllComponents);
    return path;
  }

  MonacoMapCopy monaco;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
};

// Mode 0 names the path without looking at the disk. Mode 2 names it only for a file that is
// present, and mode 3 only for one that is missing. Mode 1, the fetch, names it in both cases.
TEST_F(RawTilesTest, PathsFollowTheMode) {
  const std::string cache = registry.getCachePath(MonacoMapCopy::kVersion);
  ASSERT_EQ(cache, monaco.cacheFolder());
  EXPECT_EQ(rawPath(1234, 2, 0), cache + "1234.rng");
  EXPECT_EQ(rawPath(1234, 1, 0), cache + "1234.spt");
  EXPECT_EQ(rawPath(1234, 4, 0), cache + "1234.sng");
  EXPECT_EQ(rawPath(77, 8, 0), cache + "77.tstext");

  const int32_t road = cachedId(".rng");
  const int32_t bucket = cachedId(".tstext");
  const std::string roadPath = cache + std::to_string(road) + ".rng";
  EXPECT_EQ(rawPath(road, 2, 2), roadPath);
  // The road file is cached, so the missing mode gives an empty path.
  EXPECT_EQ(rawPath(road, 2, 3), "");
  EXPECT_EQ(rawPath(road, 2, 1), roadPath);
  EXPECT_EQ(rawPath(bucket, 8, 2), cache + std::to_string(bucket) + ".tstext");
  EXPECT_EQ(rawPath(bucket, 8, 3), "");
  // Absent: only the missing mode names it; the fetch names it too (offline, so nothing
  // is queued).
  EXPECT_EQ(rawPath(999999, 4, 2), "");
  EXPECT_EQ(rawPath(999999, 4, 3), cache + "999999.sng");
  EXPECT_EQ(rawPath(999999, 4, 1), cache + "999999.sng");
  EXPECT_EQ(rawPath(999999, 8, 3), cache + "999999.tstext");
}

// Only the single-bit kinds are accepted: 3, 6, 16, 0 and -1 are refused. Modes outside 0 to 3,
// slot 8, and slot 1 are refused too. Ids must lie in 0 to 2^30 - 1, so 1 << 30 is refused, while
// 1073741823 is still named at 157.
TEST_F(RawTilesTest, OutOfRangeArgumentsGiveNoPath) {
  struct Case {
    int32_t id;
    int32_t kind;
    int32_t mode;
    std::size_t slot;
  };
  const Case cases[] =
      {
          {1234, 3, 0, 0},  {1234, 16, 0, 0},   {1234, 0, 0, 0},
          {1234, 6, 0, 0},  {1234, -1, 0, 0},   {1234, 2, 4, 0},
          {1234, 2, -1, 0}, {1234, 2, 0, 8},    {1234, 2, 0, 1},  // an empty slot names no version
          {-1, 2, 0, 0},    {1 << 30, 2, 0, 0}, {1 << 30, 8, 3, 0},
      };
  for (const Case& c : cases) {
    EXPECT_EQ(rawPath(c.id, c.kind, c.mode, c.slot), "")
        << c.id << " " << c.kind << " " << c.mode << " " << c.slot;
  }
  EXPECT_EQ(rawPath((1 << 30) - 1, 2, 0), monaco.cacheFolder() + "1073741823.rng");
}

// Place bytes are an LZMA stream whose expansion is the file minus its first byte. Road bytes are
// a 1 followed by such a stream. Text bucket bytes are the file unchanged.
TEST_F(RawTilesTest, BytesAreTheLzmaFormOfTheFileAfterItsFlagByte) {
  const int32_t place = cachedId(".spt");
  const int32_t road = cachedId(".rng");
  const int32_t bucket = cachedId(".tstext");
  std::vector<uint8_t> bytes;

  ASSERT_NE(rawPath(place, 1, 0, 0, &bytes), "");
  const std::vector<uint8_t> placeFile =
      bytesOf(monaco.cacheFolder() + std::to_string(place) + ".spt");
  ASSERT_GT(bytes.size(), 5u);
  EXPECT_EQ(lzmaExpanded(bytes.data(), bytes.size()),
            std::vector<uint8_t>(placeFile.begin() + 1, placeFile.end()));

  ASSERT_NE(rawPath(road, 2, 2, 0, &bytes), "");
  const std::vector<uint8_t> roadFile =
      bytesOf(monaco.cacheFolder() + std::to_string(road) + ".rng");
  ASSERT_GT(bytes.size(), 6u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(lzmaExpanded(bytes.data() + 1, bytes.size() - 1),
            std::vector<uint8_t>(roadFile.begin() + 1, roadFile.end()));

  ASSERT_NE(rawPath(bucket, 8, 0, 0, &bytes), "");
  EXPECT_EQ(bytes, bytesOf(monaco.cacheFolder() + std::to_string(bucket) + ".tstext"));

  // A place file of its flag byte alone gives the LZMA form of nothing.
  writeWholeFile(monaco.cacheFolder() + "999998.spt", std::string(1, '\0'));
  ASSERT_NE(rawPath(999998, 1, 0, 0, &bytes), "");
  MemoryStream empty(64);
  uint32_t none = 0;
  const uint8_t nothing = 0;
  // Compresses zero bytes, so the one-byte place file should match the codec's form of empty input
  // exactly.
  ASSERT_TRUE(lzmaCompressBuffer(&nothing, none, empty));
  EXPECT_EQ(bytes, std::vector<uint8_t>(empty.start(), empty.dataEnd()));
  EXPECT_TRUE(lzmaExpanded(bytes.data(), bytes.size()).empty());

  // No path, or a file that cannot be read: the bytes stay as they were.
  bytes = {9, 9};
  // Mode 2 names no path for an absent tile. Mode 0 names one, but the file cannot be read, so at
  // 198 the vector still holds {9, 9}.
  EXPECT_EQ(rawPath(999999, 1, 2, 0, &bytes), "");
  EXPECT_NE(rawPath(999999, 1, 0, 0, &bytes), "");
  EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 9}));
}

// Kind 7 is 1 | 2 | 4. The paths come in the order places, roads, shapes, and within each kind in
// the order the tree query returns the ids.
TEST_F(RawTilesTest, BoxListsPlacesThenRoadsThenShapes) {
  const TileBox box = MonacoMapCopy::box();
  std::vector<std::string> expected;
  const char* suffixes[] = {".spt", ".rng", ".sng"};
  const TileIndexTree* trees[] = {&access->getPoisTree(0), &access->getRoadsTree(0),
                                  &access->getShapesTree(0)};
  for (int kind = 0; kind < 3; ++kind) {
    std::vector<uint32_t> ids;
    trees[kind]->query(box, 1, 5, ids);
    ASSERT_FALSE(ids.empty()) << suffixes[kind];
    for (const uint32_t id : ids) {
      expected.push_back(monaco.cacheFolder() + std::to_string(id) + suffixes[kind]);
    }
  }
  std::vector<std::string> paths;
  access->getTilesInBoundingBox(box, 7, 0, paths, 0, 0, kAllComponents);
  EXPECT_EQ(paths, expected);

  // Everything compiled is cached: present lists all, missing none. The list grows.
  std::vector<std::string> present;
  access->getTilesInBoundingBox(box, 7, 2, present, 0, 0, kAllComponents);
  EXPECT_EQ(present, expected);
  // Nothing is missing, so mode 3 appends nothing and present still equals expected.
  access->getTilesInBoundingBox(box, 7, 3, present, 0, 0, kAllComponents);
  EXPECT_EQ(present, expected);

  // The road filter keeps the road tiles of one format version only.
  std::vector<std::string> roads;
  access->getTilesInBoundingBox(box, 2, 2, roads, 0, 0, kAllComponents);
  ASSERT_FALSE(roads.empty());
  // The id is taken from the file stem. The tile is then loaded only to read its format version
  // for the filter.
  const std::string firstRoad = fs::path(roads.front()).stem().string();
  const std::shared_ptr<RoadTile> tile =
      access->getRoadTile(0, static_cast<uint32_t>(std::stoul(firstRoad)), kAllComponents, 0);
  ASSERT_NE(tile, nullptr);
  std::vector<std::string> filtered;
  access->getTilesInBoundingBox(box, 2, 2, filtered, 0, tile->version, kAllComponents);
  EXPECT_EQ(filtered, roads);
  filtered.clear();
  access->getTilesInBoundingBox(box, 2, 2, filtered, 0, tile->version + 1, kAllComponents);
  EXPECT_TRUE(filtered.empty());

  // Refused: a text bucket kind, an inverted box, a bad mode or slot.
  std::vector<std::string> refused;
  // Kinds 8 and 15 include the text bucket bit. 245 swaps x0 and x1. Each refused call leaves the
  // vector empty.
  access->getTilesInBoundingBox(box, 8, 0, refused, 0, 0, kAllComponents);
  access->getTilesInBoundingBox(box, 15, 0, refused, 0, 0, kAllComponents);
  access->getTilesInBoundingBox({box.x1, box.y0, box.x0, box.y1}, 7, 0, refused, 0, 0,
                                kAllComponents);
  access->getTilesInBoundingBox(box, 7, 4, refused, 0, 0, kAllComponents);
  access->getTilesInBoundingBox(box, 7, 0, refused, 8, 0, kAllComponents);
  EXPECT_TRUE(refused.empty());
}

// The road tile exists only inside a package file. reloadAll makes the package manager see it
// before any lookup.
TEST_F(RawTilesTest, InstalledTilesAreNotMissingUntilThePackageAndCacheCopyAreGone) {
  const int32_t id = 900000;
  PackageContent content;
  content.roads = {{static_cast<uint32_t>(id), {mapc::storedTileBytes(roadBody(0), true)}}};
  fs::create_directories(monaco.versionFolder() + "package");
  writeWholeFile(monaco.versionFolder() + "package/monaco.tsm", packageBytes(content));
  access->packageManager().reloadAll();

  const std::string path = monaco.cacheFolder() + "900000.rng";
  // The package counts as present even before any cache copy exists.
  EXPECT_EQ(rawPath(id, 2, 3), "");
  EXPECT_EQ(rawPath(id, 2, 2), path);
  // The fetch reads the package, which leaves a copy in the cache.
  EXPECT_EQ(rawPath(id, 2, 1), path);
  EXPECT_TRUE(fs::is_regular_file(path));

  // With the package deleted, the cache copy left by the fetch still counts as present. Only after
  // the file is removed does the tile become missing.
  ASSERT_TRUE(access->packageManager().deletePackage("monaco"));
  EXPECT_EQ(rawPath(id, 2, 3), "");
  fs::remove(path);
  EXPECT_EQ(rawPath(id, 2, 3), path);
  EXPECT_EQ(rawPath(id, 2, 2), "");
}

}  // namespace
