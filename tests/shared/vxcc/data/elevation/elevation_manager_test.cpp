// Elevation tiles and their manager: tile ids, the tile file's decoding and damaged files,
// the positions that have no data, and the tile cache, over hand tiles in a scratch data
// folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/data/elevation/ElevationTile.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/elevation/ElevationTileFixture.h"

namespace {

namespace fs = std::filesystem;
namespace fixture = elevation_fixture;

// A tile spans 32768 position units, 512 samples of 64 units each, so atSample(532, 10) lands at
// 532 * 32768 + 640; the 2^25-unit world below holds 1024 tiles a side.
constexpr int32_t kTile = 32768;
constexpr uint8_t kRenderer = 255;

// A point 7 units into tile 5 still maps to tile 5. At level 2, 6 and 9 in level-1 tile units
// become 3 and 4, the odd one rounded down. 1023, the last tile of each axis, must keep all its
// bits.
TEST(ElevationTileIdTest, PartsAreMaskedToTheirWidths) {
  EXPECT_EQ(ElevationManager::tileIdAt(kTile * 5 + 7, kTile * 9, 1), fixture::kExampleTileId);
  EXPECT_EQ(ElevationManager::tileIdAt(kTile * 1023, kTile * 1023, 1), fixture::tileId(1023, 1023));
  EXPECT_EQ(ElevationManager::tileIdAt(kTile * 6, kTile * 9, 2), fixture::tileId(3, 4, 2));
}

// Each hand tile's packed file must expand to exactly the raw bytes the fixture derives from its
// deltas, before the decoder is tested on them.
TEST(ElevationTileFixtureTest, HandTilesExpandToTheirDeltas) {
  for (const auto& deltas : {fixture::flat(), fixture::oneDelta(), fixture::ramp()}) {
    const std::vector<uint8_t> packed = fixture::pack(deltas);
    ASSERT_GT(packed.size(), 5u);
    MemoryStream expanded(16);
    uint32_t length = static_cast<uint32_t>(packed.size());
    ASSERT_TRUE(lzmaDecompressBuffer(packed.data(), length, expanded));
    EXPECT_EQ(std::vector<uint8_t>(expanded.start(), expanded.dataEnd()),
              fixture::rawBytes(deltas));
  }
}

// EXPECT_TRUE rather than ASSERT_TRUE, since gtest's ASSERT macros only compile in functions
// returning void. A failed decode still returns whatever the samples hold, and the callers then
// catch it through their size check or wrong values.
ElevationTile::Samples decoded(const fixture::Deltas& deltas) {
  const std::vector<uint8_t> packed = fixture::pack(deltas);
  ElevationTile::Samples samples;
  EXPECT_TRUE(ElevationTile::decode(packed.data(), packed.size(), samples));
  return samples;
}

// d[r][0] = 1 for r >= 1: 4r metres at row r, in every column.
fixture::Deltas southwardRamp() {
  fixture::Deltas deltas = fixture::flat();
  for (int r = 1; r < fixture::kSide; ++r) {
    deltas[static_cast<std::size_t>(r) * fixture::kSide] = 1;
  }
  return deltas;
}

// One delta step is 4 metres: oneDelta reads 4 everywhere, the plateau 400, and the ramps 4 per
// column or per row. So every sample checks how deltas are summed along rows and down columns.
TEST(ElevationTileTest, ThePredictionRebuildsTheHandTilesAtEverySample) {
  struct Tile {
    const char* name;
    fixture::Deltas deltas;
    // Captureless lambdas, so they convert to this plain function pointer.
    int (*metres)(int row, int column);
  };
  const Tile tiles[] = {
      {"flat", fixture::flat(), [](int, int) { return 0; }},
      {"one delta", fixture::oneDelta(), [](int, int) { return 4; }},
      {"plateau", fixture::plateau(), [](int, int) { return 400; }},
      {"ramp", fixture::ramp(), [](int, int column) { return 4 * column; }},
      {"southward ramp", southwardRamp(), [](int row, int) { return 4 * row; }},
  };
  for (const Tile& tile : tiles) {
    const ElevationTile::Samples samples = decoded(tile.deltas);
    ASSERT_EQ(samples.size(), ElevationTile::kSampleCount) << tile.name;
    // Wrong samples are counted rather than checked one by one, so a bad tile reports one failure
    // line instead of one per sample.
    int wrong = 0;
    for (int r = 0; r < fixture::kSide; ++r) {
      for (int c = 0; c < fixture::kSide; ++c) {
        wrong += samples[static_cast<std::size_t>(r) * fixture::kSide + c] != tile.metres(r, c);
      }
    }
    EXPECT_EQ(wrong, 0) << tile.name;
  }
}

// fx and fy run 0..63 and weigh the next sample by n/64. On the east ramp, column 100 is 400 m and
// column 101 is 404 m, so fx 32 gives 402 and fx 16 gives 401. fy has no effect there because each
// column is level.
TEST(ElevationTileTest, HeightsBetweenSamplesAreWeighedIn64ths) {
  const ElevationTile::Samples east = decoded(fixture::ramp());
  const ElevationTile::Samples south = decoded(southwardRamp());
  const ElevationTile::Samples level = decoded(fixture::oneDelta());
  struct Case {
    const char* name;
    const ElevationTile::Samples& samples;
    int32_t column, row, fx, fy;
    float metres;
  };
  // "the last cell" reads 2044 + 4 * 63/64, so a sample past column 511 must exist at 2048 m.
  // "three quarters down" gives 400 + 4 * 48/64 = 403, with fx 50 ignored on a tile that is level
  // along each row.
  const Case cases[] = {
      {"on a sample", east, 100, 250, 0, 0, 400.0f},
      {"halfway along a row: the mean", east, 100, 3, 32, 0, 402.0f},
      {"a quarter along a row", east, 100, 3, 16, 40, 401.0f},
      {"the last cell toward the east edge", east, 511, 7, 63, 0, 2044.0f + 4.0f * 63 / 64},
      {"halfway down a column: the mean", south, 9, 100, 0, 32, 402.0f},
      {"three quarters down", south, 9, 100, 50, 48, 403.0f},
      {"the last cell of a level tile", level, 511, 511, 63, 63, 4.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ElevationTile::heightAt(c.samples, c.column, c.row, c.fx, c.fy), c.metres)
        << c.name;
  }
}

// A tile whose deltas vary, so its file is long enough to be cut in many places.
fixture::Deltas rough() {
  fixture::Deltas deltas = fixture::flat();
  uint32_t state = 12345;
  // deltas[0] keeps flat's value; only the rest are drawn.
  for (std::size_t i = 1; i < deltas.size(); ++i) {
    // A fixed linear congruential step, so the same file and the same cut points come out on every
    // run.
    state = state * 1103515245u + 12345u;
    // Bits 16 and up, taken mod 3 and shifted, give a delta of -1, 0 or 1.
    deltas[i] = static_cast<int16_t>(static_cast<int>((state >> 16) % 3) - 1);
  }
  // Deltas of mean 0: the heights, their running sums, stay within a few hundred steps.
  return deltas;
}

// Each test gets its own scratch folder. The manager starts over an empty data folder with no map
// access, and tests write tile files into it before querying.
class ElevationFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Log lines go to a file, with the MapAccess module on, so logLines can count the manager's
    // messages.
    EngineLog::instance().setOutputBits(EngineLog::kAppendToFile);
    EngineLog::instance().setModuleEnabled(static_cast<int32_t>(EngineLogModule::MapAccess), true);
    EngineLog::instance().setLevelSwitches(true, true, true);
    ASSERT_TRUE(EngineLog::instance().setLogFolder(scratch / "logs", 0));
    manager.init(folder(), nullptr);
  }
  std::string folder() const { return scratch / "data"; }
  std::string tilePath(int x, int y) const { return folder() + "/" + fixture::tileName(x, y); }
  // Counts every occurrence in the whole log written so far, so a message repeated by later
  // queries would raise the count.
  std::size_t logLines(const std::string& text) const {
    const std::string log = readWholeFile(scratch / "logs/MapAccess.appLog");
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  // A point inside the tile (x, y) at its sample (column, row).
  static double atSample(int tile, int sample) { return tile * kTile + sample * 64.0; }

  // Declared before the manager, so it is destroyed after it and the data folder outlives the
  // manager.
  ScratchFolder scratch;
  ElevationManager manager;
};

TEST_F(ElevationFilesTest, HeightsAreReadFromTheTileFiles) {
  ASSERT_TRUE(fixture::writeTile(folder(), 532, 373, fixture::ramp()));
  ASSERT_TRUE(fixture::writeTile(folder(), 533, 373, fixture::plateau()));
  EXPECT_FLOAT_EQ(manager.getElevation(atSample(532, 10), atSample(373, 0), 1, kRenderer, false),
                  40.0f);
  // Column 10 plus 32 units is halfway between 40 m and 44 m. Row 511 plus 63 units changes
  // nothing on a ramp that is level down each column.
  EXPECT_FLOAT_EQ(
      manager.getElevation(atSample(532, 10) + 32, atSample(373, 511) + 63, 1, kRenderer, false),
      42.0f);
  EXPECT_FLOAT_EQ(manager.getElevationRaw(atSample(533, 0), atSample(373, 0), 1, kRenderer, false),
                  400.0f);
  float height = -1.0f;
  uint32_t tileId = 0;
  EXPECT_EQ(
      manager.getTerrainElevation(atSample(532, 3), atSample(373, 3), 1, false, height, tileId),
      ElevationManager::kTerrainReady);
  EXPECT_FLOAT_EQ(height, 12.0f);
  EXPECT_EQ(tileId, fixture::tileId(532, 373));
  // Without a map access there is no index and no downloader: a missing tile is missing.
  EXPECT_EQ(manager.getElevationRaw(atSample(531, 0), atSample(373, 0), 1, kRenderer, true),
            ElevationManager::kMissingHeight);
  EXPECT_EQ(
      manager.getTerrainElevation(atSample(531, 3), atSample(373, 3), 1, true, height, tileId),
      ElevationManager::kTerrainMissing);
  // The tile id is reported even when the tile is missing, so the caller can ask about it.
  EXPECT_EQ(tileId, fixture::tileId(531, 373));
  EXPECT_FALSE(manager.isTileAvailable(tileId));
  EXPECT_TRUE(manager.isTileAvailable(fixture::tileId(533, 373)));
}

TEST_F(ElevationFilesTest, DamagedTilesReadAsMissingAndAreDeleted) {
  const std::vector<uint8_t> good = fixture::pack(rough());
  // Over 20000 bytes gives at least 20 cuts at 1000-byte steps.
  ASSERT_GT(good.size(), 20000u);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
      {"0 bytes", {}},
      {"5 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 5)},
      {"not LZMA", std::vector<uint8_t>(4000, 0xA7)},
      {"raw zero bytes", std::vector<uint8_t>(ElevationTile::kBytes, 0)},
      {"expands past the tile", fixture::packBytes(std::vector<uint8_t>(600 * 1024, 0))},
      {"expands short of the tile",
       fixture::packBytes(std::vector<uint8_t>(ElevationTile::kBytes - 2, 0))},
  };
  fixture::Deltas wrapping = fixture::flat();
  for (int c = 1; c < 100; ++c) {
    wrapping[c] = 30000;  // the running height wraps 16 bits at the second column
  }
  cases.push_back({"deltas that wrap", fixture::pack(wrapping)});
  fixture::Deltas tooHigh = fixture::level(8192);  // 32,768 m, one past the range
  cases.push_back({"a height past 16 bits of metres", fixture::pack(tooHigh)});
  for (std::size_t cut = 1000; cut < good.size(); cut += 1000) {
    cases.push_back(
        {"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut)});
  }
  // Each case gets its own tile column, so its file, cache entry and log line stand apart from the
  // other cases.
  int x = 0;
  for (const auto& [name, bytes] : cases) {
    ++x;
    ASSERT_TRUE(fixture::writeFile(tilePath(x, 7), bytes));
    EXPECT_EQ(manager.getElevationRaw(atSample(x, 1), atSample(7, 1), 1, kRenderer, true),
              ElevationManager::kMissingHeight)
        << name;
    EXPECT_FALSE(fs::exists(tilePath(x, 7))) << name;
    // The same missing tile reads 0 through getElevation, where getElevationRaw gives
    // kMissingHeight.
    EXPECT_EQ(manager.getElevation(atSample(x, 1), atSample(7, 1), 1, kRenderer, true), 0.0f)
        << name;
    // Exactly one line, although two queries touched the tile, so the second query, after the
    // deletion, logs nothing.
    EXPECT_EQ(logLines("Elevation tile does not decode, deleted: " + tilePath(x, 7)), 1u) << name;
  }
  // The whole file decodes: the cuts above failed for being cut.
  ASSERT_TRUE(fixture::writeFile(tilePath(1, 8), good));
  EXPECT_NE(manager.getElevationRaw(atSample(1, 1), atSample(8, 1), 1, kRenderer, false),
            ElevationManager::kMissingHeight);
}

// A directory cannot be decoded or deleted as a file. Three queries must leave it in place and
// write one log line, not three.
TEST_F(ElevationFilesTest, AFolderInTheTilesPlaceIsLeftAndLoggedOnce) {
  fs::create_directories(tilePath(3, 4));
  for (int query = 0; query < 3; ++query) {
    EXPECT_EQ(manager.getElevationRaw(atSample(3, 1), atSample(4, 1), 1, kRenderer, true),
              ElevationManager::kMissingHeight);
  }
  EXPECT_TRUE(fs::is_directory(tilePath(3, 4)));
  EXPECT_EQ(logLines("Elevation tile cannot be read, kept: " + tilePath(3, 4)), 1u);
  EXPECT_FALSE(manager.isTileAvailable(fixture::tileId(3, 4)));
}

TEST_F(ElevationFilesTest, PositionsOutsideTheWorldHaveNoData) {
  // Tiles on both sides of every edge a wrong key could alias.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1023, 0},
                             std::pair{0, 1023}, std::pair{1023, 1023}}) {
    ASSERT_TRUE(fixture::writeTile(folder(), x, y, fixture::plateau()));
  }
  // 1024 tiles of 32768 units: exactly world is one past the last tile, and -0.5 is just below the
  // first.
  const double world = 33554432.0;  // 2^25
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, double> outside[] = {
      {-1.0, 100.0}, {100.0, -1.0}, {-0.5, 100.0}, {world, 100.0}, {100.0, world}, {world, world},
      {nan, 100.0},  {100.0, nan},  {inf, 100.0},  {100.0, -inf},  {1e300, 1e300}, {-1e300, 0.0},
  };
  for (const auto& [x, y] : outside) {
    EXPECT_EQ(manager.getElevationRaw(x, y, 1, kRenderer, true), 0.0f) << x << " " << y;
    EXPECT_EQ(manager.getElevation(x, y, 1, kRenderer, true), 0.0f) << x << " " << y;
    float height = -1.0f;
    uint32_t tileId = 7;
    EXPECT_EQ(manager.getTerrainElevation(x, y, 1, true, height, tileId),
              ElevationManager::kTerrainNoData);
    // height is set to 0 on no data, replacing the -1 put there before the call.
    EXPECT_EQ(height, 0.0f);
  }
  // Levels outside the grid have no data either.
  for (const int32_t level : {0, -1, 2048}) {
    EXPECT_EQ(manager.getElevationRaw(100.0, 100.0, level, kRenderer, true), 0.0f) << level;
  }
  // world - 1 falls in tile (1023, 1023) and 0 in tile (0, 0), both written above, so both edges
  // still read.
  EXPECT_FLOAT_EQ(manager.getElevation(world - 1, world - 1, 1, kRenderer, false), 400.0f);
  EXPECT_FLOAT_EQ(manager.getElevation(0.0, 0.0, 1, kRenderer, false), 400.0f);
}

TEST_F(ElevationFilesTest, AfterOneHundredAndOneTilesEightyStayCached) {
  ASSERT_TRUE(fixture::writeTile(folder(), 0, 0, fixture::plateau()));
  // 101 tiles loaded: the least recently used go until 80 remain.
  const std::vector<uint8_t> fourMetres = fixture::pack(fixture::oneDelta());
  // Tiles 1 to 100 share one packed file of 4 m, and tile 0 alone reads 400, so its eviction can
  // be told apart.
  for (int x = 1; x <= 100; ++x) {
    ASSERT_TRUE(fixture::writeFile(tilePath(x, 0), fourMetres));
  }
  for (int x = 0; x <= 100; ++x) {
    // Loads go in order 0 to 100, so tile 0 is the least recently used and tile 100 the most.
    ASSERT_EQ(manager.getElevation(atSample(x, 0), 0.0, 1, kRenderer, false),
              x == 0 ? 400.0f : 4.0f);
  }
  // With the files gone, only tiles still held in the cache can answer below.
  for (int x = 0; x <= 100; ++x) {
    fs::remove(tilePath(x, 0));
  }
  int cached = 0;
  for (int x = 0; x <= 100; ++x) {
    cached += manager.getElevationRaw(atSample(x, 0), 0.0, 1, kRenderer, false) !=
              ElevationManager::kMissingHeight;
  }
  EXPECT_EQ(cached, 80);
  EXPECT_EQ(manager.getElevationRaw(atSample(100, 0), 0.0, 1, kRenderer, false), 4.0f);
  // Tile 0, loaded first, is among the 21 evicted.
  EXPECT_EQ(manager.getElevationRaw(atSample(0, 0), 0.0, 1, kRenderer, false),
            ElevationManager::kMissingHeight);
}

// The file is deleted before init, so the first read could only come back from the cache. After
// init it must be missing.
TEST_F(ElevationFilesTest, AReloadStartsFromAnEmptyCache) {
  ASSERT_TRUE(fixture::writeTile(folder(), 9, 9, fixture::plateau()));
  EXPECT_FLOAT_EQ(manager.getElevation(atSample(9, 5), atSample(9, 5), 1, kRenderer, false),
                  400.0f);
  fs::remove(tilePath(9, 9));
  manager.init(folder(), nullptr);
  EXPECT_EQ(manager.getElevationRaw(atSample(9, 5), atSample(9, 5), 1, kRenderer, false),
            ElevationManager::kMissingHeight);
}

}  // namespace
