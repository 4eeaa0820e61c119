// The elevation tile and index writers, read back by the format's own rules and by the
// engine's index reader.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/data/elevation/ElevationIndex.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/tools/mapc/ElevationTileSamples.h"
#include "tools/mapc/format/ElevationIndexWriter.h"
#include "tools/mapc/format/ElevationTileWriter.h"

namespace {

using mapc::kElevationSampleCount;
using mapc::kElevationSamplesPerSide;
constexpr int kSide = kElevationSamplesPerSide;

// Fills the samples row by row: the sample at row r, column c sits at r * kSide + c.
std::vector<int16_t> stepsOf(int16_t (*height)(int row, int column)) {
  std::vector<int16_t> steps(kElevationSampleCount);
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      steps[r * kSide + c] = height(r, c);
    }
  }
  return steps;
}

TEST(ElevationTileWriterTest, HeightsSurviveThePredictionWhateverTheirJumps) {
  const struct {
    const char* what;
    int16_t (*height)(int, int);
  } cases[] = {
      {"flat at sea level", [](int, int) -> int16_t { return 0; }},
      {"ramp eastward", [](int, int c) -> int16_t { return static_cast<int16_t>(c); }},
      {"plateau of 400 m",
       [](int r, int c) -> int16_t { return r > 100 && r < 400 && c > 100 && c < 400 ? 100 : 0; }},
      {"below sea level", [](int r, int) -> int16_t { return static_cast<int16_t>(-r); }},
      // Differences beyond 16 bits wrap and wrap back.
      {"extremes side by side",
       [](int r, int c) -> int16_t { return (r + c) % 2 == 0 ? INT16_MIN : INT16_MAX; }},
  };
  for (const auto& c : cases) {
    const std::vector<int16_t> steps = stepsOf(c.height);
    const std::string file = mapc::elevationTileBytes(steps);
    ASSERT_FALSE(file.empty()) << c.what;
    // Each written file must stay within the size limit the writer declares.
    EXPECT_LE(file.size(), mapc::kElevationTileMaxFileBytes) << c.what;
    const auto read = ElevationTileSamples::read(file);
    ASSERT_TRUE(read.has_value()) << c.what;
    // Every case must read back with exactly the steps that were written.
    EXPECT_EQ(read->steps, steps) << c.what;
  }
}

TEST(ElevationTileWriterTest, DeltasAreTheDifferencesAgainstThePrediction) {
  // 4 m everywhere is one delta of 1 at the first sample.
  const auto level = ElevationTileSamples::read(
      mapc::elevationTileBytes(std::vector<int16_t>(kElevationSampleCount, 1)));
  ASSERT_TRUE(level.has_value());
  std::vector<int16_t> expected(kElevationSampleCount, 0);
  // A flat field of step 1 leaves a delta only at the first sample. So the first sample is
  // predicted as 0, and every later sample is predicted from samples already written.
  expected[0] = 1;
  EXPECT_EQ(level->deltas, expected);
  // One step reads as 4 metres.
  EXPECT_EQ(level->metresAt(512, 512), 4);
  // A ramp of 4c m is a delta of 1 along the first row and nothing below it.
  const auto ramp = ElevationTileSamples::read(mapc::elevationTileBytes(
      stepsOf([](int, int c) -> int16_t { return static_cast<int16_t>(c); })));
  ASSERT_TRUE(ramp.has_value());
  for (int c = 0; c < kSide; ++c) {
    // Along the first row, each sample is one more than its left neighbour, so its delta is 1. The
    // second row equals the row above it and gets delta 0.
    EXPECT_EQ(ramp->deltas[c], c == 0 ? 0 : 1) << c;
    EXPECT_EQ(ramp->deltas[kSide + c], 0) << c;
  }
  // The height here is the column, so column 7 gives 7 × 4 = 28 metres, whatever the row.
  EXPECT_EQ(ramp->metresAt(300, 7), 28);
}

TEST(ElevationTileWriterTest, NoiseThatWouldNotFitWhatTheEngineReadsWritesNothing) {
  std::vector<int16_t> noise(kElevationSampleCount);
  // A linear congruential generator with a fixed seed gives the same noise on every run. Its upper
  // 16 bits become the steps, so the deltas leave little to compress and the writer returns
  // nothing.
  uint32_t state = 12345;
  for (int16_t& step : noise) {
    state = state * 1664525u + 1013904223u;
    step = static_cast<int16_t>(state >> 16);
  }
  EXPECT_TRUE(mapc::elevationTileBytes(noise).empty());
}

TEST(ElevationTileWriterTest, AWrongSampleCountWritesNothing) {
  // Any sample count other than kElevationSampleCount, empty included, gives an empty result.
  EXPECT_TRUE(mapc::elevationTileBytes({}).empty());
  EXPECT_TRUE(mapc::elevationTileBytes(std::vector<int16_t>(kElevationSampleCount - 1)).empty());
  EXPECT_TRUE(mapc::elevationTileBytes(std::vector<int16_t>(kElevationSampleCount + 1)).empty());
}

TEST(ElevationTileWriterTest, NamesAndIdsOfTiles) {
  // x and y are padded with zeros to four digits, followed by the level after "l".
  EXPECT_EQ(mapc::elevationTileFileName(533, 373, 1), "x0533y0373l1.hgt");
  EXPECT_EQ(mapc::elevationTileFileName(5, 9, 1), "x0005y0009l1.hgt");
  // The id packs the level above bit 20, x in bits 10 to 19 and y in bits 0 to 9. For (5, 9, 1)
  // that is 1048576 + 5120 + 9 = 1053705.
  EXPECT_EQ(mapc::elevationTileId(5, 9, 1), (1u << 20) | (5u << 10) | 9u);
  // 1023 is the largest x or y that fits in its 10 bits without reaching the next field.
  EXPECT_EQ(mapc::elevationTileId(1023, 1023, 1), (1u << 20) | (1023u << 10) | 1023u);
}

// Every set bit of the level-1 bitmap, as (x, y).
std::vector<std::pair<int32_t, int32_t>> tilesOf(const LevelBitmap& bitmap) {
  // The loop runs x first and then y, so the list comes out sorted by x and then y, in the same
  // order as the expected lists.
  std::vector<std::pair<int32_t, int32_t>> tiles;
  for (int32_t x = 0; x < bitmap.tilesPerAxis; ++x) {
    for (int32_t y = 0; y < bitmap.tilesPerAxis; ++y) {
      if (bitmap.hasTile(x, y)) {
        tiles.emplace_back(x, y);
      }
    }
  }
  return tiles;
}

TEST(ElevationIndexWriterTest, TheEngineFindsExactlyTheTilesGiven) {
  ScratchFolder scratch;
  const std::string path = scratch / "elevations";
  const auto load = [&path](const std::string& bytes, ElevationIndex& index) {
    // trunc makes each load read only the bytes just written, never anything left from a longer
    // earlier index.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return index.load(path);
  };
  ElevationIndex index;
  const std::vector<std::pair<int32_t, int32_t>> monaco = {{532, 373}, {533, 373}};
  ASSERT_TRUE(load(mapc::elevationIndexBytes(monaco), index));
  ASSERT_NE(index.levelBitmap(1), nullptr);
  // Only level 1 is written, so level 2 has no bitmap.
  EXPECT_EQ(index.levelBitmap(2), nullptr);
  EXPECT_EQ(tilesOf(*index.levelBitmap(1)), monaco);

  // The corners of the world, and tiles outside it left out.
  const std::vector<std::pair<int32_t, int32_t>> corners = {
      {0, 0}, {0, 1023}, {1023, 0}, {1023, 1023}};
  std::vector<std::pair<int32_t, int32_t>> given = corners;
  // The tiles with x or y at -1 or 1024 fall outside 0..1023. They are dropped, and the index
  // still loads.
  given.insert(given.end(), {{-1, 5}, {1024, 5}, {5, 1024}});
  ASSERT_TRUE(load(mapc::elevationIndexBytes(given), index));
  EXPECT_EQ(tilesOf(*index.levelBitmap(1)), corners);

  // Without tiles the index holds no level, and still loads.
  const std::string empty = mapc::elevationIndexBytes({});
  // With no tiles the index is 32 bytes. It still loads, and isEmpty() then reports it holds
  // nothing.
  EXPECT_EQ(empty.size(), 32u);
  ASSERT_TRUE(load(empty, index));
  EXPECT_TRUE(index.isEmpty());
}

}  // namespace
