// Map access over data folders made for each test: version slots, the meta files loaded on
// first use, tree query results, texts that name nothing, and the elevation index.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/data/access/LoadSearchTrees.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/support/NoFreeDescriptors.h"

namespace {

namespace fs = std::filesystem;

// Tests MapAccess against data folders built fresh in scratch folders for each test. The fixture
// copies the compiled Monaco meta files, or damaged or missing versions of them, into
// v1/<version>/meta. start() then builds a MapAccess over that folder and a second, empty data
// folder. Each test checks one behaviour: how many version slots are filled, which version records
// are accepted, how meta files load or are deleted, how loadSearchTrees caches tree answers for a
// doubled box, and how the elevation index is checked on each reload.
constexpr uint32_t kMonaco = 20150413;
constexpr uint8_t kRenderer = 1;
// Spans the whole int32 range on both axes, so a tree query with this box returns every tile at
// the requested levels.
constexpr TileBox kWorld{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                         std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};

// When YPK_DATA_DIR is unset, the path becomes the relative "maps/v1/…". The is_directory
// assertion in copyMonacoMeta then fails, rather than the null pointer being used.
fs::path compiledMeta() {
  const char* dataDir = std::getenv("YPK_DATA_DIR");
  return fs::path(dataDir == nullptr ? "" : dataDir) / "maps" / "v1" / std::to_string(kMonaco) /
         "meta";
}

// Creates the parent folders first, so a file can be written into a version or meta folder that
// does not exist yet.
void makeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  writeWholeFile(path.string(), bytes);
}

class MapAccessTest : public ::testing::Test {
 protected:
  // Gives the same v1/<version> layout that compiledMeta reads from, so copied files land where
  // MapAccess looks for them.
  fs::path versionFolder(uint32_t version) const {
    return fs::path(scratch.path()) / "v1" / std::to_string(version);
  }
  fs::path metaFile(const std::string& name, uint32_t version = kMonaco) const {
    return versionFolder(version) / "meta" / name;
  }
  // The compiled Monaco meta files, except those named.
  void copyMonacoMeta(const std::vector<std::string>& except = {}) {
    // In gtest, an ASSERT inside a void helper returns only from the helper. The calling test is
    // marked failed but goes on running.
    ASSERT_TRUE(fs::is_directory(compiledMeta())) << "run the monaco_maps target first";
    fs::create_directories(versionFolder(kMonaco) / "meta");
    for (const auto& entry : fs::directory_iterator(compiledMeta())) {
      const std::string name = entry.path().filename().string();
      // Names in except are skipped, so a test can write its own version of that file or leave it
      // absent.
      if (std::find(except.begin(), except.end(), name) == except.end()) {
        // copy_file is called without an overwrite option, which works because each test gets a
        // new, empty scratch folder.
        fs::copy_file(entry.path(), metaFile(name));
      }
    }
  }
  // Call this only after the files are in place: the tests below show that the current version's
  // meta files are read during construction. dataPaths[1] is the second folder, which receives
  // copies of the meta files.
  void start() {
    VXInitParameters parameters;
    parameters.dataPaths[0] = scratch.path();
    parameters.dataPaths[1] = second.path();
    access = std::make_unique<MapAccess>(parameters, 102400, registry);
  }

  ScratchFolder scratch;
  ScratchFolder second;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
};

// The nine folders are 20140101 to 20140109. Only eight slots fill, newest first: slot 0 holds
// 20140109 and slot 7 holds 20140102. 20140101 is left out, and slot 8 reports version 0.
TEST_F(MapAccessTest, NineVersionFoldersLoadTheEightNewest) {
  for (uint32_t day = 1; day <= 9; ++day) {
    fs::create_directories(versionFolder(20140100 + day) / "meta");
  }
  start();
  EXPECT_EQ(access->slotCount(), 8);
  for (std::size_t slot = 0; slot < 8; ++slot) {
    EXPECT_EQ(access->slotVersion(slot), 20140109 - slot);
  }
  EXPECT_EQ(access->slotVersion(8), 0u);
}

// Only 20130703 and 20121017 have folders. 20140101 is listed in version.txt but has no folder,
// and its second field, 23618, is above the one accepted line's 23617.
TEST_F(MapAccessTest, VersionRecordsNeedThisEnginesBuildAndALoadedSlot) {
  fs::create_directories(versionFolder(20130703) / "meta");
  fs::create_directories(versionFolder(20121017) / "meta");
  makeFile(fs::path(scratch.path()) / "v1" / "version.txt",
           "20140101 23618 http://a/ r 1 n 1\n"
           "20130703 23617 http://b/ r 1 n 1 traffic incidents\n"
           "20121017 0 http://c/ r 1 n 1\n");
  start();
  MapVersionRecord record;
  EXPECT_EQ(access->lookupMapVersionRecord(20140101, record), -1) << "needs build 23618";
  // A found record returns 1 and fills the record; an unknown or rejected version returns -1.
  EXPECT_EQ(access->lookupMapVersionRecord(20130703, record), 1);
  EXPECT_EQ(record.baseURL, "http://b/");
  EXPECT_EQ(access->lookupMapVersionRecord(20990101, record), -1);
  // Slots run newest first, so with two folders slot 1 is the older version, 20121017.
  ASSERT_TRUE(access->getMapVersionInfo(1, record));
  EXPECT_EQ(record.version, 20121017u);
  // The 20121017 line ends after its seventh field, while 20130703 lists extra words. The record
  // therefore gets no traffic service.
  EXPECT_TRUE(record.trafficService.empty());
  EXPECT_FALSE(access->getMapVersionInfo(3, record)) << "two versions loaded";
}

// Only Monaco is loaded, in slot 0. Slots 1 and 7 are inside the eight slots but empty, and 8 and
// 99 are past them; every getter must answer empty or null for all four.
TEST_F(MapAccessTest, ASlotWithoutAVersionFindsNothing) {
  copyMonacoMeta();
  start();
  ASSERT_EQ(access->slotCount(), 1);
  for (const std::size_t slot : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{99}}) {
    EXPECT_TRUE(access->getRoadsTree(slot).isEmpty()) << slot;
    EXPECT_TRUE(access->getPoisTree(slot).isEmpty()) << slot;
    EXPECT_EQ(access->getAttributes(slot).count, 0u) << slot;
    EXPECT_EQ(access->getRoadTile(slot, 1, kRenderer, 0), nullptr) << slot;
    EXPECT_EQ(access->getShapeTile(slot, 1, kRenderer), nullptr) << slot;
    char text[16];
    // started is set to true first, so the expectation shows that a failed read clears it.
    bool started = true;
    EXPECT_FALSE(
        access->readTextBucket(slot, 5u << 20 | 7, kRenderer, text, sizeof(text), started));
    EXPECT_FALSE(started);
  }
}

TEST_F(MapAccessTest, TheCurrentVersionsMetaFilesLoadAtStartAndReachTheOtherDataFolder) {
  copyMonacoMeta();
  start();
  // Nothing has been fetched yet, so a true result means the trees were loaded during
  // construction.
  EXPECT_TRUE(access->hasSearchTrees(0));
  EXPECT_FALSE(access->getRoadsTree(0).isEmpty());
  // Each attribute record takes 8 bytes, so the count is the file size divided by 8.
  EXPECT_EQ(access->getAttributes(0).count, fs::file_size(metaFile("attributes")) / 8);
  EXPECT_GT(access->getBikeAttributes(0).count, 0u);
  // The second data folder gets byte-identical copies of the five meta files named below.
  const fs::path copied = fs::path(second.path()) / "v1" / std::to_string(kMonaco) / "meta";
  for (const char* name : {"roads", "shapes", "pois", "attributes", "bikeAttributes"}) {
    EXPECT_EQ(readWholeFile((copied / name).string()), readWholeFile(metaFile(name).string()))
        << name;
  }
}

TEST_F(MapAccessTest, AnAttributeFileGivesItsWholeRecords) {
  copyMonacoMeta({"attributes"});
  // 20 bytes hold two whole 8-byte records (16 bytes). The last 4 bytes are dropped, and record
  // 1's flags read as two 0x01 bytes, 0x0101.
  makeFile(metaFile("attributes"), std::string(20, '\x01'));
  start();
  const RoadAttributeTable table = access->getAttributes(0);
  EXPECT_EQ(table.count, 2u);
  EXPECT_EQ(table.flags(1), 0x0101);
}

TEST_F(MapAccessTest, AMetaFileThatDoesNotLoadIsDeletedSoItCanBeFetchedAgain) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"roads", ""}, {"pois", ""}, {"attributes", "7 bytes"}, {"bikeAttributes", ""}};
  copyMonacoMeta({"roads", "pois", "attributes", "bikeAttributes"});
  for (const auto& c : cases) {
    makeFile(metaFile(c.name), c.bytes);
  }
  start();
  for (const auto& c : cases) {
    // Every file that failed to load is removed from disk, while the untouched shapes file still
    // loads below.
    EXPECT_FALSE(fs::exists(metaFile(c.name))) << c.name;
  }
  EXPECT_TRUE(access->getRoadsTree(0).isEmpty());
  EXPECT_TRUE(access->getPoisTree(0).isEmpty());
  EXPECT_FALSE(access->getShapesTree(0).isEmpty());
  EXPECT_EQ(access->getAttributes(0).count, 0u);
  EXPECT_EQ(access->getBikeAttributes(0).count, 0u);
  // With roads and pois missing, the slot reports no search trees even though shapes loaded.
  EXPECT_FALSE(access->hasSearchTrees(0));
  // No attributes, no road tile.
  EXPECT_EQ(access->getRoadTile(0, 1, kRenderer, 0), nullptr);
  // Once a good file arrives, the next call loads it.
  fs::copy_file(compiledMeta() / "roads", metaFile("roads"));
  // A failed load is not remembered as done, so the next getter call reads the newly copied files.
  fs::copy_file(compiledMeta() / "attributes", metaFile("attributes"));
  EXPECT_FALSE(access->getRoadsTree(0).isEmpty());
  EXPECT_GT(access->getAttributes(0).count, 0u);
}

TEST_F(MapAccessTest, AMetaFileThatCannotBeOpenedIsKeptAndReadAtTheNextAccess) {
  copyMonacoMeta({"roads", "attributes"});
  start();
  // roads and attributes were held back at start, so the slot begins with neither of them.
  ASSERT_TRUE(access->getRoadsTree(0).isEmpty());
  fs::copy_file(compiledMeta() / "roads", metaFile("roads"));
  fs::copy_file(compiledMeta() / "attributes", metaFile("attributes"));
  {
    // While this guard lives, no file can be opened. It is released at the closing brace, before
    // the checks below run again.
    NoFreeDescriptors noDescriptors;
    ASSERT_TRUE(noDescriptors.active());
    EXPECT_TRUE(access->getRoadsTree(0).isEmpty());
    EXPECT_EQ(access->getAttributes(0).count, 0u);
  }
  // A file that could not be opened is kept, unlike a file whose contents failed to load.
  EXPECT_TRUE(fs::exists(metaFile("roads")));
  EXPECT_TRUE(fs::exists(metaFile("attributes")));
  EXPECT_FALSE(access->getRoadsTree(0).isEmpty());
  EXPECT_GT(access->getAttributes(0).count, 0u);
}

TEST_F(MapAccessTest, AReloadEmptiesTheItemsAndLoadsTheCurrentVersionAgain) {
  copyMonacoMeta();
  start();
  ASSERT_FALSE(access->getShapesTree(0).isEmpty());
  fs::remove(metaFile("shapes"));
  // Loaded items are not read from disk again.
  EXPECT_FALSE(access->getShapesTree(0).isEmpty());
  // The reload drops every loaded item and reads the current version's folder again. The missing
  // shapes file now leaves the shapes tree empty, which makes hasSearchTrees false, while roads
  // loads again.
  access->reloadMapVersions();
  EXPECT_TRUE(access->getShapesTree(0).isEmpty());
  EXPECT_FALSE(access->hasSearchTrees(0));
  EXPECT_FALSE(access->getRoadsTree(0).isEmpty());
}

TEST_F(MapAccessTest, TextIdsWithoutBucketOrNumberNameNoText) {
  copyMonacoMeta();
  start();
  // 5u << 20 has a bucket but number 0, 1234 has number bits but bucket 0, and 0 has neither.
  for (const uint32_t id : {5u << 20, 1234u, 0u}) {
    std::string text = "kept";
    // An id that names no text counts as ready at once, since there is nothing to wait for.
    // readTextBucket, however, returns false for it and clears started.
    EXPECT_TRUE(access->isTextBucketReady(0, id, kRenderer, text)) << id;
    char buffer[8] = "x";
    bool started = true;
    EXPECT_FALSE(access->readTextBucket(0, id, kRenderer, buffer, sizeof(buffer), started)) << id;
    EXPECT_FALSE(started) << id;
  }
}

TEST_F(MapAccessTest, TilesAndTextsMissingFromTheCacheComeFromAnInstalledPackage) {
  copyMonacoMeta();
  // The installed package is the only other source, because the cache folder holds only meta
  // files.
  const fs::path package = fs::path(std::getenv("YPK_DATA_DIR")) / "packages" / "monaco";
  ASSERT_TRUE(fs::is_regular_file(package / "monaco.tsm")) << "run the monaco_maps target first";
  fs::create_directories(versionFolder(kMonaco) / "package");
  fs::copy_file(package / "monaco.tsm", versionFolder(kMonaco) / "package" / "monaco.tsm");
  start();
  // Offline and with an empty cache: only the package can answer.
  const std::shared_ptr<RoadTile> road = access->getRoadTile(0, 1, kRenderer, 0);
  ASSERT_NE(road, nullptr);
  EXPECT_FALSE(road->attributeRuns.empty());
  EXPECT_NE(access->getPOITile(0, 1, kRenderer, 0), nullptr);
  EXPECT_NE(access->getShapeTile(0, 1, kRenderer), nullptr);
  uint32_t textId = 0;
  for (const RoadSegment& segment : road->segments) {
    // Picks the first segment whose valueA has both a nonzero number (low 20 bits) and a nonzero
    // bucket (bits 20 and up), so the id names a text.
    if ((segment.valueA & 0xFFFFF) != 0 && (segment.valueA >> 20) != 0) {
      textId = segment.valueA;
      break;
    }
  }
  ASSERT_NE(textId, 0u);
  char name[256];
  bool started = true;
  EXPECT_TRUE(access->readTextBucket(0, textId, kRenderer, name, sizeof(name), started));
  EXPECT_FALSE(started);
  EXPECT_GT(std::string(name).size(), 0u);
}

// Builds a MercatorBox from its two corners, min first.
MercatorBox box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  MercatorBox b;
  b.minX = x0;
  b.minY = y0;
  b.maxX = x1;
  b.maxY = y1;
  return b;
}

TEST_F(MapAccessTest, TreeQueryResultsAreRefreshedOnlyWhenTheViewLeavesTheDoubledBox) {
  copyMonacoMeta();
  start();
  std::vector<TileQueryResult> results(1);
  // The view 100..200 × 100..300 has centre (150, 200) and extents 100 × 200. Doubling the extents
  // about that centre gives 50..250 × 0..400, the cached bounds checked below.
  EXPECT_TRUE(loadSearchTrees(results, *access, 0, box(100, 100, 200, 300), 5, 6, 7));
  const MercatorBox& cached = results[0].bounds;
  EXPECT_EQ(std::vector<int32_t>({cached.minX, cached.minY, cached.maxX, cached.maxY}),
            std::vector<int32_t>({50, 0, 250, 400}));
  EXPECT_EQ(results[0].roadsMaxLevel, 5);
  EXPECT_EQ(results[0].shapesMaxLevel, 6);
  EXPECT_EQ(results[0].placesMaxLevel, 7);
  // The shifted view 120..220 × 110..310 still lies inside 50..250 × 0..400, so nothing is queried
  // again and the call returns false.
  EXPECT_FALSE(loadSearchTrees(results, *access, 0, box(120, 110, 220, 310), 5, 6, 7));

  // A view over Monaco: the three lists are the trees' answers for the doubled box.
  std::vector<uint32_t> ids;
  std::vector<TileBox> boxes;
  std::vector<uint8_t> levels;
  // A query over the whole world at levels up to 31; the first box found serves as a view over
  // Monaco.
  access->getRoadsTree(0).queryWithBoxes(kWorld, 31, ids, boxes, levels);
  ASSERT_FALSE(boxes.empty());
  const TileBox monaco = boxes.front();
  EXPECT_TRUE(loadSearchTrees(results, *access, 0, box(monaco.x0, monaco.y0, monaco.x1, monaco.y1),
                              5, 6, 7));
  const MercatorBox doubled = results[0].bounds;
  const TileBox query{doubled.minX, doubled.minY, doubled.maxX, doubled.maxY};
  // Runs the same tree query over the cached doubled box and checks that the group holds the same
  // ids, boxes and levels in the same order. The boxes are compared as four-int arrays, and each
  // level as the group's byte.
  const auto expectGroup = [&](const TileIndexTree& tree, int32_t level, const TileGroup& group) {
    std::vector<uint32_t> wantIds;
    std::vector<TileBox> wantBoxes;
    std::vector<uint8_t> wantLevels;
    tree.queryWithBoxes(query, level, wantIds, wantBoxes, wantLevels);
    ASSERT_EQ(group.size(), wantIds.size());
    for (std::size_t i = 0; i < wantIds.size(); ++i) {
      EXPECT_EQ(static_cast<uint32_t>(group.ids[i]), wantIds[i]);
      const TileBox& b = wantBoxes[i];
      EXPECT_EQ(group.boxes[i], (std::array<int32_t, 4>{b.x0, b.y0, b.x1, b.y1}));
      EXPECT_EQ(group.bytes[i], wantLevels[i]);
    }
  };
  expectGroup(access->getRoadsTree(0), 5, results[0].roads);
  EXPECT_FALSE(results[0].roads.ids.empty());
  EXPECT_FALSE(results[0].places.ids.empty());
  // A changed level queries all three trees again, over the same box.
  EXPECT_TRUE(loadSearchTrees(results, *access, 0, box(monaco.x0, monaco.y0, monaco.x1, monaco.y1),
                              1, 2, 3));
  expectGroup(access->getRoadsTree(0), 1, results[0].roads);
  expectGroup(access->getShapesTree(0), 2, results[0].shapes);
  expectGroup(access->getPoisTree(0), 3, results[0].places);
  // Beyond the list: true, nothing touched.
  EXPECT_TRUE(loadSearchTrees(results, *access, 1, box(0, 0, 1, 1), 5, 6, 7));
}

// With no pois file, the slot's trees are not all present, so loadSearchTrees leaves the result
// unqueried.
TEST_F(MapAccessTest, TreeQueryResultsWaitForTheSlotsTrees) {
  copyMonacoMeta({"pois"});
  start();
  std::vector<TileQueryResult> results(1);
  EXPECT_TRUE(loadSearchTrees(results, *access, 0, box(100, 100, 200, 300), 5, 6, 7));
  // minX keeps its starting value, int32 max, because no query has written the bounds.
  EXPECT_EQ(results[0].bounds.minX, std::numeric_limits<int32_t>::max()) << "not queried";
  // Nothing was cached, so a second call with the same view also returns true.
  EXPECT_TRUE(loadSearchTrees(results, *access, 0, box(100, 100, 200, 300), 5, 6, 7));
}

// An elevation index: a 32-byte header, then the entries, then the bitmaps.
std::string elevationIndex(const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& levels,
                           uint32_t countOverride = 0) {
  // Thirty-two zero bytes form the header. put writes a 32-bit value in little-endian order at any
  // offset, growing the string when the offset runs past its end.
  std::string bytes(32, '\0');
  const auto put = [&bytes](std::size_t at, uint32_t value) {
    if (bytes.size() < at + 4) {
      bytes.resize(at + 4);
    }
    for (int i = 0; i < 4; ++i) {
      bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
  };
  // 32 goes at offset 8, the position where the entries begin.
  put(8, 32);
  // countOverride lets a test write an entry count that reaches past the end of the file.
  put(16, countOverride != 0 ? countOverride : static_cast<uint32_t>(levels.size()));
  // Each entry takes 16 bytes: the level at +0 and its bitmap's offset at +8. Bitmaps follow all
  // the entries; with one level, the entry fills bytes 32 to 47 and the bitmap starts at 48.
  std::size_t bitmapAt = 32 + 16 * levels.size();
  for (std::size_t i = 0; i < levels.size(); ++i) {
    put(32 + 16 * i, levels[i].first);
    put(32 + 16 * i + 8, static_cast<uint32_t>(bitmapAt));
    for (const uint32_t word : levels[i].second) {
      put(bitmapAt, word);
      bitmapAt += 4;
    }
  }
  return bytes;
}

uint32_t elevationTile(uint32_t level, uint32_t x, uint32_t y) {
  // Places the level at bit 20 and up, x in bits 10 to 19 and y in bits 0 to 9. For example, (32,
  // 3, 5) gives 32 << 20 | 3 << 10 | 5.
  return level << 20 | x << 10 | y;
}

TEST_F(MapAccessTest, TheElevationIndexOfTheCurrentVersionIsLoadedWithEveryReload) {
  copyMonacoMeta({"elevations"});
  // Level 32: 32 tiles per axis, bit x * 32 + y; tile (3, 5) is bit 101.
  std::vector<uint32_t> level32(32, 0);
  // Bit 101 lies in word 101 / 32 = 3, at bit 101 % 32 = 5. Tile (5, 3) would be bit 5 * 32 + 3 =
  // 163, which stays clear.
  level32[101 / 32] = 1u << (101 % 32);
  makeFile(metaFile("elevations"), elevationIndex({{32, level32}}));
  start();
  ElevationManager& elevation = access->elevationManager();
  EXPECT_TRUE(elevation.isInitialized());
  // The index is read from the registry's current data folder.
  EXPECT_EQ(elevation.folder(), registry.getCurrentDataFolder());
  EXPECT_TRUE(elevation.isIndexUsable());
  EXPECT_TRUE(elevation.indexHasTile(elevationTile(32, 3, 5)));
  EXPECT_FALSE(elevation.indexHasTile(elevationTile(32, 5, 3)));
  EXPECT_FALSE(elevation.indexHasTile(elevationTile(1, 3, 5))) << "level not in the index";

  // Damaged indexes do not load; a version this new then has no usable index.
  const std::string cases[] = {
      std::string(31, '\0'),                                 // short header
      elevationIndex({{32, level32}}, 0x0FFFFFFF),           // count past the file
      elevationIndex({{3, std::vector<uint32_t>(342, 0)}}),  // level not a power of two
      elevationIndex({{32, std::vector<uint32_t>(31, 0)}}),  // bitmap cut short
      elevationIndex({{2048, {0}}}),                         // level above 1024
  };
  for (const std::string& bytes : cases) {
    makeFile(metaFile("elevations"), bytes);
    // Each reload reads the elevations file again, so every damaged case replaces the good index.
    access->reloadMapVersions();
    // A level of 32 needs 32 × 32 = 1024 bits, which is 32 words, so the 31-word case is one word
    // short.
    EXPECT_FALSE(elevation.isIndexUsable()) << bytes.size();
    EXPECT_FALSE(elevation.indexHasTile(elevationTile(32, 3, 5)));
  }
  // Mapc's index: level 1 with Monaco's two tiles.
  fs::copy_file(compiledMeta() / "elevations", metaFile("elevations"),
                fs::copy_options::overwrite_existing);
  access->reloadMapVersions();
  EXPECT_TRUE(elevation.isIndexUsable());
  EXPECT_TRUE(elevation.indexHasTile(elevationTile(1, 533, 373)));
  EXPECT_FALSE(elevation.indexHasTile(elevationTile(1, 534, 373)));
  // clear() resets the manager to uninitialised, and it reports no usable index afterwards.
  elevation.clear();
  EXPECT_FALSE(elevation.isInitialized());
  EXPECT_FALSE(elevation.isIndexUsable());
}

TEST_F(MapAccessTest, OldVersionsWithoutAnElevationIndexHaveNoElevationData) {
  fs::create_directories(versionFolder(20130919) / "meta");
  start();
  ASSERT_EQ(access->currentVersion(), 20130919u);
  // Here there is no elevations file at all. Unlike the damaged cases above, the index counts as
  // usable but holds no tile.
  EXPECT_TRUE(access->elevationManager().isIndexUsable());
  EXPECT_FALSE(access->elevationManager().indexHasTile(elevationTile(1, 0, 0)));
}

}  // namespace
